// Whole runs as a sysop meets them: a real MIVOK.CFG, real front-end logs
// dated today, both programs started in a temporary directory, and then the
// exit code, the final screen and every byte of both bulletins.
//
// The expected bulletins are put together here from the page layout (colour
// and repeat codes, frame characters, 23 lines a page, 16 rows a page) and
// from the values the sessions convert to (speeds such as 14k4, totals such
// as 1.5 Kb), worked out by hand for each session.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bulletin/bulletin.h"
#include "harness.h"
#include "support/bulletin_bytes.h"

namespace mivok_e2e {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kBoth = {MivokBin(), Mivok2Bin()};

// ----- Front-end logs -----

// One log being written: its date and its line end.  A line holds a flag and
// a blank, the date in columns 3-8, the time in 10-17, the front-end's tag,
// and the message from column 24.
struct Log {
  std::string day = TodayStamp();
  std::string eol = "\r\n";
  std::string text;

  Log& Line(const std::string& time, const std::string& message) {
    text += "+ " + day + " " + time + " MAIL " + message + eol;
    return *this;
  }
  // A session's first lines: a call answered, or a system dialled and the
  // connection made.
  Log& Answered(const std::string& time, const std::string& bps) {
    return Line(time, "Incoming call at " + bps + " bps");
  }
  Log& Dialled(const std::string& time, const std::string& address, const std::string& connected,
               const std::string& bps) {
    return Line(time, "Dialing " + address).Line(connected, "Connected at " + bps + " bps");
  }
  // The mail session's end, then the session's summary line.
  Log& MailEnd(const std::string& time) { return Line(time, "End of mail session"); }
  Log& InboundSummary(const std::string& time, const std::string& name) {
    return Line(time, "Incoming session for " + name);
  }
  Log& OutboundSummary(const std::string& time, const std::string& address) {
    return Line(time, "Connection for " + address + " complete");
  }
  // The other system's name and address, as every session logs them.
  Log& Who(const std::string& time, const std::string& name, const std::string& address) {
    return Line(time, "Name: " + name).Line(time, "Address: " + address);
  }
  // A file sent or received whole; the marker stands at column 25.
  Log& Sent(const std::string& time, const std::string& file, long bytes) {
    return Line(time, " SEND " + file + " (" + std::to_string(bytes) + " bytes)");
  }
  Log& Received(const std::string& time, const std::string& file, long bytes) {
    return Line(time, " RECV " + file + " (" + std::to_string(bytes) + " bytes)");
  }
};

// A session as the front-end logs it.
struct Call {
  std::string time;  // HH:MM:SS of the start line
  std::string bps;   // digits, as in "Incoming call at 14400 bps"
  std::string name;
  std::string address;
  long sent = 0;  // one SEND line when above 0
  long received = 0;
};

void Transfers(Log& log, const Call& c) {
  if (c.sent > 0) log.Sent(c.time, "MAILPKT.PKT", c.sent);
  if (c.received > 0) log.Received(c.time, "0000FFFE.MO1", c.received);
}

void Inbound(Log& log, const Call& c) {
  log.Answered(c.time, c.bps);
  log.Who(c.time, c.name, c.address);
  Transfers(log, c);
  log.MailEnd(c.time).InboundSummary(c.time, c.name);
}

void Outbound(Log& log, const Call& c) {
  log.Dialled(c.time, c.address, c.time, c.bps);
  log.Who(c.time, c.name, c.address);
  Transfers(log, c);
  log.MailEnd(c.time).OutboundSummary(c.time, c.address);
}

// ----- MIVOK.CFG -----

struct Config {
  std::string logFileName = "LINE%_.LOG";
  std::string logFilePath, outPath;
  std::string lines = "1";
  std::string inFName = "IN.BBS", outFName = "OUT.BBS";
  std::string bbsName = "Die Alte Muehle";
  std::string inInfo = "Eingehende Mail-Sitzungen";
  std::string outInfo = "Ausgehende Mail-Sitzungen";
  std::string start = "Start", system = "System", number = "Adresse", bps = "Bps",
              sent = "Gesendet", recv = "Empfang";

  // Settings left empty are not written at all.
  std::string Text() const {
    std::string t;
    auto key = [&t](const std::string& k, const std::string& v) {
      if (!v.empty()) t += k + "   " + v + "\r\n";
    };
    t += "; written by the test\r\n[INIT]\r\n";
    key("LOGFILENAME", logFileName);
    key("LOGFILEPATH", logFilePath);
    key("OUTPATH", outPath);
    key("LINES", lines);
    key("INFNAME", inFName);
    key("OUTFNAME", outFName);
    t += "[INFO]\r\n";
    key("BBSNAME", bbsName);
    t += "[ERROR]\r\nPASSWORD YES\r\nMAINSESSION YES\r\nSOMEBYTES YES\r\n[DESCRIPTIONS]\r\n";
    key("ININFO", inInfo);
    key("OUTINFO", outInfo);
    key("START", start);
    key("SYSTEM", system);
    key("NUMBER", number);
    key("BPS", bps);
    key("SENT", sent);
    key("RECV", recv);
    return t;
  }
};

// ----- Expected bulletins -----

using mivok::test::AvtColour;
using mivok::test::CutToColumns;
using mivok::test::SameBytes;
// A session row as the bulletin shows it: the texts the session's values
// convert to, before the record's field widths are applied.
using Row = mivok::test::ShownRow;

// A whole bulletin; rows in the order they are to be shown.
std::string Bulletin(const Config& c, const std::string& title, const std::vector<Row>& rows) {
  mivok::test::PageLayout layout;
  layout.bbs = c.bbsName.substr(0, 42);
  layout.headings =
      CutToColumns(mivok::test::Headings{c.start, c.system, c.number, c.bps, c.sent, c.recv});
  layout.title = title.substr(0, 40);
  layout.notice = std::string(mivok::kMakersNotice);
  std::vector<Row> shown;
  for (const Row& r : rows) shown.push_back(CutToColumns(r));
  return mivok::test::Bulletin(layout, shown);
}

// ----- The screen -----

// Screen rows from `first` on, joined again (a line longer than the screen
// is wider continues on the next row).
std::string RowsFrom(const std::vector<std::string>& rows, std::size_t first) {
  std::string joined;
  for (std::size_t i = first; i < rows.size(); ++i) joined += rows[i];
  return joined;
}

const std::string kDone = "  Verarbeitung abgeschlossen!";

// A log's path as the program builds it from LOGFILEPATH and the log's name:
// joined by the separator of the system the program runs on (the Windows
// programs under wine are tested with MIVOK_TEST_PATH_SEPARATOR set to "\\").
std::string LogPathShown(const std::string& dir, const std::string& name) {
  const char* sep = std::getenv("MIVOK_TEST_PATH_SEPARATOR");
  return dir + (sep && *sep ? sep : "/") + name;
}

// A notice row: "  Hinweis: ", the text, then the path, cut in its middle
// (start, "...", end) so that the row keeps within 79 columns.
std::string NoticeRow(const std::string& text, const std::string& path = "") {
  const std::string row = "  Hinweis: " + text;
  const std::size_t room = 79 - row.size();
  if (path.size() <= room) return row + path;
  const std::size_t head = (room - 3) / 2;
  return row + path.substr(0, head) + "..." + path.substr(path.size() - (room - 3 - head));
}

// Whether text holds "Laufzeitfehler <code>" with no further digit after it.
bool NamesRunTimeError(const std::string& text, int code) {
  const std::string key = "Laufzeitfehler " + std::to_string(code);
  for (std::size_t p = text.find(key); p != std::string::npos; p = text.find(key, p + 1)) {
    const std::size_t after = p + key.size();
    if (after >= text.size() || text[after] < '0' || text[after] > '9') return true;
  }
  return false;
}

// ----- Installations -----

// A BBS directory: the settings, logs/ and out/, and the bulletins expected
// there after a run.
struct Installation {
  TempDir dir;
  Config cfg;
  std::string cwd;                            // where the program is started
  std::vector<std::string> env;               // extra environment
  std::string inFile, outFile;                // the bulletins on disk
  std::vector<Row> inRows, outRows;           // expected rows, in order of start time
  std::vector<std::string> screen = {kDone};  // the screen's rows after the banner

