// The report day on the bulletins as a sysop meets it: a real MIVOK.CFG
// whose BBSNAME, ININFO and OUTINFO hold %D, both programs run for a given
// day, and every byte of both bulletins, built from the page layout with the
// day put into the texts before they are cut to their room.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"
#include "support/bulletin_bytes.h"

namespace mivok_e2e {
namespace {

using mivok::test::Bulletin;
using mivok::test::CutToColumns;
using mivok::test::Headings;
using mivok::test::PageLayout;
using mivok::test::SameBytes;
using mivok::test::ShownRow;

const std::vector<std::string> kBoth = {MivokBin(), Mivok2Bin()};

// A BBS with one line whose log holds two inbound sessions of 5 March 2026,
// with the three texts that may name the day and a [FORMATS] section.
struct Bbs {
  TempDir dir;
  explicit Bbs(const std::string& bbsName, const std::string& inInfo, const std::string& outInfo,
               const std::string& formats = "") {
    MakeDir(dir / "logs");
    MakeDir(dir / "out");
    WriteFile(dir / "MIVOK.CFG",
              "[INIT]\r\nLOGFILENAME LINE%_.LOG\r\nLOGFILEPATH " + (dir / "logs") + "\r\nOUTPATH " +
                  (dir / "out") +
                  "\r\nLINES 1\r\nINFNAME IN.BBS\r\nOUTFNAME OUT.BBS\r\n"
                  "[INFO]\r\nBBSNAME " +
                  bbsName + "\r\n[DESCRIPTIONS]\r\nININFO " + inInfo + "\r\nOUTINFO " + outInfo +
                  "\r\nSTART Zeit\r\nSYSTEM System\r\nNUMBER Adresse\r\nBPS Bps\r\n"
                  "SENT Gesendet\r\nRECV Empfang\r\n" +
                  formats);
    auto line = [](const std::string& time, const std::string& text) {
      return "+ 05 Mar " + time + " MAIL " + text + "\r\n";
    };
    WriteFile(dir / "logs/LINE1.LOG",
              line("09:00:00", "Incoming call at 14400 bps") + line("09:00:01", "Name: Kutter") +
                  line("09:00:01", "Address: 2:240/9@fidonet") +
                  line("09:00:05", " SEND MAILPKT.PKT (300 bytes)") +
                  line("09:00:09", "End of mail session") +
                  line("09:00:09", "Incoming session for 2:240/9") +
                  line("10:00:00", "Incoming call at 33600 bps") +
                  line("10:00:01", "Name: Leuchtturm") + line("10:00:01", "Address: 2:240/7") +
                  line("10:00:05", " SEND MAILPKT.PKT (1047040 bytes)") +
                  line("10:00:07", " RECV 0000FFFE.MO1 (2048 bytes)") +
                  line("10:00:09", "End of mail session") +
                  line("10:00:09", "Incoming session for 2:240/7"));
  }
};

const Headings kHeadings = {"Zeit", "System", "Adresse", "Bps", "Gesendet", "Empfang"};
// The sessions as the inbound bulletin shows them.
const std::vector<ShownRow> kRows = {
    CutToColumns(ShownRow{"09:00", "Kutter", "2:240/9", "14k4", "300  b", "---"}),
    CutToColumns(ShownRow{"10:00", "Leuchtturm", "2:240/7", "33k6", "1022.5 Kb", "2.0 Kb"})};

TEST(ReportDayE2E, ThePlaceholderShowsTheDayInTheHeaderAndTheFooters) {
  const std::string x30(30, 'x');
  const std::string y36(36, 'y');
  const struct {
    const char* what;
    std::string bbsName, inInfo, outInfo;
    std::string shownBbs, shownIn, shownOut;  // before the page cuts them
  } cases[] = {
      {"at the end, in the middle and at the start", "Deichnetz %D", "Eingang vom %D (Hafen)",
       "%D: Ausgang", "Deichnetz 05.03.2026", "Eingang vom 05.03.2026 (Hafen)",
       "05.03.2026: Ausgang"},
      // The day counts to the text's room: the header's 42 characters and
      // the footer's 40, whatever is cut then.
      {"grown past the room", y36 + " %D", x30 + " am %D", "Ausgang %D %D", y36 + " 05.03.2026",
       x30 + " am 05.03.2026", "Ausgang 05.03.2026 05.03.2026"},
      {"%% beside the day", "100%% Deich %D", "%%D ist %D", "50% %D", "100% Deich 05.03.2026",
       "%D ist 05.03.2026", "50% 05.03.2026"},
      // Without a day a text stays as written, every percent sign with it.
      {"no day", "100%% Deich", "50% Eingang %d", "Ausgang %%D %", "100%% Deich", "50% Eingang %d",
       "Ausgang %%D %"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bbs bbs(c.bbsName, c.inInfo, c.outInfo);
    const std::string in =
        Bulletin(PageLayout(c.shownBbs.substr(0, 42), kHeadings, c.shownIn.substr(0, 40)), kRows);
    const std::string out =
        Bulletin(PageLayout(c.shownBbs.substr(0, 42), kHeadings, c.shownOut.substr(0, 40)), {});
    for (const std::string& bin : kBoth) {
      SCOPED_TRACE(bin);
      const ProcResult r = RunIn(bin, bbs.dir.path(), {}, {"--date", "2026-03-05"});
      ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_EQ(AfterBanner(r.out), (std::vector<std::string>{"  Verarbeitung abgeschlossen!"}))
          << r.out;
      EXPECT_TRUE(SameBytes(in, ReadFile(bbs.dir / "out/IN.BBS")));
      EXPECT_TRUE(SameBytes(out, ReadFile(bbs.dir / "out/OUT.BBS")));
    }
  }
}

// What a page says of the moment it was made: "Erstellt am <time
// datetime="YYYY-MM-DDTHH:MM">DD.MM.YYYY um HH:MM</time>", both forms of
// one moment; returned as seconds since 1970 (local time), -1 if not so.
std::time_t MadeAt(const std::string& html) {
  const std::regex made(
      "<p>Erstellt am <time datetime=\"(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})\">"
      "(\\d{2})\\.(\\d{2})\\.(\\d{4}) um (\\d{2}):(\\d{2})</time></p>\n</footer>");
  std::smatch m;
  if (!std::regex_search(html, m, made)) return -1;
  if (m[1] != m[8] || m[2] != m[7] || m[3] != m[6] || m[4] != m[9] || m[5] != m[10]) return -1;
  std::tm tm{};
  tm.tm_year = std::stoi(m[1]) - 1900;
  tm.tm_mon = std::stoi(m[2]) - 1;
  tm.tm_mday = std::stoi(m[3]);
  tm.tm_hour = std::stoi(m[4]);
  tm.tm_min = std::stoi(m[5]);
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// The web pages of a day: the day in the title and the heading (once, where
// the title names it itself), the link to the other direction's page, the
// totals of the sessions and their bytes, when the page was made.
TEST(ReportDayE2E, TheWebPagesNameTheDayLinkEachOtherAndAddUp) {
  Bbs bbs("Deichnetz", "Eingang vom %D", "", "[FORMATS]\r\nHTML YES\r\n");
  // The page is made by the wall clock: it must say a minute of the run.
  const std::time_t before = std::time(nullptr) / 60 * 60;
  const ProcResult r = RunIn(MivokBin(), bbs.dir.path(), {}, {"--date", "2026-03-05"});
  const std::time_t after = std::time(nullptr);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::string en = " \xE2\x80\x93 ";  // en dash
  const std::string in = ReadFile(bbs.dir / "out/IN.HTM");
  const std::string out = ReadFile(bbs.dir / "out/OUT.HTM");

  EXPECT_NE(in.find("<title>Eingang vom 05.03.2026" + en + "Deichnetz</title>"), std::string::npos);
  EXPECT_NE(in.find("<header>\n<h1>Eingang vom 05.03.2026</h1>\n<p>Deichnetz</p>\n"
                    "<nav><a href=\"OUT.HTM\">Ausgehende Mail-Sitzungen</a></nav>\n</header>"),
            std::string::npos)
      << in;
  // 300 + 1047040 bytes sent are 1022.79 Kb; 2048 received are 2.0 Kb.
  EXPECT_NE(in.find("</tbody>\n<tfoot>\n<tr><th scope=\"row\" colspan=\"4\">2 Sitzungen</th>"
                    "<td class=\"num\">1022.8 Kb</td><td class=\"num\">2.0 Kb</td></tr>\n"
                    "</tfoot>\n</table>"),
            std::string::npos)
      << in;
  EXPECT_NE(
      in.find("<footer>\n<p><time datetime=\"2026-03-05\">05.03.2026</time>: 2 Sitzungen</p>"),
      std::string::npos);

  EXPECT_NE(
      out.find("<title>Ausgehende Mail-Sitzungen" + en + "05.03.2026" + en + "Deichnetz</title>"),
      std::string::npos);
  EXPECT_NE(out.find("<header>\n<h1>Ausgehende Mail-Sitzungen" + en +
                     "<time datetime=\"2026-03-05\">05.03.2026</time></h1>\n<p>Deichnetz</p>\n"
                     "<nav><a href=\"IN.HTM\">Eingang vom 05.03.2026</a></nav>\n</header>"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("<tfoot>\n<tr><th scope=\"row\" colspan=\"4\">0 Sitzungen</th>"
                     "<td class=\"num\">---</td><td class=\"num\">---</td></tr>\n</tfoot>"),
            std::string::npos);

  for (const std::string* page : {&in, &out}) {
    const std::time_t made = MadeAt(*page);
    EXPECT_GE(made, before) << *page;
    EXPECT_LE(made, after);
  }
  if (HaveTool("tidy")) {
    for (const char* name : {"out/IN.HTM", "out/OUT.HTM"}) {
      int status = -1;
      const std::string report =
          ShellOutput("tidy -e -q " + ShellQuote(bbs.dir / name) + " 2>&1", &status);
      EXPECT_EQ(status, 0) << name << ": " << report;
      EXPECT_EQ(report, "") << name;
    }
  }
}

}  // namespace
}  // namespace mivok_e2e
