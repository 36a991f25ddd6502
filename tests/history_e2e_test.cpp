// The history as a sysop meets it: a real MIVOK.CFG with a [HISTORY]
// section, front-end logs across a turn of the month, runs for several days;
// the database holds each day once, the week and month bulletins come in
// every form, and a database that cannot be used costs nothing but itself:
// the day's bulletins come out as without the history, a notice names the
// trouble and the run ends with 97.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace mivok_e2e {
namespace {

const std::vector<std::string> kDays = {"29 Nov", "30 Nov", "01 Dec", "02 Dec"};
const std::vector<std::string> kDates = {"2026-11-29", "2026-11-30", "2026-12-01", "2026-12-02"};

// A BBS with one front-end log that holds four days around the turn of the
// month.  On day k (0..3): link 2:240/1 calls in at 10:0k, sending nothing
// and receiving 1000 * (k + 1) bytes; on the first two days 2:240/2 is
// called at 23:1k and sends 512 bytes; on day 3 2:240/3 calls in and the
// session ends with an error (not listed: MAINSESSION is not NO).
struct Bbs {
  TempDir dir{"mivok-history-e2e"};

  explicit Bbs(const std::string& history, const std::string& formats = "") {
    MakeDir(dir / "logs");
    MakeDir(dir / "out");
    WriteFile(dir / "MIVOK.CFG",
              "[INIT]\r\nLOGFILENAME FD%_.LOG\r\nLOGFILEPATH logs\r\nOUTPATH out\r\nLINES 1\r\n"
              "INFNAME MAILIN.AVT\r\nOUTFNAME MAILOUT.AVT\r\n[INFO]\r\nBBSNAME Die M\x81hle\r\n"
              "[DESCRIPTIONS]\r\nININFO Eingehend\r\nOUTINFO Ausgehend\r\n" +
                  formats + history);
    std::string log;
    auto line = [&](const std::string& day, const std::string& time, const std::string& text) {
      log += "+ " + day + " " + time + " MAIL " + text + "\r\n";
    };
    for (std::size_t k = 0; k < kDays.size(); ++k) {
      const std::string& d = kDays[k];
      const std::string m = std::to_string(k);
      line(d, "10:0" + m + ":00", "Incoming call at 33600 bps");
      line(d, "10:0" + m + ":01", "Name: Nordlicht");
      line(d, "10:0" + m + ":01", "Address: 2:240/1@fidonet");
      line(d, "10:0" + m + ":09",
           " RECV 0000FFFE.MO1 (" + std::to_string(1000 * (k + 1)) + " bytes)");
      line(d, "10:0" + m + ":10", "End of mail session");
      line(d, "10:0" + m + ":11", "Incoming session for Nordlicht");
      if (k < 2) {
        line(d, "23:1" + m + ":00", "Connected at 28800 bps");
        line(d, "23:1" + m + ":01", "Name: Hafen");
        line(d, "23:1" + m + ":01", "Address: 2:240/2");
        line(d, "23:1" + m + ":05", " SEND MAILPKT.PKT (512 bytes)");
        line(d, "23:1" + m + ":06", "End of mail session");
        line(d, "23:1" + m + ":07", "Connection for 2:240/2");
      }
      if (k == 3) {
        line(d, "12:00:00", "Incoming call at 2400 bps");
        line(d, "12:00:01", "Name: Wackel");
        line(d, "12:00:01", "Address: 2:240/3");
        line(d, "12:00:30", "Error during mail session");
        line(d, "12:00:31", "Incoming session for Wackel");
      }
    }
    WriteFile(dir / "logs/FD1.LOG", log);
  }

  ProcResult Run(const std::string& date) const {
    return RunIn(MivokBin(), dir.path(), {}, {"--date", date});
  }
  std::string Out(const std::string& name) const { return ReadFile(dir / ("out/" + name)); }
};

const std::string kHistory =
    "[HISTORY]\r\nDATABASE mivok.db\r\nWEEKFILE WEEK.AVT\r\nMONTHFILE MONTH.AVT\r\n";
const std::string kAllForms = "[FORMATS]\r\nANSI YES\r\nASCII YES\r\nHTML YES\r\n";
const char* kBulletins[] = {"MAILIN.AVT", "MAILOUT.AVT"};

std::int64_t Query(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::int64_t v = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) == SQLITE_OK &&
        sqlite3_step(q) == SQLITE_ROW) {
      v = sqlite3_column_int64(q, 0);
    }
    sqlite3_finalize(q);
  }
  sqlite3_close(db);
  return v;
}