  Installation() {
    MakeDir(dir / "logs");
    MakeDir(dir / "out");
    cfg.logFilePath = dir / "logs";
    cfg.outPath = dir / "out";
    cwd = dir.path();
    inFile = dir / "out/IN.BBS";
    outFile = dir / "out/OUT.BBS";
  }
  void WriteConfig(const std::string& where = "") const {
    WriteFile((where.empty() ? cwd : where) + "/MIVOK.CFG", cfg.Text());
  }
  std::string ExpectedIn() const { return Bulletin(cfg, cfg.inInfo, inRows); }
  std::string ExpectedOut() const { return Bulletin(cfg, cfg.outInfo, outRows); }
};

// Three lines, log 2 missing; sessions out of order across the logs, a lost
// carrier after SEND, a password violation rescued by its sent bytes and one
// dropped, an operator's abort, a session cut off by the end of log 1 whose
// summary line opens log 3, and lines of another day in between.
void MixedDay(Installation& s) {
  s.cfg.lines = "3";
  // Cut to their room: the title to 40, the heading to 8 characters.
  s.cfg.inInfo = "Eingehende Mail-Sitzungen von heute, Seite:";
  s.cfg.recv = "Empfangen";
  s.WriteConfig();

  Log yesterday;
  yesterday.day = OtherDayStamp();
  Inbound(yesterday, {"13:00:00", "9600", "Gestern BBS", "2:240/1", 4096, 4096});

  Log log1;
  log1.text = yesterday.text;
  Inbound(log1, {"14:05:10", "14400", "Zeta Box", "2:240/100@fidonet", 1536, 20480});
  Outbound(log1, {"09:30:00", "28800", "Hub Nord", "2:240/0", 73444, 5000000});
  // The line dropped while a file went out: that file does not count.
  log1.Answered("08:15:00", "9600")
      .Who("08:15:02", "Wackel BBS", "2:240/5333")
      .Received("08:15:20", "0000FFFE.TU1", 1280)
      .Sent("08:16:00", "MAILPKT.PKT", 99999)
      .Line("08:16:01", "Session: Carrier lost")
      .MailEnd("08:16:01")
      .InboundSummary("08:16:02", "Wackel BBS");
  // Wrong password, but mail went out: listed.
  log1.Answered("11:00:00", "2400")
      .Who("11:00:03", "Neugier Point", "2:240/5399.1")
      .Sent("11:00:04", "MAILPKT.PKT", 800)
      .Line("11:00:05", "Password security violation")
      .InboundSummary("11:00:05", "Neugier Point");
  // Wrong password and only received bytes: left out.
  log1.Answered("12:00:00", "14400")
      .Who("12:00:03", "Falsch BBS", "2:240/5398")
      .Received("12:00:04", "0000FFFE.TU1", 5000)
      .Line("12:00:05", "Password security violation")
      .InboundSummary("12:00:05", "Falsch BBS");
  // The operator aborted a running transfer: its bytes come off.
  log1.Dialled("10:10:00", "2:246/0", "10:10:30", "14400")
      .Who("10:10:33", "Sued Hub", "2:246/0")
      .Received("10:11:00", "0002FFFE.PKT", 40960)
      .Received("10:11:40", "NODEDIFF.A50", 150000)
      .Line("10:11:41", "*Batch Aborted by operator")
      .MailEnd("10:11:42")
      .OutboundSummary("10:11:42", "2:246/0");
  // Still running when log 1 ends.
  log1.Answered("23:50:00", "19200")
      .Who("23:50:02", "Spaet BBS", "2:240/7")
      .Sent("23:50:30", "MAILPKT.PKT", 1023)
      .Received("23:55:30", "0000FFFE.MO1", 1047040);
  WriteFile(s.dir / "logs/LINE1.LOG", log1.text);

  Log log3;
  log3.InboundSummary("23:59:58", "Spaet BBS");
  // Another day's session: its summary line must not list Spaet BBS again.
  log3.text += yesterday.text;
  Inbound(log3, {"06:00:00", "28800", "Frueh Box", "2:2426/3000", 5600, 12000});
  Outbound(log3, {"07:45:00", "33600", "Rhein Hub", "2:244/0", 2222, 3333});
  WriteFile(s.dir / "logs/LINE3.LOG", log3.text);

  s.inRows = {{"06:00", "Frueh Box", "2:2426/3000", "28k8", "5.5 Kb", "11.7 Kb"},
              {"08:15", "Wackel BBS", "2:240/5333", "9k6", "---", "1.3 Kb"},
              {"11:00", "Neugier Point", "2:240/5399.1", "2k4", "800  b", "---"},
              {"14:05", "Zeta Box", "2:240/100@fidonet", "14k4", "1.5 Kb", "20.0 Kb"},
              {"23:50", "Spaet BBS", "2:240/7", "19k2", "1023  b", "1022.5 Kb"}};
  s.outRows = {{"07:45", "Rhein Hub", "2:244/0", "33k6", "2.2 Kb", "3.3 Kb"},
               {"09:30", "Hub Nord", "2:240/0", "28k8", "71.7 Kb", "4.8 Mb"},
               {"10:10", "Sued Hub", "2:246/0", "14k4", "---", "40.0 Kb"}};
  s.screen.push_back(NoticeRow("Logfile 2 fehlt: ", LogPathShown(s.dir / "logs", "LINE2.LOG")));
}

// Seventeen inbound sessions in scrambled order make two pages; one name of
// 40 and one address of 18 characters; no outbound session; no OUTINFO and
// no BPS heading.
void SeventeenCalls(Installation& s) {
  s.cfg.outInfo = "";
  s.cfg.bps = "";
  s.WriteConfig();
  const std::string longName = "Ein sehr langer Mailbox-Name, 40 Zeichen";
  ASSERT_EQ(longName.size(), 40u);
  Log log;
  std::vector<Row> rows(17);
  for (int i = 0; i < 17; ++i) {
    const int minute = (i * 7) % 17;  // every minute 0..16 once, out of order
    char time[16];
    std::snprintf(time, sizeof time, "10:%02d:30", minute);
    Call c{time,
           "14400",
           "System " + std::to_string(minute),
           "2:240/" + std::to_string(minute),
           100 + minute,
           0};
    if (minute == 5) {
      c.name = longName;
      c.address = "2:2480/12345.67890";
    }
    Inbound(log, c);
    rows[static_cast<std::size_t>(minute)] = {
        std::string(time).substr(0, 5),       c.name, c.address, "14k4",
        std::to_string(100 + minute) + "  b", "---"};
  }
  WriteFile(s.dir / "logs/LINE1.LOG", log.text);
  s.inRows = rows;
}

// MIVOK.CFG found through MIVOKCFG from an empty working directory; the
// logs are named in lower case on disk while LOGFILENAME is upper case; one
// log with CR LF, one with LF only; a BBS name that fills the header.
void ConfigElsewhere(Installation& s) {
  MakeDir(s.dir / "cfg");
  MakeDir(s.dir / "work");
  s.cwd = s.dir / "work";
  s.env = {"MIVOKCFG=" + s.dir / "cfg"};
  s.cfg.logFileName = "NODE%_.LOG";
  s.cfg.lines = "2";
  s.cfg.bbsName = "Mailbox am Deich, Nordfriesland - Node 777";
  ASSERT_EQ(s.cfg.bbsName.size(), 42u);
  s.WriteConfig(s.dir / "cfg");

  Log crlf;
  Inbound(crlf, {"02:00:00", "2400", "Zweite Box", "2:240/2", 0, 1024});
  WriteFile(s.dir / "logs/node1.log", crlf.text);
  Log lf;
  lf.eol = "\n";
  Inbound(lf, {"01:00:00", "64000", "Erste Box", "2:240/1", 1048064, 1});
  Outbound(lf, {"03:00:00", "115200", "Hub", "2:240/0", 1073741824, 0});
  WriteFile(s.dir / "logs/node2.log", lf.text);

  s.inRows = {{"01:00", "Erste Box", "2:240/1", "64k", "1.0 Mb", "1  b"},
              {"02:00", "Zweite Box", "2:240/2", "2k4", "---", "1.0 Kb"}};
  s.outRows = {{"03:00", "Hub", "2:240/0", "115k2", "1.0 Gb", "---"}};
}

void RemoveBulletins(const Installation& s) {
  std::error_code ec;
  fs::remove(s.inFile, ec);
  fs::remove(s.outFile, ec);
}

TEST(RunE2E, BothProgramsWriteTheDaysBulletins) {
  const struct {
    const char* what;
    void (*build)(Installation&);
  } cases[] = {{"mixed day over three lines", MixedDay},
               {"seventeen inbound calls", SeventeenCalls},
               {"settings through MIVOKCFG, lower-case logs", ConfigElsewhere}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation s;
    c.build(s);
    if (::testing::Test::HasFatalFailure()) return;
    std::vector<std::string> written;
    for (const auto& bin : kBoth) {
      SCOPED_TRACE(bin);
      RemoveBulletins(s);
      ProcResult r = RunIn(bin, s.cwd, s.env);
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_EQ(AfterBanner(r.out), s.screen) << r.out;
      EXPECT_EQ(r.err, "");
      ASSERT_TRUE(FileExists(s.inFile) && FileExists(s.outFile));
      EXPECT_TRUE(SameBytes(s.ExpectedIn(), ReadFile(s.inFile)));
      EXPECT_TRUE(SameBytes(s.ExpectedOut(), ReadFile(s.outFile)));
      written.push_back(ReadFile(s.inFile) + ReadFile(s.outFile));
    }
    EXPECT_EQ(written[0], written[1]) << "mivok and mivok2 differ";
  }
}

TEST(RunE2E, SessionsBeyondSixHundredAreDroppedAndReported) {
  // 603 calls, the latest first: the last three appended (the earliest
  // ones) find the table full.
  Installation s;
  s.WriteConfig();
  Log log;
  for (int k = 602; k >= 0; --k) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:00", k / 60, k % 60);
    Inbound(log, {time, "14400", "Anrufer " + std::to_string(k), "2:240/" + std::to_string(k),
                  k + 1, 0});
    if (k >= 3) {
      s.inRows.push_back({std::string(time).substr(0, 5), "Anrufer " + std::to_string(k),
                          "2:240/" + std::to_string(k), "14k4", std::to_string(k + 1) + "  b",
                          "---"});
    }
  }
  std::reverse(s.inRows.begin(), s.inRows.end());
  WriteFile(s.dir / "logs/LINE1.LOG", log.text);
  ASSERT_EQ(s.inRows.size(), 600u);

