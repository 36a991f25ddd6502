// The report day on the bulletins as a sysop meets it: a real MIVOK.CFG
// whose BBSNAME, ININFO and OUTINFO hold %D, both programs run for a given
// day, and every byte of both bulletins, built from the page layout with the
// day put into the texts before they are cut to their room.
#include <gtest/gtest.h>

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

// A BBS with one line whose log holds one inbound session of 5 March 2026,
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
    WriteFile(dir / "logs/LINE1.LOG", line("09:00:00", "Incoming call at 14400 bps") +
                                          line("09:00:01", "Name: Kutter") +
                                          line("09:00:01", "Address: 2:240/9@fidonet") +
                                          line("09:00:05", " SEND MAILPKT.PKT (300 bytes)") +
                                          line("09:00:09", "End of mail session") +
                                          line("09:00:09", "Incoming session for 2:240/9"));
  }
};

const Headings kHeadings = {"Zeit", "System", "Adresse", "Bps", "Gesendet", "Empfang"};
// The session as the inbound bulletin shows it.
const ShownRow kRow = CutToColumns(ShownRow{"09:00", "Kutter", "2:240/9", "14k4", "300  b", "---"});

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
        Bulletin(PageLayout(c.shownBbs.substr(0, 42), kHeadings, c.shownIn.substr(0, 40)), {kRow});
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

}  // namespace
}  // namespace mivok_e2e
