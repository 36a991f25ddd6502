// The session tables: chunks reserved and released in order, fields cut to
// their widths, the 601st session dropped and counted, and the memory check.
#include "tables/tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform_memory.h"
#include "support/run_end.h"

namespace mivok {
namespace {

// Drives the session tables against an in-memory platform that logs reservations and releases and
// offers a screen to read back. Start picks reserved chunks or the fixed arrays, then clears the
// records and resets the counters, so each test that calls it begins with empty tables. The tests
// then append numbered sessions and look at fill positions, field texts, drop counts and screen
// rows. The short-memory test builds its own platform for each case instead, because each needs a
// different amount of free memory and a fresh screen.
struct Fixture : ::testing::Test {
  MemoryPlatform sys;  // chunks with guard zones behind them
  SessionTables tables;
  std::unique_ptr<FixedSessionRecords> fixed = std::make_unique<FixedSessionRecords>();

  // Reserved chunks as mivok has them, or mivok2's fixed records.
  void Start(bool fixedRecords = false) {
    if (fixedRecords) {
      UseFixedSessionTables(tables, *fixed);
    } else {
      ReserveSessionTables(tables, sys);
    }
    ClearSessionTables(tables);
    ResetSessionTables(tables);
  }
};

std::string Num(int i) {
  return std::to_string(i);
}

// The number goes into the first three texts, so a record found later can be traced back to the
// append that wrote it.
bool Append(SessionTable& t, int i) {
  return AppendSession(t, Num(i), "name" + Num(i), "2:240/" + Num(i), "14k4", "1k", "2k");
}

// The cases sit on both sides of each chunk border, where a division without the shift by 1 would
// go wrong.
TEST(TablePositionTest, ChunkAndSlot) {
  struct Case {
    int position, chunk, slot;
  } cases[] = {{1, 1, 1},     {2, 1, 2},   {200, 1, 200}, {201, 2, 1},
               {400, 2, 200}, {401, 3, 1}, {600, 3, 200}};
  for (const auto& c : cases) {
    EXPECT_EQ(ChunkOf(c.position), c.chunk) << c.position;
    EXPECT_EQ(SlotOf(c.position), c.slot) << c.position;
  }
}

using SessionTableTest = Fixture;

TEST_F(SessionTableTest, ChunksReservedInOrderAndReleasedInOrder) {
  Start();
  // 15400 is 200 records of 77 bytes; three chunks in two directions make six calls.
  EXPECT_EQ(sys.Trace({Op::kReserve}), std::vector<std::string>(6, "reserve 15400"));
  ASSERT_EQ(sys.reserved.size(), 6u);
  // inbound 1, outbound 1, inbound 2, outbound 2, inbound 3, outbound 3
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(static_cast<void*>(tables.inbound.chunks[c]), sys.reserved[2 * c]) << c;
    EXPECT_EQ(static_cast<void*>(tables.outbound.chunks[c]), sys.reserved[2 * c + 1]) << c;
  }
  ReleaseSessionTables(tables, sys);
  ASSERT_EQ(sys.released.size(), 6u);
  // Release follows the order of reservation, not its reverse.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(sys.released[i], sys.reserved[i]) << i;
  EXPECT_EQ(sys.Trace({Op::kRelease}), std::vector<std::string>(6, "release"));
}

TEST_F(SessionTableTest, AppendsFillTheChunksInOrder) {
  Start();
  SessionTable& t = tables.inbound;
  EXPECT_EQ(t.fillCount, 0);
  EXPECT_EQ(t.fillChunk, 1);
  EXPECT_EQ(TableCount(t), 0);
  // The append totals are cumulative: the loop below goes on from done, so the rows must stay in
  // ascending order.
  struct Check {
    int appends, fillCount, fillChunk;
  } checks[] = {{1, 1, 1}, {200, 200, 1}, {201, 1, 2}, {400, 200, 2}, {401, 1, 3}, {600, 200, 3}};
  int done = 0;
  for (const auto& c : checks) {
    while (done < c.appends) ASSERT_TRUE(Append(t, ++done));
    EXPECT_EQ(t.fillCount, c.fillCount) << c.appends;
    EXPECT_EQ(t.fillChunk, c.fillChunk) << c.appends;
    EXPECT_EQ(TableCount(t), c.appends);
    // The last append sits at (fillChunk, fillCount).
    EXPECT_EQ(t.chunks[c.fillChunk - 1][c.fillCount - 1].startTime.view(),
              Num(c.appends).substr(0, 5));
  }
  // Reads everything back by position once the table is full, which shows that later chunks did
  // not overwrite earlier ones.
  for (int k = 1; k <= 600; ++k) {
    ASSERT_EQ(RecordAt(t, k).systemName.view(), "name" + Num(k)) << k;
  }
  // Position 600 by hand: third chunk, last slot, both counted from 0 here.
  EXPECT_EQ(t.chunks[2][199].address.view(), "2:240/600");
  // The guard zones behind the chunks would show a write past slot 200.
  EXPECT_TRUE(sys.GuardsIntact());
}

TEST_F(SessionTableTest, InboundAndOutboundFillIndependently) {
  Start();
  // 250 appends fill chunk 1 and put 50 records into chunk 2.
  for (int i = 1; i <= 250; ++i) Append(tables.inbound, i);
  // Numbers from 1001 up give names that no inbound record has, so a mix-up of the two tables
  // would show.
  for (int i = 1; i <= 3; ++i) Append(tables.outbound, 1000 + i);
  EXPECT_EQ(tables.inbound.fillChunk, 2);
  EXPECT_EQ(tables.inbound.fillCount, 50);
  EXPECT_EQ(tables.outbound.fillChunk, 1);
  EXPECT_EQ(tables.outbound.fillCount, 3);
  EXPECT_EQ(RecordAt(tables.outbound, 1).systemName.view(), "name1001");
  EXPECT_EQ(RecordAt(tables.inbound, 1).systemName.view(), "name1");
  EXPECT_EQ(RecordAt(tables.inbound, 250).systemName.view(), "name250");
  // The outbound table's later records are still empty.
  EXPECT_TRUE(RecordAt(tables.outbound, 4).systemName.empty());
}

TEST_F(SessionTableTest, FieldsAreCutToTheirWidths) {
  Start();
  const std::string name40 = "Die Mailbox mit dem sehr langen Namen 40";
  const std::string addr20 = "2:2490/1234.567@fido";
  ASSERT_EQ(name40.size(), 40u);
  ASSERT_EQ(addr20.size(), 20u);
  // Each text is longer than its field, so all six cuts are exercised by one append.
  AppendSession(tables.outbound, "12:34:56", name40, addr20, "115200", "123456789", "987654321");
  const SessionRecord& r = RecordAt(tables.outbound, 1);
  EXPECT_EQ(r.startTime.view(), "12:34");
  EXPECT_EQ(r.systemName.view(), name40.substr(0, 29));
  EXPECT_EQ(r.address.view(), addr20.substr(0, 17));
  // The speed field has four characters, so the last two digits of 115200 are lost.
  EXPECT_EQ(r.speed.view(), "1152");
  EXPECT_EQ(r.sent.view(), "12345678");
  EXPECT_EQ(r.received.view(), "98765432");
}

TEST_F(SessionTableTest, The601stSessionIsDroppedAndCounted) {
  Start();
  for (int i = 1; i <= 600; ++i) ASSERT_TRUE(Append(tables.inbound, i));
  // The refused appends must leave count, fill position and last record as they were after the
  // 600th.
  EXPECT_FALSE(Append(tables.inbound, 601));
  EXPECT_FALSE(Append(tables.inbound, 602));
  EXPECT_EQ(tables.inbound.dropped, 2u);
  EXPECT_EQ(TableCount(tables.inbound), 600);
  EXPECT_EQ(tables.inbound.fillChunk, 3);
  EXPECT_EQ(tables.inbound.fillCount, 200);
  EXPECT_EQ(RecordAt(tables.inbound, 600).systemName.view(), "name600");
  EXPECT_TRUE(sys.GuardsIntact());
  // The other direction still takes sessions.
  EXPECT_TRUE(Append(tables.outbound, 1));
  EXPECT_EQ(tables.outbound.dropped, 0u);
}

TEST_F(SessionTableTest, DroppedSessionsAreReportedPerDirection) {
  Start();
  sys.StartScreen(5);
  // 603 appends leave three dropped. Inbound has none, so only one line is expected and the row
  // below stays blank.
  for (int i = 1; i <= 603; ++i) Append(tables.outbound, i);
  ReportDroppedSessions(tables, sys.console());
  EXPECT_EQ(sys.Row(5), "  Hinweis: 3 ausgehende Sitzungen fehlen im Bulletin (max. 600).");
  EXPECT_EQ(sys.Row(6), "");
  // Reporting does not reset the counts: the second report shows the new inbound line first and
  // then the outbound line again.
  for (int i = 1; i <= 601; ++i) Append(tables.inbound, i);
  ReportDroppedSessions(tables, sys.console());
  EXPECT_EQ(sys.Row(6), "  Hinweis: 1 eingehende Sitzungen fehlen im Bulletin (max. 600).");
  EXPECT_EQ(sys.Row(7), "  Hinweis: 3 ausgehende Sitzungen fehlen im Bulletin (max. 600).");
  // A reset empties the table and forgets what was dropped.
  ResetSessionTables(tables);
  EXPECT_EQ(TableCount(tables.outbound), 0);
  EXPECT_EQ(tables.outbound.dropped, 0u);
}

TEST_F(SessionTableTest, ClearEmptiesEveryRecordButNotTheFillPositions) {
  Start();
  // 450 records reach into the third chunk, so the clearing is seen across all three.
  for (int i = 1; i <= 450; ++i) Append(tables.inbound, i);
  Append(tables.outbound, 1);
  ClearSessionTables(tables);
  EXPECT_EQ(TableCount(tables.inbound), 450);
  for (SessionTable* t : {&tables.inbound, &tables.outbound}) {
    // Runs to 600, past the fill position, since clearing covers the unused records too.
    for (int k = 1; k <= 600; ++k) {
      const SessionRecord& r = RecordAt(*t, k);
      ASSERT_TRUE(r.startTime.empty() && r.systemName.empty() && r.address.empty() &&
                  r.speed.empty() && r.sent.empty() && r.received.empty())
          << k;
    }
  }
}

TEST_F(SessionTableTest, Mivok2UsesItsFixedArraysWithoutAnyCheck) {
  sys.freeMemory = 0;  // would stop mivok
  Start(true);
  EXPECT_TRUE(sys.reserved.empty());
  for (int c = 0; c < 3; ++c) {
    // The pointers must land inside the fixture's own arrays, at records 0, 200 and 400.
    EXPECT_EQ(tables.inbound.chunks[c], fixed->inbound + 200 * c);
    EXPECT_EQ(tables.outbound.chunks[c], fixed->outbound + 200 * c);
  }
  for (int i = 1; i <= 601; ++i) Append(tables.outbound, i);
  EXPECT_EQ(TableCount(tables.outbound), 600);
  // Read from the array itself, not through the table: the 600th session is its last element.
  EXPECT_EQ(fixed->outbound[599].systemName.view(), "name600");
  EXPECT_EQ(tables.outbound.dropped, 1u);
  // With fixed records the release must return at once and hand nothing to the platform.
  ReleaseSessionTables(tables, sys);
  EXPECT_TRUE(sys.released.empty());
  EXPECT_EQ(sys.Row(1), "");
}

// Two ways to run short: too little free memory from the start, and a reservation refused although
// the first check passed.
TEST_F(SessionTableTest, ShortMemoryStopsMivokWith333) {
  const std::size_t kNeeded = 6 * 15400;
  struct Case {
    std::size_t free;
    int refuseFrom;  // reservations that succeed
    // The missing bytes are 92400 less what could be had. In the last case three chunks succeed,
    // so 92400 - 46200 = 46200.
    const char* missing;
  } cases[] = {{0, 6, "92400"},
               {kNeeded - 1000, 6, "1000"},
               {kNeeded - 1, 6, "1"},
               // The system said yes but the fourth chunk cannot be had.
               {kNeeded, 3, "46200"}};
  for (const auto& c : cases) {
    MemoryPlatform p;
    p.freeMemory = c.free;
    // The first refused call is one past those that succeed: the fourth for 3, while for 6 it
    // would be a seventh, which is never made.
    p.plan.FailFrom(Op::kReserve, c.refuseFrom + 1, 8);
    p.StartScreen(10, 5, 0x1E);
    SessionTables t;
    // The call does not return normally, so the exit code is caught by the helper, and the screen
    // is inspected afterwards.
    EXPECT_EQ(test::EndCode([&] { ReserveSessionTables(t, p); }), 333) << c.free;
    std::string msg = std::string("mivok ben\x94tigt ") + c.missing + " Bytes mehr Speicher!";
    // At the cursor (column 5), nothing moved first, in the colours found.
    EXPECT_EQ(p.Row(10), "    " + msg) << c.free;
    // Columns count from 1 and the text starts in column 5, so character i stands in column 5 + i.
    for (std::size_t i = 0; i < msg.size(); ++i) ASSERT_EQ(p.AttrAt(10, 5 + i), 0x1E) << i;
    // The line end after the message leaves the cursor at the start of the next row.
    EXPECT_EQ(p.console().row, 11);
    EXPECT_EQ(p.console().col, 1);
    // No other row may change, so a cleared or scrolled screen would fail here.
    for (int row = 1; row <= 25; ++row) {
      if (row != 10) {
        EXPECT_EQ(p.Row(row), "") << row;
      }
    }
  }
}

// The check is for less than needed, so exactly 92400 bytes must pass and yield all six chunks
// without a message.
TEST_F(SessionTableTest, EnoughMemoryToTheByteIsEnough) {
  sys.freeMemory = 6 * 15400;
  Start();
  EXPECT_EQ(sys.reserved.size(), 6u);
  EXPECT_EQ(sys.Row(1), "");
}

}  // namespace
}  // namespace mivok