  for (const auto& bin : kBoth) {
    SCOPED_TRACE(bin);
    RemoveBulletins(s);
    ProcResult r = RunIn(bin, s.cwd);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    std::vector<std::string> rows = AfterBanner(r.out);
    ASSERT_EQ(rows.size(), 2u) << r.out;
    EXPECT_EQ(rows[0], kDone);
    EXPECT_EQ(rows[1], NoticeRow("3 eingehende Sitzungen fehlen im Bulletin (max. 600)."));
    const std::string in = ReadFile(s.inFile);
    EXPECT_TRUE(SameBytes(s.ExpectedIn(), in));
    EXPECT_NE(in.find("(Seite 38/38)"), std::string::npos);
    EXPECT_TRUE(SameBytes(s.ExpectedOut(), ReadFile(s.outFile)));
  }
}

// One bulletin is a link to the full device; the other one is an ordinary
// file, which shows what the run leaves behind.
TEST(RunE2E, FullDiskEndsWithWriteError101) {
  if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  const struct {
    const char* what;
    bool inboundFull;
  } cases[] = {{"inbound bulletin on a full disk", true},
               {"outbound bulletin on a full disk", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& bin : kBoth) {
      SCOPED_TRACE(bin);
      Installation s;
      s.WriteConfig();
      Log log;
      Inbound(log, {"01:00:00", "14400", "Erste Box", "2:240/1", 1536, 20480});
      Outbound(log, {"02:00:00", "28800", "Hub", "2:240/0", 2048, 0});
      WriteFile(s.dir / "logs/LINE1.LOG", log.text);
      s.inRows = {{"01:00", "Erste Box", "2:240/1", "14k4", "1.5 Kb", "20.0 Kb"}};
      fs::create_symlink("/dev/full", c.inboundFull ? s.inFile : s.outFile);

      ProcResult r = RunIn(bin, s.cwd);
      EXPECT_EQ(r.exitCode, 101) << r.out << r.err;
      std::vector<std::string> rows = AfterBanner(r.out);
      ASSERT_GE(rows.size(), 1u) << r.out;
      EXPECT_EQ(rows[0], "  Sortiere DatenArrays...") << r.out;
      if (bin == MivokBin()) {
        // The line under the progress row (a long file name wraps it).
        const std::string report = RowsFrom(rows, 1);
        EXPECT_EQ(report.rfind("  Laufzeitfehler 101", 0), 0u) << report;
        EXPECT_NE(report.find("Schreibfehler auf Diskette/Platte"), std::string::npos);
        EXPECT_EQ(r.err, "");
      } else {
        EXPECT_EQ(rows.size(), 1u) << r.out;
        EXPECT_TRUE(NamesRunTimeError(r.err, 101)) << r.err;
        EXPECT_NE(r.err.find("Schreibfehler auf Diskette/Platte"), std::string::npos) << r.err;
      }
      // Neither bulletin is put in place unless both are complete, and the
      // new file of the other one is gone: the directory holds the link only.
      std::vector<std::string> left;
      for (const auto& e : fs::directory_iterator(fs::path(s.inFile).parent_path()))
        left.push_back(e.path().filename().string());
      EXPECT_EQ(left, std::vector<std::string>{
                          fs::path(c.inboundFull ? s.inFile : s.outFile).filename().string()});
    }
  }
}

