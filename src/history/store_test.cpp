// The history database on the disk: a day written again replaces its rows,
// every field comes back as written, repeated texts are kept once, and a
// database that is locked, damaged, another program's or of a newer mivok
// gives its status and is left as it was.
#include "history/store.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#if MIVOK_HAVE_SQLITE
#include "history/period.h"
#include "history/sql.h"

namespace mivok {
namespace {

using test::TempDir;

// Builds a session of fixed size, three minutes long, so that a test names only what it looks at.
// Both minutes are narrowed to 16 bits, so start has to stay small. The log index keeps its
// default of 0, so the session belongs in a day with at least one log.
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

// The one log pushed here has index 0, which is where sessions made by Session point. A test that
// wants failed calls, unended sessions or a second log changes the returned day before writing it.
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
  // sqlite3_open makes the file when there is none, so a Peek also serves to build the databases
  // that tests put in front of a store.
  explicit Peek(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
  ~Peek() { sqlite3_close(db_); }
  // The value starts at -1, which no count can be, so a query that fails cannot pass for a result
  // of 0.
  std::int64_t Int(const std::string& sql) {
    std::int64_t v = -1;
    EXPECT_EQ(QueryInt(db_, sql.c_str(), &v), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db_);
    return v;
  }
  // SQLite's column text does not outlive its statement, so the caller gets a string of its own
  // before q goes out of scope.
  std::string Text(const std::string& sql) {
    Statement q(db_, sql.c_str());
    EXPECT_EQ(q.Step(), SQLITE_ROW) << sql << ": " << sqlite3_errmsg(db_);
    return std::string(q.TextAt(0));
  }
  // The namespace has to be spelled out: inside the class the plain name would find this method
  // and not the free function.
  int Exec(const std::string& sql) { return mivok::Exec(db_, sql); }

 private:
  sqlite3* db_ = nullptr;
};

// GoogleTest makes a new fixture object for each test, so each one starts with its own directory
// and no database. dir_ must stay declared before path_, because members are initialised in that
// order and path_ is built from dir_.
class HistoryStoreTest : public ::testing::Test {
 protected:
  TempDir dir_{"mivok-history"};
  std::string path_ = dir_ / "history.db";
};

TEST(DayNumberTest, CountsDaysFromTheFirstOf1970) {
  // The cases sit where calendar arithmetic slips: the day before the epoch is -1, 29 February
  // 2000 and 1 March follow each other as 11016 and 11017, and 2100 is no leap year, so its 1
  // March is 47482 + 31 + 28 = 47541. 31 December 2024 is the 366th day of its year.
  const struct {
    Date date;
    int day;
  } cases[] = {{{1970, 1, 1}, 0},      {{1969, 12, 31}, -1},    {{2000, 2, 29}, 11016},
               {{2000, 3, 1}, 11017},  {{2026, 12, 16}, 20803}, {{2100, 3, 1}, 47541},
               {{2024, 12, 31}, 20088}};
  for (const auto& c : cases) {
    EXPECT_EQ(DayNumber(c.date), c.day) << c.date.year << "-" << c.date.month << "-" << c.date.day;
    // The way back is checked with the same numbers, so the two functions must be exact inverses,
    // below zero too.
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
    // The version is the one found before the schema was made, so a new file gives 0 although it
    // is at the current version once Open returns.
    EXPECT_EQ(store.foundVersion(), 0);
    ASSERT_EQ(store.WriteDay(
                  Day(100, {Session(true, 5, "2:240/1", "A"), Session(false, 6, "2:240/2", "B"),
                            Session(true, 7, "2:240/3", "C")})),
              HistoryStatus::kOk);
    // A neighbouring day, written after day 100, shows below that replacing a day leaves the
    // others alone.
    StoredDay other = Day(99, {Session(true, 1, "2:240/9", "Z")});
    other.logs[0].failedCalls = 4;
    ASSERT_EQ(store.WriteDay(other), HistoryStatus::kOk);
  }
  HistoryStore again;
  ASSERT_EQ(again.Open(path_, 1000), HistoryStatus::kOk);
  EXPECT_EQ(again.foundVersion(), kHistorySchemaVersion);
  // Of the first writing, the session at minute 5 comes again, those at 6 and 7 are gone and the
  // one at 8 is new. Rows merely added would make five, and replaced ones make two.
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
  // WAL mode is kept in the database file itself, so a connection that never asked for it sees it
  // too.
  EXPECT_EQ(peek.Text("PRAGMA journal_mode"), "wal");
}

TEST_F(HistoryStoreTest, EveryFieldComesBackAsWritten) {
  StoredSession s;
  s.inbound = false;
  // Minute 1438 with an end at 1442: the end goes on counting from the midnight the session's day
  // began with, and does not start again at 2.
  s.startMinute = 23 * 60 + 58;
  s.endMinute = 24 * 60 + 2;  // ended after midnight
  s.end = StoredEnd::kPasswordViolation;
  s.listed = false;
  s.systemName = "M\x81hle\x07";  // code page 437 u-umlaut and a bell
  s.address = "2:240/5301@fidonet";
  s.speed = "14k4";
  // More than 32 bits hold, so a byte count cut short on its way into the database or back would
  // show.
  s.sent = 5'000'000'000;
  s.received = 7;
  s.filesSent = 3;
  s.filesReceived = 4;
  s.mailer = "binkd/1.1a-115/Linux";
  s.host = "bbs.example.org";
  // The counterpart with everything optional missing: no address, name, speed, mailer, host or
  // end.
  StoredSession bare = Session(true, 0, "", "");
  bare.speed.clear();
  bare.endMinute = -1;
  StoredDay day = Day(20803, {s, bare});
  day.logs.push_back({"/var/log/binkd.log.1", 1, 0});
  // The index counts within this day's logs and is no id of the database; WriteDay has to turn it
  // into the row of the log's name, which the loop over the columns checks.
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
  // The name went in as code page 437 and is stored as UTF-8: byte 81 becomes C3 BC, while the
  // bell stays as it is.
  EXPECT_EQ(
      peek.Text("SELECT t.text FROM sessions s JOIN texts t ON t.id = s.system WHERE start = 1438"),
      "M\xC3\xBChle\x07");
  // These columns hold ids into texts and not the words themselves, hence the join for each of
  // them.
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
  // The way back to code page 437. The euro sign has no place in that page and becomes a question
  // mark.
  EXPECT_EQ(Cp437Of("M\xC3\xBChle\x07 \xE2\x82\xAC"), "M\x81hle\x07 ?");
}

TEST_F(HistoryStoreTest, RepeatedTextsAreKeptOnce) {
  std::vector<StoredSession> sessions;
  // i % 5 gives five addresses with ten sessions each, and the starts 0 to 49 keep the sessions
  // apart.
  for (int i = 0; i < 50; ++i)
    sessions.push_back(Session(i % 2 == 0, i, "2:240/" + std::to_string(i % 5), "Hub"));
  HistoryStore store;
  ASSERT_EQ(store.Open(path_, 1000), HistoryStatus::kOk);
  ASSERT_EQ(store.WriteDay(Day(1, sessions)), HistoryStatus::kOk);
  // The second day brings the same texts again, so they must be found from the first day's writing
  // as well as within one day.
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
  // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first change. The DELETE
  // matches no row, so the holder alters nothing.
  ASSERT_EQ(holder.Exec("BEGIN IMMEDIATE; DELETE FROM texts WHERE 0"), SQLITE_OK);
  HistoryStore store;
  // Opening succeeds although the write lock is held: a database already at the current schema
  // needs no writing to be opened. The timeout of 0 makes the write below fail at once instead of
  // waiting.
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
  // Versions 3 and 99 are both refused, so anything above the known version counts as newer, not
  // just the next one.
  const struct {
    const char* what;
    std::string setUp;  // SQL for a database, or the bytes of a file that is none
    bool isSql;
    HistoryStatus status;
  } cases[] = {
      {"another program's tables", "CREATE TABLE mail(x); INSERT INTO mail VALUES(1)", true,
       HistoryStatus::kForeign},
      {"another program's id", "PRAGMA application_id = 7", true, HistoryStatus::kForeign},
      {"the next schema",
       "PRAGMA application_id = " + std::to_string(kHistoryApplicationId) +
           "; PRAGMA user_version = " + std::to_string(kHistorySchemaVersion + 1) +
           "; CREATE TABLE sessions(x)",
       true, HistoryStatus::kNewer},
      {"a newer mivok's schema",
       "PRAGMA application_id = " + std::to_string(kHistoryApplicationId) +
           "; PRAGMA user_version = 99; CREATE TABLE sessions(x)",
       true, HistoryStatus::kNewer},
      {"a text file", std::string("not a database, just some text\n", 31) + std::string(4096, 'x'),
       false, HistoryStatus::kCorrupt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one path, so the file of the case before has to go first.
    std::filesystem::remove(path_);
    if (c.isSql) {
      // The connection closes at the end of this block, before the bytes are read for comparison,
      // so that nothing of the setup is still to be written.
      Peek make(path_);
      ASSERT_EQ(make.Exec(c.setUp), SQLITE_OK);
    } else {
      // The 31 bytes of text and 4096 of filler do not begin with SQLite's header, so this is no
      // database at all.
      test::WriteFile(path_, c.setUp);
    }
    const std::string before = test::ReadFile(path_);
    HistoryStore store;
    EXPECT_EQ(store.Open(path_, 1000), c.status);
    EXPECT_FALSE(store.detail().empty());
    // Byte for byte the same: a mere switch to WAL mode would already change the file's header, so
    // the store must decide to refuse before it sets anything.
    EXPECT_EQ(test::ReadFile(path_), before);
    EXPECT_FALSE(test::FileExists(path_ + "-wal"));
  }
}

TEST_F(HistoryStoreTest, ADatabaseInNoDirectoryCannotBeOpened) {
  HistoryStore store;
  // SQLite makes a missing file but not the directories above it.
  EXPECT_EQ(store.Open(dir_ / "no/such/dir/history.db", 1000), HistoryStatus::kCannotOpen);
  // A store that never opened still answers with a status, so WriteDay may be called after a
  // failed Open.
  EXPECT_EQ(store.WriteDay(Day(1, {})), HistoryStatus::kCannotOpen);
}

// A database as the first mivok with a history wrote it (schema 1, its
// tables made here as that program made them): the first run of this one
// brings it to schema 2 in one transaction, the summaries made from the
// sessions it holds.
class SchemaOneTest : public HistoryStoreTest {
 protected:
  // Runs before each test of this fixture, once path_ is set. The id is written out in decimal and
  // equals kHistoryApplicationId; the constants of the current schema are not used, so a later
  // change to them cannot alter this old database. Day 20802 gets one session and day 20803 four.
  void SetUp() override {
    Peek make(path_);
    ASSERT_EQ(
        make.Exec("PRAGMA journal_mode = WAL;"
                  "CREATE TABLE texts(id INTEGER PRIMARY KEY, text TEXT NOT NULL UNIQUE);"
                  "CREATE TABLE days(day INTEGER PRIMARY KEY, written INTEGER NOT NULL);"
                  "CREATE TABLE day_logs(day INTEGER NOT NULL, log INTEGER NOT NULL,"
                  " failed_calls INTEGER NOT NULL, unended INTEGER NOT NULL,"
                  " PRIMARY KEY(day, log)) WITHOUT ROWID;"
                  "CREATE TABLE sessions(day INTEGER NOT NULL, inbound INTEGER NOT NULL,"
                  " start INTEGER NOT NULL, finish INTEGER, ending INTEGER NOT NULL,"
                  " listed INTEGER NOT NULL, address INTEGER, system INTEGER, speed INTEGER,"
                  " sent INTEGER NOT NULL, received INTEGER NOT NULL,"
                  " files_sent INTEGER NOT NULL, files_received INTEGER NOT NULL,"
                  " mailer INTEGER, host INTEGER, log INTEGER);"
                  "CREATE INDEX sessions_by_day ON sessions(day);"
                  "PRAGMA application_id = 1296651851; PRAGMA user_version = 1;"
                  "INSERT INTO texts(id, text) VALUES(1, '2:240/1@fidonet'), (2, 'Alpha'),"
                  " (3, 'Alpha neu'), (4, '2:240/2'), (5, 'Beta'), (6, 'binkd.log');"
                  "INSERT INTO days VALUES(20802, 0), (20803, 0);"
                  "INSERT INTO day_logs VALUES(20803, 6, 2, 1);"
                  // day, inbound, start, finish, ending, listed, address, system, speed,
                  // sent, received, files, mailer, host, log
                  "INSERT INTO sessions VALUES"
                  " (20802, 1, 600, 610, 0, 1, 1, 2, NULL, 100, 10, 1, 1, NULL, NULL, 6),"
                  " (20803, 0, 1439, 1445, 0, 1, 1, 3, NULL, 200, 20, 1, 1, NULL, NULL, 6),"
                  " (20803, 1, 61, NULL, 1, 0, 1, 2, NULL, 300, 30, 0, 0, NULL, NULL, 6),"
                  " (20803, 1, 62, 63, 2, 1, 4, 5, NULL, 1, 2, 0, 0, NULL, NULL, 6),"
                  " (20803, 1, 900, 901, 1, 0, NULL, NULL, NULL, 0, 0, 0, 0, NULL, NULL, 6);"),
        SQLITE_OK);
  }
};

TEST_F(SchemaOneTest, ItsFirstRunAddsTheSummariesOfEveryDay) {
  HistoryStore store;
  ASSERT_EQ(store.Open(path_, 1000), HistoryStatus::kOk) << store.detail();
  EXPECT_EQ(store.foundVersion(), 1);
  Peek peek(path_);
  EXPECT_EQ(peek.Int("PRAGMA user_version"), 2);
  EXPECT_EQ(peek.Int("SELECT count(*) FROM sessions"), 5);  // left as they were

  PeriodFigures f;
  // The period ends with day 20803 and is two days long, so it takes in 20802 and 20803.
  ASSERT_EQ(ReadPeriod(store, 20803, 2, 0, &f), HistoryStatus::kOk);
  // 2:240/1: in on both days (one failed), out once just before midnight,
  // where it gave its new name.  2:240/2: one password violation.  And the
  // session without an address.
  ASSERT_EQ(f.links.size(), 3u);
  // The stored address carries @fidonet and the link is reported without it. Sent is 100 + 200 +
  // 300 = 600 and received 10 + 20 + 30 = 60; the session at minute 61 counts although the
  // bulletins do not list it.
  const LinkFigures& a = f.links[0];
  EXPECT_EQ(a.address, "2:240/1");
  EXPECT_EQ(a.systemName, "Alpha neu");
  EXPECT_EQ(a.inbound, 2);
  EXPECT_EQ(a.outbound, 1);
  EXPECT_EQ(a.sent, 600);
  EXPECT_EQ(a.received, 60);
  EXPECT_EQ(a.failed, 1);
  EXPECT_EQ(a.lastDay, 20803);
  EXPECT_EQ(a.lastMinute, 1439);
  EXPECT_EQ(f.links[1].address, "2:240/2");
  EXPECT_EQ(f.links[1].failed, 1);
  EXPECT_EQ(f.links[2].address, "");
  ASSERT_EQ(f.days.size(), 2u);
  EXPECT_EQ(f.days[0].sessions, 1);
  // Bytes of a day are both directions together: 100 + 10 here, and 220 + 330 + 3 + 0 = 553 for
  // the day after.
  EXPECT_EQ(f.days[0].bytes, 110);
  EXPECT_EQ(f.days[1].sessions, 4);
  EXPECT_EQ(f.days[1].bytes, 553);
  // Errors and password violations both count as failed: the sessions at minutes 61, 62 and 900.
  EXPECT_EQ(f.days[1].failed, 3);
  for (int h = 0; h < 24; ++h) {
    // The hour is that of the start: 61 and 62 fall into hour 1, 600 into 10, 900 into 15 and 1439
    // into 23, though that last one ended after midnight.
    EXPECT_EQ(f.hours[h], h == 1 ? 2 : h == 10 || h == 15 || h == 23 ? 1 : 0) << h;
  }
  EXPECT_EQ(f.failedCalls, 2);
  EXPECT_EQ(f.unended, 1);

  // Opened again, it is of this version and upgraded no more.
  HistoryStore again;
  ASSERT_EQ(again.Open(path_, 1000), HistoryStatus::kOk);
  EXPECT_EQ(again.foundVersion(), 2);
  // One row for each day and address, whatever the direction: one for 20802, and three for 20803,
  // where the session without an address has its own.
  EXPECT_EQ(peek.Int("SELECT count(*) FROM day_links"), 4);
}

TEST_F(SchemaOneTest, AnUpgradeThatFailsLeavesSchemaOneAsItWas) {
  const struct {
    const char* what;
    const char* setUp;  // by another connection, which holds on to it
    int timeoutMs;
    HistoryStatus status;
  } cases[] = {
      {"another run writing", "BEGIN IMMEDIATE", 0, HistoryStatus::kLocked},
      // Its name and columns those of a new one: the summaries could be
      // written into it, but the schema was not made.
      {"a table of the sysop's own in the way", "CREATE TABLE day_hours(day, hour, sessions)", 1000,
       HistoryStatus::kFailed},
  };
  const std::string original = path_ + ".orig";
  {
    Peek checkpoint(path_);
    // Moves all that is still in the WAL into the main file, so that copying this one file copies
    // the whole database.
    ASSERT_EQ(checkpoint.Exec("PRAGMA wal_checkpoint(TRUNCATE)"), SQLITE_OK);
  }
  std::filesystem::copy_file(path_, original);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The side files go as well, since a WAL left from the case before does not belong to the
    // fresh copy.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path_ + suffix);
    std::filesystem::copy_file(original, path_);
    // Stays open while the store tries, so that in the first case its transaction holds the write
    // lock. Unlike opening a current database, an upgrade has to write, so here Open itself
    // reports the lock.
    Peek other(path_);
    ASSERT_EQ(other.Exec(c.setUp), SQLITE_OK);
    {
      HistoryStore store;
      EXPECT_EQ(store.Open(path_, c.timeoutMs), c.status);
      EXPECT_FALSE(store.detail().empty());
    }
    // The result is not checked because only the first case has a transaction to end; in the
    // second SQLite answers with an error.
    other.Exec("COMMIT");
    EXPECT_EQ(other.Int("PRAGMA user_version"), 1);
    // No summary table may remain from the attempt: the version and the tables change together or
    // not at all.
    EXPECT_EQ(other.Int("SELECT count(*) FROM sqlite_master WHERE name = 'day_links'"), 0);
    EXPECT_EQ(other.Int("SELECT count(*) FROM sessions"), 5);
  }
}

TEST(HistoryStatusTextTest, EveryStatusHasWordsOfItsOwn) {
  // kOk is left out, as only the failures need words that tell them apart.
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