std::string Text(const ProcResult& r) {
  return r.out + r.err;
}

TEST(HistoryE2E, EachDayIsKeptOnceAcrossTheTurnOfTheMonth) {
  Bbs bbs(kHistory);
  Bbs plain("");
  for (const std::string& date : kDates) {
    SCOPED_TRACE(date);
    const ProcResult r = bbs.Run(date);
    ASSERT_EQ(r.exitCode, 0) << Text(r);
    // The day's bulletins are those of a run without the history.
    ASSERT_EQ(plain.Run(date).exitCode, 0);
    for (const char* name : kBulletins) EXPECT_EQ(bbs.Out(name), plain.Out(name)) << name;
    EXPECT_EQ(r.out, plain.Run(date).out);
  }
  // Again, as a run every half hour would.
  ASSERT_EQ(bbs.Run(kDates[1]).exitCode, 0);
  ASSERT_EQ(bbs.Run(kDates[3]).exitCode, 0);

  const std::string db = bbs.dir / "mivok.db";
  // 20786 is 29 Nov 2026 counted from 1 Jan 1970.
  EXPECT_EQ(Query(db, "SELECT min(day) FROM sessions"), 20786);
  EXPECT_EQ(Query(db, "SELECT count(*) FROM days"), 4);
  EXPECT_EQ(Query(db, "SELECT count(*) FROM sessions"), 4 + 2 + 1);
  EXPECT_EQ(Query(db, "SELECT count(*) FROM sessions WHERE day = 20787"), 2);
  EXPECT_EQ(Query(db, "SELECT count(*) FROM sessions WHERE listed = 0 AND ending = 1"), 1);
  EXPECT_EQ(Query(db, "SELECT sum(received) FROM sessions"), 1000 + 2000 + 3000 + 4000);
  EXPECT_EQ(Query(db, "SELECT count(*) FROM sessions WHERE start = 23 * 60 + 11 AND inbound = 0"),
            1);
  EXPECT_EQ(Query(db, "SELECT count(*) FROM texts WHERE text = '2:240/1@fidonet'"), 1);

  // The week up to 2 Dec holds all four days: Nordlicht first (four
  // sessions), then Hafen (two), then Wackel (one, failed).
  const ProcResult week = RunIn(AVTVIEW_BIN, bbs.dir.path(), {}, {"--text", "out/WEEK.AVT"});
  ASSERT_EQ(week.exitCode, 0);
  const std::string& w = week.out;
  const std::size_t a = w.find(
      "\xB3"
      "2:240/1 ");
  const std::size_t b = w.find(
      "\xB3"
      "2:240/2 ");
  const std::size_t c = w.find(
      "\xB3"
      "2:240/3 ");
  ASSERT_NE(a, std::string::npos) << w;
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_NE(w.find("Nordlicht        \xB3   4\xB3   0\xB3     "
                   "---\xB3  9.8 Kb\xB3   0\xB3"
                   "02.12. "),
            std::string::npos)
      << w;
  EXPECT_NE(w.find("Wackel           \xB3   1\xB3   0\xB3     "
                   "---\xB3     ---\xB3   1"),
            std::string::npos);
  EXPECT_NE(w.find("26.11.-02.12.2026"), std::string::npos);
  EXPECT_NE(w.find("(Seite 4/4)"), std::string::npos);
  EXPECT_NE(w.find("Mo 30.11. \xB3    2"), std::string::npos);
  EXPECT_NE(w.find("Di 01.12. \xB3    1"), std::string::npos);
  EXPECT_NE(w.find("Mail-Sitzungen der letzten 7 Tage"), std::string::npos);
  const ProcResult month = RunIn(AVTVIEW_BIN, bbs.dir.path(), {}, {"--text", "out/MONTH.AVT"});
  ASSERT_EQ(month.exitCode, 0);
  EXPECT_NE(month.out.find("03.11.-02.12.2026"), std::string::npos);
  EXPECT_NE(month.out.find("(Seite 5/5)"),
            std::string::npos);  // links, 30 days on two, hours, silent
  EXPECT_NE(month.out.find("Mail-Monatsbericht"), std::string::npos);
}