TEST(RunE2E, FullDeviceAsOutPath) {
  // The bulletin directory /dev with the inbound bulletin on its full device.
  if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  for (const auto& bin : kBoth) {
    SCOPED_TRACE(bin);
    Installation s;
    s.cfg.outPath = "/dev";
    s.cfg.inFName = "full";
    s.cfg.outFName = "null";
    s.WriteConfig();
    Log log;
    Inbound(log, {"01:00:00", "14400", "Erste Box", "2:240/1", 1536, 20480});
    WriteFile(s.dir / "logs/LINE1.LOG", log.text);
    ProcResult r = RunIn(bin, s.cwd);
    EXPECT_EQ(r.exitCode, 101) << r.out << r.err;
    const std::string report = bin == MivokBin() ? r.out : r.err;
    EXPECT_TRUE(NamesRunTimeError(report, 101)) << r.out << r.err;
    EXPECT_NE(report.find("Schreibfehler auf Diskette/Platte"), std::string::npos) << report;
    EXPECT_EQ(r.out.find(kDone), std::string::npos) << r.out;
  }
}

// A bulletin name that is taken by a directory cannot be created, and a
// read-only bulletin is not replaced: the run ends with "access denied"
// before anything is sorted, and what stood there stays as it was.
TEST(RunE2E, BulletinThatCannotBeCreatedEndsWithItsErrorNumber) {
  enum Blocked { kInDirectory, kOutDirectory, kInReadOnly };
  const struct {
    const char* what;
    Blocked blocked;
  } cases[] = {{"INFNAME names a directory", kInDirectory},
               {"OUTFNAME names a directory", kOutDirectory},
               {"INFNAME names a read-only (0444) bulletin", kInReadOnly}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& bin : kBoth) {
      SCOPED_TRACE(bin);
      Installation s;
      s.WriteConfig();
      Log log;
      Inbound(log, {"01:00:00", "14400", "Erste Box", "2:240/1", 1536, 20480});
      WriteFile(s.dir / "logs/LINE1.LOG", log.text);
      if (c.blocked == kInReadOnly) {
        WriteFile(s.inFile, "yesterday");
        ASSERT_EQ(::chmod(s.inFile.c_str(), 0444), 0);
        if (SkipWithoutPermissions(c.what)) continue;
      } else {
        MakeDir(c.blocked == kInDirectory ? s.inFile : s.outFile);
      }

      ProcResult r = RunIn(bin, s.cwd);
      EXPECT_EQ(r.exitCode, 5) << r.out << r.err;
      std::vector<std::string> rows = AfterBanner(r.out);
      ASSERT_GE(rows.size(), 1u) << r.out;
      EXPECT_EQ(rows[0], "  Verarbeite Logfiles...") << r.out;
      EXPECT_EQ(r.out.find("Sortiere"), std::string::npos) << r.out;
      const std::string report = bin == MivokBin() ? RowsFrom(rows, 1) : r.err;
      EXPECT_TRUE(NamesRunTimeError(report, 5)) << r.out << r.err;
      EXPECT_NE(report.find("Zugriff auf Datei verweigert"), std::string::npos) << report;
      // Nothing is left of the bulletin that could be begun.
      switch (c.blocked) {
        case kInDirectory:
          EXPECT_TRUE(fs::is_empty(s.inFile));
          EXPECT_FALSE(FileExists(s.outFile));
          break;
        case kOutDirectory:
          EXPECT_FALSE(FileExists(s.inFile));
          EXPECT_TRUE(fs::is_empty(s.outFile));
          break;
        case kInReadOnly: {
          EXPECT_EQ(ReadFile(s.inFile), "yesterday");
          struct stat st {};
          ASSERT_EQ(::stat(s.inFile.c_str(), &st), 0);
          EXPECT_EQ(st.st_mode & 07777, 0444u);
          EXPECT_EQ(Entries(s.dir / "out"), std::vector<std::string>{"IN.BBS"});
          break;
        }
      }
    }
  }
}

