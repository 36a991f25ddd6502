// The session value's way into the tables: the listing rules for every end,
// direction and setting, and the record a listed session becomes.
#include "logscan/session.h"

#include <gtest/gtest.h>

#include "platform/platform_memory.h"
#include "support/log_fixture.h"
#include "tables/tables.h"

namespace mivok {
namespace {

using test::Row;
using test::Rows;
using test::RowsOf;

// Each row sets just the fields Listed reads: direction, end and the two byte totals for the
// session, and the three flags for the rules.
TEST(ListedTest, EachEndIsJudgedByItsOwnSetting) {
  using enum SessionEnd;
  using enum Direction;
  struct Case {
    const char* what;
    Direction direction;
    SessionEnd end;
    // Same order as the fields of ListingRules, which is filled by position below; swapping two
    // here would silently test the wrong setting.
    bool password, mainSession, someBytes;
    double sent, received;
    bool listed;
  };
  // Rows with 9 bytes both ways and SOMEBYTES off show that bytes alone keep nothing. The last row
  // has -1 because a rescue needs a total above zero, not merely one that differs from it.
  const Case cases[] = {
      {"normal, all settings dropping", kInbound, kNormal, true, true, false, 0, 0, true},
      {"password", kInbound, kPasswordViolation, true, true, false, 9, 9, false},
      {"password, PASSWORD NO", kInbound, kPasswordViolation, false, true, false, 0, 0, true},
      {"password, MAINSESSION NO does not help", kInbound, kPasswordViolation, true, false, false,
       0, 0, false},
      {"password, in, rescued by sent", kInbound, kPasswordViolation, true, true, true, 1, 0, true},
      {"password, in, received does not rescue", kInbound, kPasswordViolation, true, true, true, 0,
       5, false},
      {"password, out, rescued by received", kOutbound, kPasswordViolation, true, true, true, 0, 1,
       true},
      {"password, out, sent does not rescue", kOutbound, kPasswordViolation, true, true, true, 5, 0,
       false},
      {"error", kOutbound, kError, true, true, false, 9, 9, false},
      {"error, MAINSESSION NO", kOutbound, kError, true, false, false, 0, 0, true},
      {"error, PASSWORD NO does not help", kOutbound, kError, false, true, false, 0, 0, false},
      {"error, in, rescued by sent", kInbound, kError, true, true, true, 1, 0, true},
      {"error, out, received does not rescue under SOMEBYTES NO", kOutbound, kError, true, true,
       false, 0, 1, false},
      {"error, a negative total rescues nothing", kOutbound, kError, true, true, true, 0, -1,
       false},
  };
  for (const Case& c : cases) {
    Session s;
    s.direction = c.direction;
    s.end = c.end;
    s.sent = c.sent;
    s.received = c.received;
    ListingRules rules{c.password, c.mainSession, c.someBytes};
    // The row's text is printed on a mismatch, and the loop goes on to the remaining rows.
    EXPECT_EQ(Listed(s, rules), c.listed) << c.what;
  }
}

TEST(TableSinkTest, ListedSessionsBecomeRecordsOfTheirDirection) {
  MemoryPlatform sys;
  SessionTables tables;
  ReserveSessionTables(tables, sys);
  ClearSessionTables(tables);
  ResetSessionTables(tables);
  // The sink refers to the tables but copies the rules, so a temporary will do for the rules while
  // the tables must outlive it.
  TableSink sink(tables, ListingRules{});

  Session in;
  in.startTime = "08:15:59";
  in.systemName = "Die allerletzte Mailbox am Deich von Nord";
  in.address = "2:240/5853.12@fidonet";
  in.speed = "IP";
  in.sent = 1047040;  // 1022.5 Kb, cut to the field's eight characters
  in.received = 0;
  in.end = SessionEnd::kError;  // dropped by MAINSESSION YES
  sink.Take(in);
  // Only the end changes between the two calls, so the single inbound row expected below is due to
  // it alone.
  in.end = SessionEnd::kNormal;
  sink.Take(in);
  Session out;
  out.direction = Direction::kOutbound;
  // A leap second: 60 seconds carry into the minute and give 24:00, not 00:00, while the 59
  // seconds above are simply cut off.
  out.startTime = "23:59:60";
  out.received = 1536;
  sink.Take(out);

  // The name is cut to 29 characters and the address to 17; a total of zero shows as dashes.
  EXPECT_EQ(RowsOf(tables.inbound), (Rows{{"08:15", "Die allerletzte Mailbox am De",
                                           "2:240/5853.12@fid", "IP", "1022.5 K", "---"}}));
  EXPECT_EQ(RowsOf(tables.outbound), (Rows{{"24:00", "", "", "", "---", "1.5 Kb"}}));
  // The bytes of the listed sessions only, exact, each direction its own.
  EXPECT_EQ(tables.inbound.sentBytes, 1047040);
  EXPECT_EQ(tables.inbound.receivedBytes, 0);
  EXPECT_EQ(tables.outbound.sentBytes, 0);
  EXPECT_EQ(tables.outbound.receivedBytes, 1536);
  ReleaseSessionTables(tables, sys);
}

TEST(TableSinkTest, TheBytesAddUpOverTheRowsAndLeaveOutWhatFoundTheTableFull) {
  MemoryPlatform sys;
  SessionTables tables;
  ReserveSessionTables(tables, sys);
  ClearSessionTables(tables);
  ResetSessionTables(tables);
  TableSink sink(tables, ListingRules{});
  Session in;
  in.startTime = "08:15:00";
  // Fills the inbound table exactly. The sent amounts run from 1000 to 1599, so a row left out or
  // counted twice would change the sum.
  for (int i = 0; i < kTableCapacity; ++i) {
    in.sent = 1000 + i;
    in.received = 3;
    sink.Take(in);
  }
  in.sent = 5000000;  // the 601st: counted as dropped, not in the totals
  in.received = 7;
  sink.Take(in);
  // Take never touches this count itself; it only skips adding the bytes when AppendSession
  // returns false.
  EXPECT_EQ(tables.inbound.dropped, 1u);
  // 600000 plus the sum of 0 to 599, 179700, makes 779700. The 600 is written out, so a change of
  // kTableCapacity has to be followed here.
  EXPECT_EQ(tables.inbound.sentBytes, 600.0 * 1000 + 599 * 600 / 2);
  EXPECT_EQ(tables.inbound.receivedBytes, 3 * 600);
  // The full inbound table must not keep an outbound session out.
  Session out;
  out.direction = Direction::kOutbound;
  out.sent = 11;
  out.received = 9;
  sink.Take(out);
  EXPECT_EQ(tables.outbound.sentBytes, 11);
  EXPECT_EQ(tables.outbound.receivedBytes, 9);
  // A new run's tables start from nothing.
  ResetSessionTables(tables);
  // Take only ever adds to the totals, so without the reset a second run would start from 779700.
  EXPECT_EQ(tables.inbound.sentBytes, 0);
  EXPECT_EQ(tables.inbound.receivedBytes, 0);
  EXPECT_EQ(tables.outbound.sentBytes, 0);
  EXPECT_EQ(tables.outbound.receivedBytes, 0);
  ReleaseSessionTables(tables, sys);
}

}  // namespace
}  // namespace mivok
