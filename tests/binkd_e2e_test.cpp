// binkd's logs as a sysop meets them: a real MIVOK.CFG whose [LOGS] names a
// rotated binkd log beside a front-end line's log, both programs run for a
// given day, and then the exit code, the screen's notices and every byte of
// both bulletins; the kind of each log stated in MIVOK.CFG or found from its
// lines; the other forms of the bulletins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bulletin/bulletin.h"
#include "harness.h"
#include "support/bulletin_bytes.h"

namespace mivok_e2e {
namespace {

using mivok::test::CutToColumns;
using mivok::test::SameBytes;
using Row = mivok::test::ShownRow;

// The first test below runs both programs against the same expectations; the others run only
// MivokBin().
const std::vector<std::string> kBoth = {MivokBin(), Mivok2Bin()};
// A fixed day keeps the expected rows independent of the date of the test run. The log lines carry
// only day and month, so "05 Mar" in B and F has to match this value.
const std::vector<std::string> kReportDay = {"--date", "2026-03-05"};

// One binkd line of the report day (or of `date`).
std::string B(const std::string& time, int id, const std::string& text,
              const std::string& date = "05 Mar", const std::string& mark = "+") {
  // The id in brackets ties the lines of one session together, because sessions overlap in the
  // log. B("06:10:00", 4711, "SYS X", "05 Mar", "-") gives "- 05 Mar 06:10:00 [4711] SYS X" and a
  // bare line feed, where the front-end's lines end in CR LF.
  return mark + " " + date + " " + time + " [" + std::to_string(id) + "] " + text + "\n";
}

// One front-end line.
std::string F(const std::string& time, const std::string& text) {
  // The tag MAIL fills columns 19 to 22, so the message starts in column 24.
  return "+ 05 Mar " + time + " MAIL " + text + "\r\n";
}

// The BBS: a front-end log (LINE1.LOG) and binkd's log rotated during the
// day (binkd.log.1, then binkd.log).  `logs` is MIVOK.CFG's [LOGS] section.
struct Bbs {
  // Holds the whole system: MIVOK.CFG at the top, the logs in logs/ and the bulletins in out/.
  // Tests run the programs in it and read the results back from it.
  TempDir dir;
  std::string inRowsTitle = "Eingehend", outRowsTitle = "Ausgehend";