TEST(RunE2E, ReadOnlyBulletinDirectoryEndsWithAccessDenied) {
  Installation s;
  s.WriteConfig();
  WriteFile(s.dir / "logs/LINE1.LOG", "");
  ::chmod((s.dir / "out").c_str(), 0555);
  if (SkipWithoutPermissions("0555 bulletin directory")) return;
  for (const auto& bin : kBoth) {
    SCOPED_TRACE(bin);
    ProcResult r = RunIn(bin, s.cwd);
    EXPECT_EQ(r.exitCode, 5) << r.out << r.err;
    EXPECT_TRUE(NamesRunTimeError(bin == MivokBin() ? r.out : r.err, 5)) << r.out << r.err;
    EXPECT_EQ(r.out.find("Sortiere"), std::string::npos) << r.out;
    EXPECT_FALSE(FileExists(s.inFile));
    EXPECT_FALSE(FileExists(s.outFile));
  }
}

// ----- The demo -----

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(RunE2E, DemoRunGivesTwoInboundPagesAndOneOutboundPage) {
  TempDir dir;
  const std::string examples = std::string(MIVOK_SOURCE_DIR) + "/examples";
  const std::string cmd =
      "bash '" + examples + "/make-demo-logs.sh' '" + dir.path() + "/logs' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  fs::copy_file(examples + "/MIVOK.CFG", dir / "MIVOK.CFG");
  MakeDir(dir / "bulletins");

  ProcResult r = RunIn(MivokBin(), dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(AfterBanner(r.out), std::vector<std::string>{kDone});

  const std::string rowStart = "\r\n \xB3" + AvtColour(0x83);
  const std::string pageEnd = "\x01\x0C\r\n";
  const std::string in = ReadFile(dir / "bulletins/MAILIN.AVT");
  EXPECT_EQ(Count(in, rowStart), 20);
  EXPECT_EQ(Count(in, pageEnd), 2);
  EXPECT_EQ(Count(in, "(Seite 1/2)"), 1);
  EXPECT_EQ(Count(in, "(Seite 2/2)"), 1);
  EXPECT_EQ(in.size() - in.rfind(pageEnd), pageEnd.size());
  const std::string out = ReadFile(dir / "bulletins/MAILOUT.AVT");
  EXPECT_EQ(Count(out, rowStart), 5);
  EXPECT_EQ(Count(out, pageEnd), 1);
  EXPECT_EQ(Count(out, "(Seite 1/1)"), 1);
}

// ----- Notices -----

TEST(RunE2E, LogsThatCouldNotBeOpenedAreNamedAfterTheClosingLine) {
  Installation s;
  s.cfg.lines = "3";
  s.WriteConfig();
  Log log;
  Inbound(log, {"10:00:00", "14400", "Zeta Box", "2:240/100", 1536, 0});
  WriteFile(s.dir / "logs/LINE1.LOG", log.text);
  MakeDir(s.dir / "logs/LINE3.LOG");  // a directory where the log should be
  s.inRows = {{"10:00", "Zeta Box", "2:240/100", "14k4", "1.5 Kb", "---"}};
  const std::vector<std::string> screen = {
      kDone, NoticeRow("Logfile 2 fehlt: ", LogPathShown(s.dir / "logs", "LINE2.LOG")),
      NoticeRow("Logfile 3 nicht lesbar: ", LogPathShown(s.dir / "logs", "LINE3.LOG"))};
  for (const auto& bin : kBoth) {
    SCOPED_TRACE(bin);
    RemoveBulletins(s);
    ProcResult r = RunIn(bin, s.cwd);
    // The bulletins were written as the settings asked: the run ended well.
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(AfterBanner(r.out), screen) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(SameBytes(s.ExpectedIn(), ReadFile(s.inFile)));
    EXPECT_TRUE(SameBytes(s.ExpectedOut(), ReadFile(s.outFile)));
    // A quiet run has something to report: it shows the same screen.
    ProcResult quiet = RunIn(bin, s.cwd, {}, {"-q"});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.out, r.out);
  }
}

// No log read: the bulletins of the last good run stay, byte for byte, and
// the run ends with 96 after saying why.  A log whose path is longer than 79
// characters: mivok2 reads it, mivok takes only the first 79 characters of a
// log's path and says why it read nothing.
TEST(RunE2E, NoLogReadLeavesTheBulletinsAndSaysWhy) {
  Installation s;
  std::string deep = s.dir / "logs";
  while (deep.size() < 90) deep += "/verzeichnis";
  MakeDir(deep);
  s.cfg.logFilePath = deep;
  s.WriteConfig();
  Log log;
  Inbound(log, {"10:00:00", "14400", "Zeta Box", "2:240/100", 1536, 0});
  WriteFile(deep + "/LINE1.LOG", log.text);
  const std::string kept = "  Keine Bulletins geschrieben!";
  const std::string none =
      AsciiShown(NoticeRow("Kein Logfile konnte gelesen werden (MIVOK.CFG pr\x81"
                           "fen)."));
  const std::string stay = NoticeRow("Die Bulletins bleiben, wie sie waren.");
  const std::string oldIn = "yesterday's inbound bulletin\r\n";
  const std::string oldOut = "yesterday's outbound bulletin\r\n";
  auto oldBulletins = [&] {
    WriteFile(s.inFile, oldIn);
    WriteFile(s.outFile, oldOut);
  };

  oldBulletins();
  ProcResult r = RunIn(MivokBin(), s.cwd, {}, {"-q"});
  EXPECT_EQ(r.exitCode, 96) << r.out << r.err;
  const std::vector<std::string> screen = {
      kept,
      AsciiShown(
          NoticeRow("Logfile 1 Pfad l\x84nger als 79 Zeichen: ", LogPathShown(deep, "LINE1.LOG"))),
      none, stay};
  EXPECT_EQ(AfterBanner(r.out), screen) << r.out;
  EXPECT_EQ(ReadFile(s.inFile), oldIn);
  EXPECT_EQ(ReadFile(s.outFile), oldOut);

  r = RunIn(Mivok2Bin(), s.cwd);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(AfterBanner(r.out), std::vector<std::string>{kDone}) << r.out;
  s.inRows = {{"10:00", "Zeta Box", "2:240/100", "14k4", "1.5 Kb", "---"}};
  EXPECT_TRUE(SameBytes(s.ExpectedIn(), ReadFile(s.inFile)));

  // No LOGFILENAME at all: nothing to name, but nothing was read either.
  s.cfg.logFileName = "";
  s.WriteConfig();
  for (const auto& bin : kBoth) {
    oldBulletins();
    r = RunIn(bin, s.cwd);
    EXPECT_EQ(r.exitCode, 96) << r.out << r.err;
    EXPECT_EQ(AfterBanner(r.out), (std::vector<std::string>{kept, none, stay})) << r.out;
    EXPECT_EQ(ReadFile(s.inFile), oldIn);
    EXPECT_EQ(ReadFile(s.outFile), oldOut);
  }
}

