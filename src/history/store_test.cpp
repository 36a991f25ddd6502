// The history database on the disk: a day written again replaces its rows,
// every field comes back as written, repeated texts are kept once, and a
// database that is locked, damaged, another program's or of a newer mivok
// gives its status and is left as it was.
#include "history/store.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#if MIVOK_HAVE_SQLITE
#include "history/sql.h"

namespace mivok {
namespace {

using test::TempDir;

StoredSession Session(bool inbound, int start, std::string address, std::string name) {
  StoredSession s;
  s.inbound = inbound;
  s.startMinute = static_cast<std::int16_t>(start);
  s.endMinute = static_cast<std::int16_t>(start + 3);
  s.address = std::move(address);
  s.systemName = std::move(name);
  s.speed = "IP";
  s.sent = 1000;
  s.received = 2000;
  return s;
}

StoredDay Day(int day, std::vector<StoredSession> sessions) {
  StoredDay d;
  d.day = day;
  d.logs.push_back({"/var/log/binkd.log", 0, 0});
  d.sessions = std::move(sessions);
  return d;
}

// A second connection of the test's own, to look at what was written.
class Peek {
 public:
  explicit Peek(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
  ~Peek() { sqlite3_close(db_); }
  std::int64_t Int(const std::string& sql) {
    std::int64_t v = -1;
    EXPECT_EQ(QueryInt(db_, sql.c_str(), &v), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db_);
    return v;
  }
  std::string Text(const std::string& sql) {
    Statement q(db_, sql.c_str());
    EXPECT_EQ(q.Step(), SQLITE_ROW) << sql << ": " << sqlite3_errmsg(db_);
    return std::string(q.TextAt(0));
  }
  int Exec(const std::string& sql) { return mivok::Exec(db_, sql); }

 private:
  sqlite3* db_ = nullptr;
};

class HistoryStoreTest : public ::testing::Test {
 protected:
  TempDir dir_{"mivok-history"};
  std::string path_ = dir_ / "history.db";
};

TEST(DayNumberTest, CountsDaysFromTheFirstOf1970) {
  const struct {
    Date date;
    int day;
  } cases[] = {{{1970, 1, 1}, 0},      {{1969, 12, 31}, -1},    {{2000, 2, 29}, 11016},
               {{2000, 3, 1}, 11017},  {{2026, 12, 16}, 20803}, {{2100, 3, 1}, 47541},
               {{2024, 12, 31}, 20088}};
  for (const auto& c : cases) {
    EXPECT_EQ(DayNumber(c.date), c.day) << c.date.year << "-" << c.date.month << "-" << c.date.day;
    const Date back = DateOfDayNumber(c.day);
    EXPECT_EQ(back.year, c.date.year);
    EXPECT_EQ(back.month, c.date.month);
    EXPECT_EQ(back.day, c.date.day);
  }
}

TEST_F(HistoryStoreTest, ADayWrittenAgainHoldsOnlyItsNewRows) {
  {
    HistoryStore store;
    ASSERT_EQ(store.Open(path_, 1000), HistoryStatus::kOk) << store.detail();
    EXPECT_EQ(store.foundVersion(), 0);
    ASSERT_EQ(store.WriteDay(
                  Day(100, {Session(true, 5, "2:240/1", "A"), Session(false, 6, "2:240/2", "B"),
                            Session(true, 7, "2:240/3", "C")})),
              HistoryStatus::kOk);
    StoredDay other = Day(99, {Session(true, 1, "2:240/9", "Z")});
    other.logs[0].failedCalls = 4;
    ASSERT_EQ(store.WriteDay(other), HistoryStatus::kOk);
  }
  HistoryStore again;
  ASSERT_EQ(again.Open(path_, 1000), HistoryStatus::kOk);
  EXPECT_EQ(again.foundVersion(), kHistorySchemaVersion);
  StoredDay second =
      Day(100, {Session(true, 5, "2:240/1", "A"), Session(false, 8, "2:240/4", "D")});
  second.logs[0].unended = 2;
  ASSERT_EQ(again.WriteDay(second), HistoryStatus::kOk);

  Peek peek(path_);
  EXPECT_EQ(peek.Int("SELECT count(*) FROM sessions WHERE day = 100"), 2);
  EXPECT_EQ(peek.Int("SELECT count(*) FROM sessions WHERE day = 100 AND start = 8"), 1);
  EXPECT_EQ(peek.Int("SELECT count(*) FROM sessions WHERE day = 99"), 1);
  EXPECT_EQ(peek.Int("SELECT count(*) FROM days"), 2);
  EXPECT_EQ(peek.Int("SELECT count(*) FROM day_logs"), 2);
  EXPECT_EQ(peek.Int("SELECT unended FROM day_logs WHERE day = 100"), 2);
  EXPECT_EQ(peek.Int("SELECT failed_calls FROM day_logs WHERE day = 99"), 4);
  // The address of the first writing stays in texts, unused; the one of
  // both writings is there once.
  EXPECT_EQ(peek.Int("SELECT count(*) FROM texts WHERE text = '2:240/1'"), 1);
  EXPECT_EQ(peek.Int("PRAGMA user_version"), kHistorySchemaVersion);
  EXPECT_EQ(peek.Int("PRAGMA application_id"), kHistoryApplicationId);
  EXPECT_EQ(peek.Text("PRAGMA journal_mode"), "wal");
}

TEST_F(HistoryStoreTest, EveryFieldComesBackAsWritten) {
  StoredSession s;
  s.inbound = false;
  s.startMinute = 23 * 60 + 58;
  s.endMinute = 24 * 60 + 2;  // ended after midnight
  s.end = StoredEnd::kPasswordViolation;
  s.listed = false;
  s.systemName = "M\x81hle\x07";  // code page 437 u-umlaut and a bell
  s.address = "2:240/5301@fidonet";
  s.speed = "14k4";
  s.sent = 5'000'000'000;
  s.received = 7;
  s.filesSent = 3;
  s.filesReceived = 4;
  s.mailer = "binkd/1.1a-115/Linux";
  s.host = "bbs.example.org";
  StoredSession bare = Session(true, 0, "", "");
  bare.speed.clear();
  bare.endMinute = -1;
  StoredDay day = Day(20803, {s, bare});
  day.logs.push_back({"/var/log/binkd.log.1", 1, 0});
  day.sessions[0].log = 1;

  HistoryStore store;
  ASSERT_EQ(store.Open(path_, 1000), HistoryStatus::kOk);
  ASSERT_EQ(store.WriteDay(day), HistoryStatus::kOk);

  Peek peek(path_);
  const std::string row = "FROM sessions WHERE day = 20803 AND start = 1438";
  EXPECT_EQ(peek.Int("SELECT inbound " + row), 0);
  EXPECT_EQ(peek.Int("SELECT finish " + row), 1442);
  EXPECT_EQ(peek.Int("SELECT ending " + row), 2);
  EXPECT_EQ(peek.Int("SELECT listed " + row), 0);
  EXPECT_EQ(peek.Int("SELECT sent " + row), 5'000'000'000);
  EXPECT_EQ(peek.Int("SELECT received " + row), 7);
  EXPECT_EQ(peek.Int("SELECT files_sent " + row), 3);
  EXPECT_EQ(peek.Int("SELECT files_received " + row), 4);
  EXPECT_EQ(
      peek.Text("SELECT t.text FROM sessions s JOIN texts t ON t.id = s.system WHERE start = 1438"),
      "M\xC3\xBChle\x07");
  for (const char* column : {"address", "speed", "mailer", "host", "log"}) {
    const std::string expected = std::string(column) == "address"  ? "2:240/5301@fidonet"
                                 : std::string(column) == "speed"  ? "14k4"
                                 : std::string(column) == "mailer" ? "binkd/1.1a-115/Linux"
                                 : std::string(column) == "host"   ? "bbs.example.org"
                                                                   : "/var/log/binkd.log.1";
    EXPECT_EQ(peek.Text(std::string("SELECT t.text FROM sessions s JOIN texts t ON t.id = s.") +
                        column + " WHERE start = 1438"),
              expected)
        << column;
  }
  // Empty texts and a missing end are NULL, not an empty text.
  EXPECT_EQ(peek.Int("SELECT count(*) FROM sessions WHERE start = 0 AND finish IS NULL AND"
                     " address IS NULL AND system IS NULL AND speed IS NULL AND mailer IS NULL"),
            1);
  EXPECT_EQ(peek.Int("SELECT count(*) FROM texts WHERE text = ''"), 0);
  EXPECT_EQ(Cp437Of("M\xC3\xBChle\x07 \xE2\x82\xAC"), "M\x81hle\x07 ?");
}

TEST_F(HistoryStoreTest, RepeatedTextsAreKeptOnce) {
  std::vector<StoredSession> sessions;
  for (int i = 0; i < 50; ++i)
    sessions.push_back(Session(i % 2 == 0, i, "2:240/" + std::to_string(i % 5), "Hub"));
  HistoryStore store;
  ASSERT_EQ(store.Open(path_, 1000), HistoryStatus::kOk);
  ASSERT_EQ(store.WriteDay(Day(1, sessions)), HistoryStatus::kOk);
  ASSERT_EQ(store.WriteDay(Day(2, sessions)), HistoryStatus::kOk);
  Peek peek(path_);
  // Five addresses, one name, one speed, one log.
  EXPECT_EQ(peek.Int("SELECT count(*) FROM texts"), 8);
  EXPECT_EQ(peek.Int("SELECT count(DISTINCT address) FROM sessions"), 5);
}

TEST_F(HistoryStoreTest, ALockHeldPastTheTimeoutLeavesTheDayAsItWas) {
  {
    HistoryStore store;
    ASSERT_EQ(store.Open(path_, 1000), HistoryStatus::kOk);
    ASSERT_EQ(store.WriteDay(Day(5, {Session(true, 1, "1:2/3", "X")})), HistoryStatus::kOk);
  }
  Peek holder(path_);
  ASSERT_EQ(holder.Exec("BEGIN IMMEDIATE; DELETE FROM texts WHERE 0"), SQLITE_OK);
  HistoryStore store;
  ASSERT_EQ(store.Open(path_, 0), HistoryStatus::kOk);
  EXPECT_EQ(store.WriteDay(Day(5, {})), HistoryStatus::kLocked);
  EXPECT_FALSE(store.detail().empty());
  ASSERT_EQ(holder.Exec("ROLLBACK"), SQLITE_OK);
  EXPECT_EQ(holder.Int("SELECT count(*) FROM sessions WHERE day = 5"), 1);
  // Once the lock is gone the same store writes.
  EXPECT_EQ(store.WriteDay(Day(5, {})), HistoryStatus::kOk);
  EXPECT_EQ(holder.Int("SELECT count(*) FROM sessions WHERE day = 5"), 0);
}

TEST_F(HistoryStoreTest, ADatabaseThatIsNotMivoksIsRefusedAndLeftAlone) {
  const struct {
    const char* what;
    std::string setUp;  // SQL for a database, or the bytes of a file that is none
    bool isSql;
    HistoryStatus status;
  } cases[] = {
      {"another program's tables", "CREATE TABLE mail(x); INSERT INTO mail VALUES(1)", true,
       HistoryStatus::kForeign},
      {"another program's id", "PRAGMA application_id = 7", true, HistoryStatus::kForeign},
      {"a newer mivok's schema",
       "PRAGMA application_id = " + std::to_string(kHistoryApplicationId) +
           "; PRAGMA user_version = 99; CREATE TABLE sessions(x)",
       true, HistoryStatus::kNewer},
      {"a text file", std::string("not a database, just some text\n", 31) + std::string(4096, 'x'),
       false, HistoryStatus::kCorrupt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path_);
    if (c.isSql) {
      Peek make(path_);
      ASSERT_EQ(make.Exec(c.setUp), SQLITE_OK);
    } else {
      test::WriteFile(path_, c.setUp);
    }
    const std::string before = test::ReadFile(path_);
    HistoryStore store;
    EXPECT_EQ(store.Open(path_, 1000), c.status);
    EXPECT_FALSE(store.detail().empty());
    EXPECT_EQ(test::ReadFile(path_), before);
    EXPECT_FALSE(test::FileExists(path_ + "-wal"));
  }
}

TEST_F(HistoryStoreTest, ADatabaseInNoDirectoryCannotBeOpened) {
  HistoryStore store;
  EXPECT_EQ(store.Open(dir_ / "no/such/dir/history.db", 1000), HistoryStatus::kCannotOpen);
  EXPECT_EQ(store.WriteDay(Day(1, {})), HistoryStatus::kCannotOpen);
}

TEST(HistoryStatusTextTest, EveryStatusHasWordsOfItsOwn) {
  const HistoryStatus all[] = {HistoryStatus::kNoSupport, HistoryStatus::kCannotOpen,
                               HistoryStatus::kLocked,    HistoryStatus::kCorrupt,
                               HistoryStatus::kReadOnly,  HistoryStatus::kForeign,
                               HistoryStatus::kNewer,     HistoryStatus::kFailed};
  for (HistoryStatus a : all) {
    for (HistoryStatus b : all) {
      if (a != b) {
        EXPECT_NE(HistoryStatusText(a), HistoryStatusText(b));
      }
    }
  }
}

}  // namespace
}  // namespace mivok
#endif