  // Lays everything out on disk, so a test has only to run a program in dir.path(). The sessions
  // written here are the source of the rows and notices in the constants below; a change to one
  // needs a change to the other.
  explicit Bbs(const std::string& logs) {
    MakeDir(dir / "logs");
    MakeDir(dir / "out");
    WriteFile(dir / "MIVOK.CFG",
              "[INIT]\r\nLOGFILENAME LINE%_.LOG\r\nLOGFILEPATH " + (dir / "logs") + "\r\nOUTPATH " +
                  (dir / "out") +
                  "\r\nLINES 1\r\nINFNAME IN.BBS\r\nOUTFNAME OUT.BBS\r\n"
                  "[INFO]\r\nBBSNAME Deichnetz\r\n"
                  "[ERROR]\r\nPASSWORD YES\r\nMAINSESSION YES\r\nSOMEBYTES YES\r\n"
                  "[DESCRIPTIONS]\r\nININFO Eingehend\r\nOUTINFO Ausgehend\r\nSTART Zeit\r\n"
                  "SYSTEM System\r\nNUMBER Adresse\r\nBPS Bps\r\nSENT Gesendet\r\n"
                  "RECV Empfang\r\n" +
                  logs);
    // One complete incoming session with 2048 bytes sent and nothing received, which becomes the
    // row in kFrontEndIn.
    WriteFile(dir / "logs/LINE1.LOG", F("09:00:00", "Incoming call at 14400 bps") +
                                          F("09:00:01", "Name: Alte Leitung") +
                                          F("09:00:01", "Address: 2:240/9") +
                                          F("09:00:05", " SEND MAILPKT.PKT (2048 bytes)") +
                                          F("09:00:09", "End of mail session") +
                                          F("09:00:09", "Incoming session for Alte Leitung"));
    // The day's first hours, rotated away at 06:25 while 4711 still ran.
    WriteFile(dir / "logs/binkd.log.1",
              B("23:50:00", 99, "incoming session with late.example.org", "04 Mar") +
                  B("06:10:00", 4711, "incoming session with node.example.org [192.0.2.10]") +
                  B("06:10:00", 4711, "SYS Bits & <Bytes>", "05 Mar", "-") +
                  B("06:10:00", 4802, "call to 2:240/0@fidonet") +
                  B("06:10:01", 4711, "addr: 2:240/5303@fidonet") +
                  B("06:10:01", 4802, "outgoing session with hub.example.net [198.51.100.7]") +
                  B("06:10:01", 4802, "SYS Die Regionale Box", "05 Mar", "-") +
                  B("06:10:02", 4802, "addr: 2:240/0@fidonet") +
                  B("06:10:09", 4802, "done (to 2:240/0@fidonet, OK, S/R: 3/0 (73420/0 bytes))") +
                  // a password error: dropped under PASSWORD YES
                  B("06:20:00", 4900, "incoming session with 203.0.113.5") +
                  B("06:20:01", 4900, "addr: 2:241/7@fidonet") +
                  B("06:20:01", 4900, "`PWD': incorrect password", "05 Mar", "?") +
                  B("06:20:02", 4900, "done (from 2:241/7@fidonet, failed, S/R: 0/0 (0/0 bytes))"));
    // Session 4711 starts in binkd.log.1 and gets its "done" line only here, so its row appears
    // only if both files are read and joined by id. Call 5000 never connects and is counted in
    // kFailed, 5100 has no end and is counted in kUnended. Session 5200 belongs to 5 March by its
    // start although it ends on the 6th, and 5300 belongs to the 6th alone.
    WriteFile(
        dir / "logs/binkd.log",
        "\n" + B("06:25:00", 1, "BEGIN, binkd/1.1a-115/Linux -C /etc/binkd/binkd.conf") +
            B("06:25:01", 4711, "rcvd: 0000ffe1.th0 (2048, 2048.00 CPS, 2:240/5303)") +
            B("06:25:02", 4711, "done (from 2:240/5303@fidonet, OK, S/R: 1/1 (512/2048 bytes))") +
            B("07:00:00", 5000, "call to 2:240/1@fidonet") +
            B("07:00:05", 5000, "connection to 2:240/1@fidonet failed: Connection refused",
              "05 Mar", "?") +
            // killed: never ends
            B("08:00:00", 5100, "incoming session with 198.51.100.20") +
            B("08:00:01", 5100, "SYS Halbe Sache", "05 Mar", "-") +
            // begun before midnight, ended after it
            B("23:59:00", 5200, "outgoing session with nacht.example.org") +
            B("23:59:01", 5200, "SYS Nachtschicht", "05 Mar", "-") +
            B("00:00:30", 5200, "done (to 21:1/303@fsxnet, OK, S/R: 0/1 (0/1536 bytes))",
              "06 Mar") +
            B("00:05:00", 5300, "incoming session with next.example.org", "06 Mar") +
            B("00:05:09", 5300, "done (from 2:240/3, OK, S/R: 0/0 (0/0 bytes))", "06 Mar"));
  }