TEST(HistoryE2E, LinksMissingFromTheLastDaysAreSilent) {
  Bbs bbs(kHistory + "SILENTDAYS 2\r\n");
  for (const std::string& date : kDates) ASSERT_EQ(bbs.Run(date).exitCode, 0);
  // Hafen was last seen on 30 Nov, so it is missing from 1 and 2 Dec.
  const ProcResult week = RunIn(AVTVIEW_BIN, bbs.dir.path(), {}, {"--text", "out/WEEK.AVT"});
  EXPECT_NE(week.out.find("nicht seit 01.12.2026"), std::string::npos);
  EXPECT_NE(week.out.find("2:240/2          \xB3Hafen"), std::string::npos) << week.out;
  EXPECT_NE(week.out.find("30.11.2026\xB3    2\xB3"), std::string::npos);
}

// BBSNAME's %D is the run's day in the week's and the month's header too,
// the name standing right-aligned up to column 79 as the day's bulletins
// show it.
TEST(HistoryE2E, ThePeriodBulletinsShowTheRunsDayForThePlaceholder) {
  Bbs bbs(kHistory, "[INFO]\r\nBBSNAME Die M\x81hle %D\r\n");
  for (const std::string& date : kDates) ASSERT_EQ(bbs.Run(date).exitCode, 0);
  for (const char* name : {"out/WEEK.AVT", "out/MONTH.AVT", "out/MAILIN.AVT"}) {
    SCOPED_TRACE(name);
    const ProcResult shown = RunIn(AVTVIEW_BIN, bbs.dir.path(), {}, {"--text", name});
    ASSERT_EQ(shown.exitCode, 0);
    const std::string header = shown.out.substr(0, shown.out.find('\n'));
    const std::string bbsName = "Die M\x81hle 02.12.2026";
    // The viewer leaves the row's trailing blank off.
    ASSERT_EQ(header.size(), 79u) << header;
    EXPECT_EQ(header.substr(79 - bbsName.size()), bbsName) << header;
  }
}

TEST(HistoryE2E, EveryFormOfThePeriodBulletinsAndTheWebPagePassesTidy) {
  Bbs bbs(kHistory, kAllForms);
  for (const std::string& date : kDates) ASSERT_EQ(bbs.Run(date).exitCode, 0);
  for (const char* name : {"WEEK", "MONTH"}) {
    SCOPED_TRACE(name);
    const std::string base(name);
    for (const char* ext : {".AVT", ".ANS", ".ASC", ".HTM"})
      EXPECT_TRUE(FileExists(bbs.dir / ("out/" + base + ext))) << ext;
    // The viewer shows the ANSI and plain forms as the AVATAR one, but for
    // the frame that the plain form draws in ASCII.
    const ProcResult avt =
        RunIn(AVTVIEW_BIN, bbs.dir.path(), {}, {"--text", "out/" + base + ".AVT"});
    const ProcResult ans =
        RunIn(AVTVIEW_BIN, bbs.dir.path(), {}, {"--text", "out/" + base + ".ANS"});
    EXPECT_EQ(avt.out, ans.out);
    const std::string asc = bbs.Out(base + ".ASC");
    EXPECT_EQ(asc.find('\x1B'), std::string::npos);
    EXPECT_EQ(asc.find('\x16'), std::string::npos);
    EXPECT_NE(asc.find(" |2:240/1          |Nordlicht"), std::string::npos);
    const std::string html = bbs.Out(base + ".HTM");
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("<svg"), std::string::npos);
    EXPECT_NE(html.find("Die M\xC3\xBChle"), std::string::npos);
    if (HaveTool("tidy")) {
      int status = -1;
      const std::string report = ShellOutput(
          "tidy -e -q " + ShellQuote(bbs.dir / ("out/" + base + ".HTM")) + " 2>&1", &status);
      EXPECT_EQ(status, 0) << report;
      EXPECT_EQ(report, "");
    }
  }
}

TEST(HistoryE2E, WithoutTheSectionNoDatabaseIsMadeAndNoPeriodBulletin) {
  Bbs bbs("[HISTORY]\r\nWEEKFILE WEEK.AVT\r\n");
  const ProcResult r = bbs.Run(kDates[0]);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(FileExists(bbs.dir / "out/WEEK.AVT"));
  EXPECT_EQ(std::filesystem::directory_iterator(bbs.dir.path())->path().filename() == "mivok.db",
            false);
  for (const auto& entry : std::filesystem::directory_iterator(bbs.dir.path())) {
    EXPECT_NE(entry.path().extension(), ".db");
  }
}

// A database the run cannot use, and the notice it gives.
struct Trouble {
  const char* what;
  std::function<void(const std::string& db)> make;
  const char* notice;
};