// Every log there but none readable (a log directory without the right to
// enter it): the same.  With no bulletins yet, none are made.
TEST(NoLogE2E, UnreadableLogDirectoryLeavesTheBulletins) {
  if (SkipWithoutPermissions("a log directory without permissions")) return;
  Installation s;
  s.cfg.lines = "2";
  s.WriteConfig();
  WriteFile(s.dir / "logs/LINE1.LOG", "");
  WriteFile(s.dir / "logs/LINE2.LOG", "");
  ASSERT_EQ(chmod((s.dir / "logs").c_str(), 0), 0);
  for (const auto& bin : kBoth) {
    SCOPED_TRACE(bin);
    ProcResult r = RunIn(bin, s.cwd);
    EXPECT_EQ(r.exitCode, 96) << r.out << r.err;
    std::vector<std::string> rows = AfterBanner(r.out);
    ASSERT_EQ(rows.size(), 5u) << r.out;
    EXPECT_EQ(rows[0], "  Keine Bulletins geschrieben!");
    EXPECT_EQ(rows[1].rfind("  Hinweis: Logfile 1 ", 0), 0u) << rows[1];
    EXPECT_EQ(rows[2].rfind("  Hinweis: Logfile 2 ", 0), 0u) << rows[2];
    EXPECT_FALSE(FileExists(s.inFile));
    EXPECT_FALSE(FileExists(s.outFile));
  }
  chmod((s.dir / "logs").c_str(), 0755);
}

// ----- Another day's report, quiet runs -----

// The stamp of the day `back` days before today, from the local calendar.
std::string StampDaysBack(int back) {
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  tm.tm_mday -= back;
  tm.tm_hour = 12;  // clear of any change of clocks
  tm.tm_isdst = -1;
  std::time_t then = std::mktime(&tm);
  localtime_r(&then, &tm);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d %s", tm.tm_mday, months[tm.tm_mon]);
  return buf;
}

// One log holding two days, the 5th and 6th of March, their lines mixed as
// a log that runs past midnight has them; each day's rows.
void TwoDays(Installation& s, const std::string& first, const std::string& second,
             std::vector<Row>* firstIn, std::vector<Row>* firstOut, std::vector<Row>* secondIn) {
  s.WriteConfig();
  Log a, b, a2;
  a.day = a2.day = first;
  b.day = second;
  Inbound(a, {"22:10:00", "14400", "Abend BBS", "2:240/10", 2048, 1024});
  Outbound(a, {"23:30:00", "28800", "Hub Nord", "2:240/0", 512, 4096});
  Inbound(b, {"00:20:00", "9600", "Nacht Box", "2:240/20", 100, 0});
  // A line of the first day after the second began: the front-end's clock.
  Inbound(a2, {"21:00:00", "2400", "Spaet Point", "2:240/10.1", 0, 300});
  WriteFile(s.dir / "logs/LINE1.LOG", a.text + b.text + a2.text);
  *firstIn = {{"21:00", "Spaet Point", "2:240/10.1", "2k4", "---", "300  b"},
              {"22:10", "Abend BBS", "2:240/10", "14k4", "2.0 Kb", "1.0 Kb"}};
  *firstOut = {{"23:30", "Hub Nord", "2:240/0", "28k8", "512  b", "4.0 Kb"}};
  *secondIn = {{"00:20", "Nacht Box", "2:240/20", "9k6", "100  b", "---"}};
}

TEST(RunE2E, DateOptionReportsThatDayOnly) {
  Installation s;
  std::vector<Row> fifthIn, fifthOut, sixthIn;
  TwoDays(s, "05 Mar", "06 Mar", &fifthIn, &fifthOut, &sixthIn);
  const struct {
    std::vector<std::string> args;
    std::vector<Row> in, out;
  } cases[] = {{{"--date", "2026-03-05"}, fifthIn, fifthOut},
               {{"--date=2025-03-06"}, sixthIn, {}},
               {{"-q", "--date", "2024-03-07"}, {}, {}}};
  for (const auto& bin : kBoth) {
    for (const auto& c : cases) {
      SCOPED_TRACE(bin + " " + c.args.back());
      RemoveBulletins(s);
      ProcResult r = RunIn(bin, s.cwd, {}, c.args);
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      s.inRows = c.in;
      s.outRows = c.out;
      EXPECT_TRUE(SameBytes(s.ExpectedIn(), ReadFile(s.inFile)));
      EXPECT_TRUE(SameBytes(s.ExpectedOut(), ReadFile(s.outFile)));
    }
  }
}