  // Gives the exact bytes a bulletin of this system must have. Callers pass the values in full and
  // CutToColumns fits them to the page: 2:240/5303@fidonet has 18 characters, but the address
  // column has 17 (39 to 55).
  std::string Expected(const std::string& title, const std::vector<Row>& rows) const {
    mivok::test::PageLayout layout;
    layout.bbs = "Deichnetz";
    layout.headings = CutToColumns(
        mivok::test::Headings{"Zeit", "System", "Adresse", "Bps", "Gesendet", "Empfang"});
    layout.title = title;
    std::vector<Row> shown;
    for (const Row& r : rows) shown.push_back(CutToColumns(r));
    return mivok::test::Bulletin(layout, shown);
  }
};

// The first row after the banner in each run checked here; notices follow it.
const std::string kDone = "  Verarbeitung abgeschlossen!";
// Counts session 5100. The number is part of the text, so a second session without an end in the
// logs would change this row.
const std::string kUnended = "  Hinweis: 1 Sitzung des Tages ohne Ende in den Logs, nicht gelistet";
// Counts call 5000, which was refused and therefore appears in no bulletin.
const std::string kFailed = "  Hinweis: 1 Anruf des Tages ohne Verbindung";

// Fields are start, system, address, speed, sent and received. 2048 bytes are 2.0 Kb, and "---"
// stands for no bytes.
const std::vector<Row> kFrontEndIn = {
    {"09:00", "Alte Leitung", "2:240/9", "14k4", "2.0 Kb", "---"}};
// Only session 4711 is left for the incoming side: 4900 is dropped for its password error, 5100
// has no end, and 99 and 5300 belong to other days. "S/R: 1/1 (512/2048 bytes)" gives 512 b sent
// and 2.0 Kb received.
const std::vector<Row> kBinkdIn = {
    {"06:10", "Bits & <Bytes>", "2:240/5303@fidonet", "IP", "512  b", "2.0 Kb"}};
// 73420 bytes divided by 1024 are 71.7 Kb, and 1536 are 1.5 Kb. Session 5200 has no "addr:" line,
// so its address can come only from its "done" line.
const std::vector<Row> kBinkdOut = {
    {"06:10", "Die Regionale Box", "2:240/0@fidonet", "IP", "71.7 Kb", "---"},
    {"23:59", "Nachtschicht", "21:1/303@fsxnet", "IP", "---", "1.5 Kb"}};

// The same logs are read under different [LOGS] sections. A log stated as the wrong kind adds
// neither rows nor notices, and the run still ends with 0; an unknown kind adds a notice and falls
// back to the lines themselves.
TEST(BinkdE2E, BinkdAndFrontEndLogsInOneRunKindStatedOrFound) {
  const struct {
    const char* what;
    std::string logs;
    bool frontEndRead, binkdRead;  // as the kind it is
    // The rows expected after kDone, in this order.
    std::vector<std::string> notices;
  } cases[] = {
      {"found from the lines",
       "[LOGS]\r\nLOG1 binkd.log.1\r\nLOG2 binkd.log\r\n",
       true,
       true,
       {kUnended, kFailed}},
      {"stated per log",
       "[LOGS]\r\nLOG1 binkd.log.1 BINKD\r\nLOG2 binkd.log binkd\r\n",
       true,
       true,
       {kUnended, kFailed}},
      {"stated for all, one log stated otherwise",
       "[LOGS]\r\nTYPE FRONTEND\r\nLOG1 binkd.log.1 BINKD\r\nLOG2 binkd.log BINKD\r\n",
       true,
       true,
       {kUnended, kFailed}},
      {"binkd's stated as the front-end's",
       "[LOGS]\r\nTYPE FRONTEND\r\nLOG1 binkd.log.1\r\nLOG2 binkd.log\r\n",
       true,
       false,
       {}},
      {"the front-end's stated as binkd's",
       "[LOGS]\r\nTYPE BINKD\r\nLOG1 binkd.log.1\r\nLOG2 binkd.log\r\n",
       false,
       true,
       {kUnended, kFailed}},
      {"a kind no one knows",
       "[LOGS]\r\nTYPE MAILER\r\nLOG1 binkd.log.1\r\nLOG2 binkd.log\r\n",
       true,
       true,
       {"  Hinweis: Logart unbekannt (MIVOK.CFG, Type MAILER), aus den Zeilen bestimmt", kUnended,
        kFailed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bbs bbs(c.logs);
    std::vector<Row> in, out;
    // The comma makes both assignments depend on the one condition.
    if (c.binkdRead) in = kBinkdIn, out = kBinkdOut;
    // Appended after binkd's row because rows stand in order of start: 06:10 comes before 09:00.
    if (c.frontEndRead) in.insert(in.end(), kFrontEndIn.begin(), kFrontEndIn.end());
    std::vector<std::string> screen = {kDone};
    screen.insert(screen.end(), c.notices.begin(), c.notices.end());
    for (const auto& bin : kBoth) {
      SCOPED_TRACE(bin);
      ProcResult r = RunIn(bin, bbs.dir.path(), {}, kReportDay);
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      // Compares the whole list, so an extra, missing or misplaced notice fails the test.
      EXPECT_EQ(AfterBanner(r.out), screen) << r.out;
      EXPECT_TRUE(SameBytes(bbs.Expected("Eingehend", in), ReadFile(bbs.dir / "out/IN.BBS")));
      EXPECT_TRUE(SameBytes(bbs.Expected("Ausgehend", out), ReadFile(bbs.dir / "out/OUT.BBS")));
    }
  }
}

// A missing log costs a notice, not the run: the other two logs are still read, as kUnended and
// kFailed show.
TEST(BinkdE2E, ALogNamedButMissingIsNamedByItsKey) {
  Bbs bbs("[LOGS]\r\nLOG1 binkd.log.1\r\nLOG3 binkd.log.0\r\nLOG2 binkd.log\r\n");
  ProcResult r = RunIn(MivokBin(), bbs.dir.path(), {}, kReportDay);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  // The path cut in its middle to keep the row within 79 columns.
  const std::string row = "  Hinweis: Logfile LOG3 fehlt: ";
  std::string path = bbs.dir / "logs/binkd.log.0";
  // The length of the temporary directory's path varies, so the cut is computed. The text before
  // the path takes 31 columns and leaves 48.
  const std::size_t room = 79 - row.size();
  if (path.size() > room) {
    // Three columns go to the dots. With room for 48, 22 characters stay at the front and 23 at
    // the end, together 48 again; the odd one goes to the end.
    const std::size_t head = (room - 3) / 2;
    path = path.substr(0, head) + "..." + path.substr(path.size() - (room - 3 - head));
  }
  EXPECT_EQ(AfterBanner(r.out), (std::vector<std::string>{kDone, row + path, kUnended, kFailed}))
      << r.out;
}

// Session 5200 ends on this day but began the day before, so the outgoing bulletin is empty. The
// unended session and the failed call belong to 5 March and bring no notice here.
TEST(BinkdE2E, TheDayAfterListsOnlyItsOwnSessions) {
  Bbs bbs("[LOGS]\r\nLOG1 binkd.log.1\r\nLOG2 binkd.log\r\n");
  ProcResult r = RunIn(MivokBin(), bbs.dir.path(), {}, {"--date", "2026-03-06"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(AfterBanner(r.out), std::vector<std::string>{kDone}) << r.out;
  // Session 5300 has no SYS line, hence the empty name, and its address comes from the "done"
  // line. It is listed although it moved no bytes either way.
  EXPECT_TRUE(SameBytes(bbs.Expected("Eingehend", {{"00:05", "", "2:240/3", "IP", "---", "---"}}),
                        ReadFile(bbs.dir / "out/IN.BBS")));
  EXPECT_TRUE(SameBytes(bbs.Expected("Ausgehend", {}), ReadFile(bbs.dir / "out/OUT.BBS")));
}

// The further forms are written beside the usual bulletin, whose bytes must stay as they are
// without them.
TEST(BinkdE2E, TheFormsShowBinkdsSessions) {
  Bbs bbs(
      "[LOGS]\r\nLOG1 binkd.log.1\r\nLOG2 binkd.log\r\n[FORMATS]\r\nANSI YES\r\nASCII YES\r\n"
      "HTML YES\r\n");
  ProcResult r = RunIn(MivokBin(), bbs.dir.path(), {}, kReportDay);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::vector<Row> in = kBinkdIn;
  in.insert(in.end(), kFrontEndIn.begin(), kFrontEndIn.end());
  EXPECT_TRUE(SameBytes(bbs.Expected("Eingehend", in), ReadFile(bbs.dir / "out/IN.BBS")));
  const std::string html = ReadFile(bbs.dir / "out/IN.HTM");
  // The remote's markup is text on the page; the address without its domain.
  EXPECT_NE(html.find("Bits &amp; &lt;Bytes&gt;"), std::string::npos) << html;
  EXPECT_EQ(html.find("<Bytes>"), std::string::npos);
  // The "<" opens the tag after the address, so the match fails if "@fidonet" follows the number.
  EXPECT_NE(html.find("2:240/5303<"), std::string::npos);
  const std::string plain = ReadFile(bbs.dir / "out/IN.ASC");
  EXPECT_NE(plain.find("Bits & <Bytes>"), std::string::npos);
  EXPECT_NE(plain.find("Alte Leitung"), std::string::npos);
  EXPECT_NE(ReadFile(bbs.dir / "out/OUT.HTM").find("Nachtschicht"), std::string::npos);
}

// The demo's binkd system, as examples/demo.sh lays it out.
TEST(BinkdE2E, TheDemosBinkdSystem) {
  TempDir dir;
  const std::string examples = std::string(MIVOK_SOURCE_DIR) + "/examples";
  // The script writes its logs into logs/ under the temporary directory; its output is discarded,
  // so only the exit status tells of a failure.
  const std::string cmd =
      "bash '" + examples + "/make-demo-binkd-logs.sh' '" + dir.path() + "/logs' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  WriteFile(dir / "MIVOK.CFG", ReadFile(examples + "/binkd/MIVOK.CFG"));
  MakeDir(dir / "bulletins");
  // No --date is passed here, so kReportDay plays no part.
  ProcResult r = RunIn(MivokBin(), dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // The demo's logs must also hold exactly one session without an end and one failed call, since
  // the notices are shared with the tests above.
  EXPECT_EQ(AfterBanner(r.out), (std::vector<std::string>{kDone, kUnended, kFailed}));

  mivok::test::PageLayout layout;
  layout.bbs = "Deichnetz (binkd)";
  layout.headings = CutToColumns(
      mivok::test::Headings{"Start", "System", "Adresse", "Bps", "Gesendet", "Empfang"});
  // Does the work of Bbs::Expected with the demo's own BBS name and headings. It holds `layout` by
  // reference and sets the title anew on each call.
  auto expected = [&](const std::string& title, const std::vector<Row>& rows) {
    layout.title = title;
    std::vector<Row> shown;
    // The cut matters for the amounts too: "1022.5 Kb" has 9 characters, while the last column has
    // 8 (71 to 78).
    for (const Row& row : rows) shown.push_back(CutToColumns(row));
    return mivok::test::Bulletin(layout, shown);
  };
  // The password error is left out; the failed session to Sued Hub is listed
  // for the bytes it received (SOMEBYTES YES); Elbufer BBS ran across the
  // rotation.
  EXPECT_TRUE(SameBytes(
      expected("Eingehende Mail-Sitzungen von heute",
               {{"00:05", "Moorland Box", "2:240/5303@fidonet", "IP", "512  b", "2.0 Kb"},
                {"06:24", "Elbufer BBS", "2:240/5310@fidonet", "IP", "---", "1.5 Mb"},
                {"09:12", "Kellerkiste", "2:241/1100@fidonet", "IP", "3.2 Kb", "17.6 Kb"},
                {"14:05", "Hafenkneipe BBS", "2:240/5302@fidonet", "IP", "47.1 Kb", "1022.5 Kb"}}),
      ReadFile(dir / "bulletins/MAILIN.AVT")));
  EXPECT_TRUE(
      SameBytes(expected("Ausgehende Mail-Sitzungen von heute",
                         {{"00:05", "Die Regionale Box", "2:240/0@fidonet", "IP", "71.7 Kb", "---"},
                          {"09:12", "Sued Hub", "2:246/0@fidonet", "IP", "1.2 Kb", "40.0 Kb"}}),
                ReadFile(dir / "bulletins/MAILOUT.AVT")));
  // Only the presence of the HTML form is checked here; its content is covered by
  // TheFormsShowBinkdsSessions.
  EXPECT_TRUE(FileExists(dir / "bulletins/MAILIN.HTM"));
}

}  // namespace
}  // namespace mivok_e2e