TEST(HistoryE2E, ADatabaseThatCannotBeUsedCostsOnlyItself) {
  sqlite3* holder = nullptr;
  const Trouble troubles[] = {
      {"corrupt", [](const std::string& db) { WriteFile(db, std::string(8192, 'x')); },
       "  Hinweis: Verlauf beschaedigt oder keine Datenbank, nicht geschrieben: mivok.db"},
      {"another program's",
       [](const std::string& db) {
         sqlite3* d = nullptr;
         sqlite3_open(db.c_str(), &d);
         sqlite3_exec(d, "CREATE TABLE mail(x)", nullptr, nullptr, nullptr);
         sqlite3_close(d);
       },
       "  Hinweis: Verlauf keine Datenbank von mivok, nicht geschrieben: mivok.db"},
      {"a newer mivok's",
       [](const std::string& db) {
         sqlite3* d = nullptr;
         sqlite3_open(db.c_str(), &d);
         sqlite3_exec(d, "PRAGMA application_id = 1296651851; PRAGMA user_version = 50", nullptr,
                      nullptr, nullptr);
         sqlite3_close(d);
       },
       "  Hinweis: Verlauf von einem neueren mivok, nicht geschrieben: mivok.db"},
      {"locked",
       [&holder](const std::string& db) {
         sqlite3_open(db.c_str(), &holder);
         sqlite3_exec(holder,
                      "PRAGMA journal_mode = WAL; CREATE TABLE t(x); BEGIN IMMEDIATE; INSERT INTO "
                      "t VALUES(1)",
                      nullptr, nullptr, nullptr);
       },
       "  Hinweis: Verlauf gesperrt, nicht geschrieben: mivok.db"},
      {"in no directory", [](const std::string&) {},
       "  Hinweis: Verlauf nicht zu oeffnen, nicht geschrieben: nodir/mivok.db"},
  };
  for (const Trouble& t : troubles) {
    SCOPED_TRACE(t.what);
    const bool noDir = std::string(t.what) == "in no directory";
    // The locked database is mivok's own, held by another writer.
    Bbs bbs(std::string("[HISTORY]\r\nDATABASE ") + (noDir ? "nodir/mivok.db" : "mivok.db") +
            "\r\nTIMEOUT 0\r\nWEEKFILE WEEK.AVT\r\n");
    Bbs plain("");
    const std::string db = bbs.dir / "mivok.db";
    if (std::string(t.what) == "locked") {
      ASSERT_EQ(bbs.Run(kDates[0]).exitCode, 0);
    }
    t.make(db);
    const std::string before = ReadFile(db);
    const ProcResult r = bbs.Run(kDates[1]);
    EXPECT_EQ(r.exitCode, 97) << Text(r);
    const std::vector<std::string> rows = ScreenRows(r.out);
    EXPECT_NE(std::find(rows.begin(), rows.end(), t.notice), rows.end()) << r.out;
    ASSERT_EQ(plain.Run(kDates[1]).exitCode, 0);
    for (const char* name : kBulletins) EXPECT_EQ(bbs.Out(name), plain.Out(name)) << name;
    if (holder != nullptr) {
      // The other writer's own change reaches the file when it ends; the
      // run's day is not there.
      sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(holder);
      holder = nullptr;
      EXPECT_EQ(Query(db, "SELECT count(*) FROM days"), 1);
    } else {
      EXPECT_EQ(ReadFile(db), before);
    }
    // -q shows the whole report: there is a notice.
    EXPECT_EQ(RunIn(MivokBin(), bbs.dir.path(), {}, {"-q", "--date", kDates[1]}).out.empty(),
              t.what == std::string("locked"));
  }
}

TEST(HistoryE2E, AReadOnlyDatabaseIsNotWritten) {
  if (SkipWithoutPermissions("a read-only database")) GTEST_SKIP();
  Bbs bbs(kHistory);
  ASSERT_EQ(bbs.Run(kDates[0]).exitCode, 0);
  const std::string db = bbs.dir / "mivok.db";
  ASSERT_EQ(chmod(db.c_str(), 0444), 0);
  const std::string before = ReadFile(db);
  const ProcResult r = bbs.Run(kDates[1]);
  EXPECT_EQ(r.exitCode, 97);
  const std::vector<std::string> rows = ScreenRows(r.out);
  EXPECT_NE(std::find(rows.begin(), rows.end(),
                      "  Hinweis: Verlauf schreibgeschuetzt, nicht geschrieben: mivok.db"),
            rows.end())
      << r.out;
  EXPECT_FALSE(bbs.Out("MAILIN.AVT").empty());
  EXPECT_EQ(Query(db, "SELECT count(*) FROM days"), 1);
}

}  // namespace
}  // namespace mivok_e2e