TEST(RunE2E, YesterdayReportsTheDayBeforeToday) {
  Installation s;
  std::vector<Row> yesterdayIn, yesterdayOut, todayIn;
  TwoDays(s, StampDaysBack(1), TodayStamp(), &yesterdayIn, &yesterdayOut, &todayIn);
  for (const auto& bin : kBoth) {
    SCOPED_TRACE(bin);
    RemoveBulletins(s);
    ProcResult r = RunIn(bin, s.cwd, {}, {"--yesterday"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(AfterBanner(r.out), std::vector<std::string>{kDone}) << r.out;
    s.inRows = yesterdayIn;
    s.outRows = yesterdayOut;
    EXPECT_TRUE(SameBytes(s.ExpectedIn(), ReadFile(s.inFile)));
    EXPECT_TRUE(SameBytes(s.ExpectedOut(), ReadFile(s.outFile)));

    // Without the option the same logs give today's report.
    RemoveBulletins(s);
    r = RunIn(bin, s.cwd);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    s.inRows = todayIn;
    s.outRows = {};
    EXPECT_TRUE(SameBytes(s.ExpectedIn(), ReadFile(s.inFile)));
    EXPECT_TRUE(SameBytes(s.ExpectedOut(), ReadFile(s.outFile)));
  }
}

TEST(RunE2E, QuietRunIsSilentWhenAllIsWellAndTellsAllWhenNot) {
  for (const auto& bin : kBoth) {
    SCOPED_TRACE(bin);
    Installation s;
    s.WriteConfig();
    Log log;
    Inbound(log, {"10:00:00", "14400", "Zeta Box", "2:240/100", 1536, 0});
    WriteFile(s.dir / "logs/LINE1.LOG", log.text);
    s.inRows = {{"10:00", "Zeta Box", "2:240/100", "14k4", "1.5 Kb", "---"}};

    for (const char* option : {"-q", "--quiet"}) {
      RemoveBulletins(s);
      ProcResult r = RunIn(bin, s.cwd, {}, {option});
      EXPECT_EQ(r.exitCode, 0);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(SameBytes(s.ExpectedIn(), ReadFile(s.inFile)));
      EXPECT_TRUE(SameBytes(s.ExpectedOut(), ReadFile(s.outFile)));
    }

    // A fault shows the whole screen, banner first, as without -q.
    s.cfg.lines = "0";
    s.WriteConfig();
    ProcResult quiet = RunIn(bin, s.cwd, {}, {"-q"});
    ProcResult loud = RunIn(bin, s.cwd);
    EXPECT_EQ(quiet.exitCode, 99);
    EXPECT_EQ(quiet.out, loud.out);
    EXPECT_NE(quiet.out.find(" Fehler! (MIVOK.CFG, Lines-Angabe)"), std::string::npos) << quiet.out;
  }
}

// ----- The settings file, the bulletin directory and a check, named on the command line -----

// Every file under a directory with its bytes, to see that nothing changed.
std::vector<std::pair<std::string, std::string>> Snapshot(const std::string& root) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    files.emplace_back(fs::relative(e.path(), root).string(),
                       e.is_regular_file() ? ReadFile(e.path().string()) : "<dir>");
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(OptionsE2E, ConfigNamesTheFileOrItsDirectory) {
  Installation s;
  MakeDir(s.dir / "etc");
  MakeDir(s.dir / "work");
  s.cwd = s.dir / "work";
  WriteFile(s.dir / "etc/bbs.cfg", s.cfg.Text());
  s.WriteConfig(s.dir / "etc");
  Log log;
  Inbound(log, {"10:00:00", "14400", "Zeta Box", "2:240/100", 1536, 0});
  WriteFile(s.dir / "logs/LINE1.LOG", log.text);
  s.inRows = {{"10:00", "Zeta Box", "2:240/100", "14k4", "1.5 Kb", "---"}};
  for (const auto& bin : kBoth) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-c", s.dir / "etc/bbs.cfg"},
          std::vector<std::string>{"--config=" + s.dir / "etc"},
          std::vector<std::string>{"-qc", "../etc/"}}) {
      SCOPED_TRACE(bin + " " + args.back());
      RemoveBulletins(s);
      ProcResult r = RunIn(bin, s.cwd, {"MIVOKCFG=" + s.dir / "nowhere"}, args);
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_TRUE(SameBytes(s.ExpectedIn(), ReadFile(s.inFile)));
      EXPECT_TRUE(SameBytes(s.ExpectedOut(), ReadFile(s.outFile)));
    }
    // A file that is not there is named as given; the directory's file in full.
    ProcResult r = RunIn(bin, s.cwd, {}, {"-c", "missing.cfg"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(AfterBanner(r.out),
              std::vector<std::string>{"  Fehler 2 :  Datei nicht gefunden (missing.cfg)"})
        << r.out;
    r = RunIn(bin, s.cwd, {}, {"-c", "../logs/"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(AfterBanner(r.out),
              std::vector<std::string>{"  Fehler 2 :  Datei nicht gefunden (../logs/MIVOK.CFG)"})
        << r.out;
    // The messages of a file given name it.
    Config bad = s.cfg;
    bad.lines = "0";
    WriteFile(s.dir / "etc/bad.cfg", bad.Text());
    r = RunIn(bin, s.cwd, {}, {"-c", "../etc/bad.cfg"});
    EXPECT_EQ(r.exitCode, 99);
    EXPECT_EQ(AfterBanner(r.out),
              (std::vector<std::string>{"  Lade CFG Einstellungen...", "",
                                        " Fehler! (../etc/bad.cfg, Lines-Angabe)"}))
        << r.out;
    // A bulletin onto the settings file given, and no log read: both
    // messages name that file as given.
    Config self = s.cfg;
    self.outPath = s.dir / "etc";
    self.inFName = "self.cfg";
    WriteFile(s.dir / "etc/self.cfg", self.Text());
    r = RunIn(bin, s.cwd, {}, {"-c", "../etc/self.cfg"});
    EXPECT_EQ(r.exitCode, 98);
    std::vector<std::string> rows = AfterBanner(r.out);
    // The row is cut at 79 columns.
    const std::string same =
        "  Fehler in ../etc/self.cfg (InfName): Ausgabedatei ist zugleich ../etc/self.cfg";
    EXPECT_NE(std::find(rows.begin(), rows.end(), same.substr(0, 79)), rows.end()) << r.out;
    MakeDir(s.dir / "nologs");
    Config noLog = s.cfg;
    noLog.logFilePath = s.dir / "nologs";
    WriteFile(s.dir / "etc/nolog.cfg", noLog.Text());
    r = RunIn(bin, s.cwd, {}, {"-c", "../etc/nolog.cfg"});
    EXPECT_EQ(r.exitCode, 96);
    rows = AfterBanner(r.out);
    EXPECT_NE(std::find(rows.begin(), rows.end(),
                        AsciiShown(NoticeRow("Kein Logfile konnte gelesen werden (../etc/nolog.cfg "
                                             "pr\x81"
                                             "fen)."))),
              rows.end())
        << r.out;
  }
}

// An old day made into a directory of its own: the live bulletins stay.
TEST(OptionsE2E, OutputDirWithDateLeavesTheLiveBulletins) {
  Installation s;
  std::vector<Row> fifthIn, fifthOut, sixthIn;
  TwoDays(s, "05 Mar", "06 Mar", &fifthIn, &fifthOut, &sixthIn);
  MakeDir(s.dir / "old");
  for (const auto& bin : kBoth) {
    SCOPED_TRACE(bin);
    WriteFile(s.inFile, "live in");
    WriteFile(s.outFile, "live out");
    ProcResult r =
        RunIn(bin, s.cwd, {}, {"--date", "2026-03-05", "--output-dir", s.dir / "old", "--"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(AfterBanner(r.out), std::vector<std::string>{kDone}) << r.out;
    s.inRows = fifthIn;
    s.outRows = fifthOut;
    EXPECT_TRUE(SameBytes(s.ExpectedIn(), ReadFile(s.dir / "old/IN.BBS")));
    EXPECT_TRUE(SameBytes(s.ExpectedOut(), ReadFile(s.dir / "old/OUT.BBS")));
    EXPECT_EQ(ReadFile(s.inFile), "live in");
    EXPECT_EQ(ReadFile(s.outFile), "live out");
    // A directory that is not there stops the run as OUTPATH would.
    r = RunIn(bin, s.cwd, {}, {"--output-dir", s.dir / "nowhere"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(
        AfterBanner(r.out),
        (std::vector<std::string>{"  Fehler bei Verzeichnis-Angabe in MIVOK.CFG (--output-dir)...",
                                  "  > " + (s.dir / "nowhere").substr(0, 74)}))
        << r.out;
  }
}

// --check: the settings in effect, the logs, the notices; nothing written.
TEST(OptionsE2E, CheckShowsTheSettingsAndWritesNothing) {
  Installation s;
  s.cfg.lines = "2";
  s.WriteConfig();
  WriteFile(s.dir / "logs/LINE1.LOG", "");
  WriteFile(s.dir / "logs/LINE2.LOG", "");
  const std::string cfg = s.dir / "MIVOK.CFG";
  // Each setting the file gives a value, as "[SECTION] KEY" from column 5
  // and its value from column 33.
  const std::vector<std::vector<std::string>> table = {
      {"INIT", "LOGFILENAME", "LINE%_.LOG"},
      {"INIT", "LOGFILEPATH", s.dir / "logs"},
      {"INFO", "BBSNAME", "Die Alte Muehle"},
      {"INIT", "OUTPATH", s.dir / "out"},
      {"INIT", "LINES", "2"},
      {"INIT", "INFNAME", "IN.BBS"},
      {"INIT", "OUTFNAME", "OUT.BBS"},
      {"ERROR", "PASSWORD", "YES"},
      {"ERROR", "MAINSESSION", "YES"},
      {"ERROR", "SOMEBYTES", "YES"},
      {"DESCRIPTIONS", "OUTINFO", "Ausgehende Mail-Sitzungen"},
      {"DESCRIPTIONS", "ININFO", "Eingehende Mail-Sitzungen"},
      {"DESCRIPTIONS", "START", "Start"},
      {"DESCRIPTIONS", "SYSTEM", "System"},
      {"DESCRIPTIONS", "NUMBER", "Adresse"},
      {"DESCRIPTIONS", "BPS", "Bps"},
      {"DESCRIPTIONS", "SENT", "Gesendet"},
      {"DESCRIPTIONS", "RECV", "Empfang"},
  };
  std::vector<std::string> settings;
  for (const auto& t : table) {
    std::string row = "    [" + t[0] + "] " + t[1];
    row.resize(32, ' ');
    settings.push_back((row + t[2]).substr(0, 79));
  }
  auto expected = [&](const std::vector<std::string>& tail) {
    std::vector<std::string> rows = {"  Einstellungen aus " + cfg + ":"};
    rows.insert(rows.end(), settings.begin(), settings.end());
    rows.insert(rows.end(), tail.begin(), tail.end());
    return rows;
  };
  for (const auto& bin : kBoth) {
    SCOPED_TRACE(bin);
    auto before = Snapshot(s.dir.path());
    ProcResult r = RunIn(bin, s.cwd, {}, {"--check"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(AfterBanner(r.out), expected({"  Logfiles lesbar: 2 von 2",
                                            AsciiShown("  Pr\x81"
                                                       "fung ohne Befund: ein Lauf schriebe die "
                                                       "Bulletins.")}))
        << r.out;
    EXPECT_EQ(Snapshot(s.dir.path()), before);
  }

  // A log missing and a line not understood: exit 1, the notices of a run.
  WriteFile(cfg, s.cfg.Text() + "[INFO]\r\nSYSOPNAME Egon\r\n");
  fs::remove(s.dir / "logs/LINE2.LOG");
  for (const auto& bin : kBoth) {
    SCOPED_TRACE(bin);
    auto before = Snapshot(s.dir.path());
    ProcResult r = RunIn(bin, s.cwd, {}, {"--check", "-q"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    std::vector<std::string> rows = AfterBanner(r.out);
    ASSERT_EQ(rows.size(), settings.size() + 5) << r.out;
    EXPECT_EQ(rows[settings.size() + 1], "  Logfiles lesbar: 1 von 2");
    EXPECT_EQ(rows[settings.size() + 2].rfind("  Hinweis: ", 0), 0u);
    EXPECT_NE(rows[settings.size() + 2].find(":25: SYSOPNAME unbekannt"), std::string::npos)
        << rows[settings.size() + 2];
    EXPECT_EQ(rows[settings.size() + 3],
              NoticeRow("Logfile 2 fehlt: ", LogPathShown(s.dir / "logs", "LINE2.LOG")));
    EXPECT_EQ(rows.back(), AsciiShown("  Pr\x81"
                                      "fung mit Hinweisen (siehe oben)."));
    EXPECT_EQ(Snapshot(s.dir.path()), before);
  }

  // No log at all: the exit code of a run that read none.
  fs::remove(s.dir / "logs/LINE1.LOG");
  for (const auto& bin : kBoth) {
    ProcResult r = RunIn(bin, s.cwd, {}, {"--check"});
    EXPECT_EQ(r.exitCode, 96) << bin << r.out;
    EXPECT_FALSE(FileExists(s.inFile));
  }
}

}  // namespace
}  // namespace mivok_e2e