namespace mivok_e2e {
namespace {

// One binkd line.
std::string B(const std::string& date, const std::string& time, int id, const std::string& text) {
  return "+ " + date + " " + time + " [" + std::to_string(id) + "] " + text + "\n";
}

TEST(HistoryE2E, ImportReadsEveryDayOfTheLogsOnceAndWritesNoBulletin) {
  // The front-end log of the four days around the turn of the month, and a
  // binkd log of 30 Nov and 1 Dec: a session on each day, a call that never
  // connects on 1 Dec.
  Bbs bbs(kHistory + "[LOGS]\r\nLOG1 binkd.log BINKD\r\n");
  WriteFile(
      bbs.dir / "logs/binkd.log",
      B("30 Nov", "08:00:00", 10, "incoming session with node.example.org") +
          B("30 Nov", "08:00:01", 10, "SYS Deichnetz") +
          B("30 Nov", "08:00:01", 10, "addr: 2:240/7@fidonet") +
          B("30 Nov", "08:00:09", 10,
            "done (from 2:240/7@fidonet, OK, S/R: 1/1 (512/2048 bytes))") +
          B("01 Dec", "09:00:00", 11, "call to 2:240/8@fidonet") +
          B("01 Dec", "09:00:01", 11, "connection to 2:240/8@fidonet failed") +
          B("01 Dec", "10:00:00", 12, "outgoing session with hub.example.org") +
          B("01 Dec", "10:00:02", 12, "done (to 2:240/9@fidonet, OK, S/R: 2/0 (4096/0 bytes))"));
  const std::vector<std::string> importArgs = {"--import", "--date", "2026-12-02"};
  const ProcResult r = RunIn(MivokBin(), bbs.dir.path(), {}, importArgs);
  ASSERT_EQ(r.exitCode, 0) << Text(r);
  const std::vector<std::string> rows = ScreenRows(r.out);
  // Seven sessions of the front-end's four days, two of binkd's.
  EXPECT_NE(std::find(rows.begin(), rows.end(), "  Import: 4 Tage, 9 Sitzungen"), rows.end())
      << r.out;
  for (const char* name : {"MAILIN.AVT", "MAILOUT.AVT", "WEEK.AVT", "MONTH.AVT"}) {
    EXPECT_FALSE(FileExists(bbs.dir / (std::string("out/") + name))) << name;
  }
  const std::string db = bbs.dir / "mivok.db";
  EXPECT_EQ(Query(db, "SELECT count(*) FROM days"), 4);
  EXPECT_EQ(Query(db, "SELECT count(*) FROM sessions"), 9);
  EXPECT_EQ(Query(db, "SELECT count(*) FROM sessions WHERE day = 20787"), 3);  // 30 Nov
  EXPECT_EQ(Query(db, "SELECT sum(failed_calls) FROM day_logs WHERE day = 20788"), 1);
  EXPECT_EQ(Query(db,
                  "SELECT count(*) FROM sessions s JOIN texts m ON m.id = s.host"
                  " WHERE m.text = 'hub.example.org'"),
            1);

  // Again: nothing changes, the days are named as held already.
  const ProcResult again = RunIn(MivokBin(), bbs.dir.path(), {}, importArgs);
  ASSERT_EQ(again.exitCode, 0);
  const std::vector<std::string> againRows = ScreenRows(again.out);
  EXPECT_NE(std::find(againRows.begin(), againRows.end(),
                      "  Import: 0 Tage, 0 Sitzungen; 4 Tage schon im Verlauf"),
            againRows.end())
      << again.out;
  EXPECT_EQ(Query(db, "SELECT count(*) FROM sessions"), 9);
}

TEST(HistoryE2E, ImportWithoutADatabaseSaysSo) {
  Bbs bbs("");
  const ProcResult r = RunIn(MivokBin(), bbs.dir.path(), {}, {"--import"});
  EXPECT_EQ(r.exitCode, 97);
  const std::vector<std::string> rows = ScreenRows(r.out);
  EXPECT_NE(std::find(rows.begin(), rows.end(),
                      "  Hinweis: --import braucht [HISTORY] DATABASE in MIVOK.CFG"),
            rows.end())
      << r.out;
}

}  // namespace
}  // namespace mivok_e2e
