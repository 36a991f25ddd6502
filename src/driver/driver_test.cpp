// The driver's own screen: banner, closing line, colours, memory check.
//
// The run loads a MIVOK.CFG (found through MIVOKCFG) whose logs are empty,
// so it goes through every step without sessions and without notices.  The
// rows are
// checked relative to the start row R as a normal run leaves them:
//   R+1 banner, R+2 build line, R+3 untouched, R+4 the progress row with the
//   closing line.
// R+3 stays untouched because the settings step writes a line feed, its
// "  Lade CFG Einstellungen..." line and a line end, then goes back to
// column 1 of that row, where "  Verarbeite Logfiles...    " covers it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/run.h"
#include "platform/platform_memory.h"
#include "support/run_end.h"
#include "text/helpers.h"

namespace mivok {
namespace {

const std::string kNameAndVersion = " mivok 1.12 BETA";

// Settings whose logs are empty, bulletins beside them.
const std::string kConfig =
    "[INIT]\r\n"
    "LOGFILENAME EMPTY%_.LOG\r\n"
    "LOGFILEPATH C:\\BBS\r\n"
    "OUTPATH C:\\BBS\r\n"
    "LINES 2\r\n"
    "INFNAME IN.BBS\r\n"
    "OUTFNAME OUT.BBS\r\n"
    "[INFO]\r\nBBSNAME Test-Box\r\n"
    "[DESCRIPTIONS]\r\nOUTINFO Raus\r\nININFO Rein\r\nSTART Start\r\n"
    "SYSTEM System\r\nNUMBER Nummer\r\nBPS Bps\r\nSENT Gesendet\r\nRECV Empfangen\r\n";

struct DriverTest : ::testing::Test {
  MemoryPlatform sys;
  std::unique_ptr<mivok::Run> run = std::make_unique<mivok::Run>();

  DriverTest() {
    sys.AddFile("C:\\BBS\\MIVOK.CFG", kConfig);
    sys.AddFile("C:\\BBS\\EMPTY1.LOG", "");
    sys.AddFile("C:\\BBS\\EMPTY2.LOG", "");
    sys.SetCurrentDirectory("C:\\WORK");
    sys.env["MIVOKCFG"] = "C:\\BBS";
  }

  // Runs the program; returns the exit code (0 for a normal end).
  int RunIt(const Variant& v = kMivok) {
    InitRun(*run, sys, v);
    return test::EndCode([&] { return RunProgram(*run); });
  }
  // The row the settings step leaves for the driver's progress line.
  static int ProgressRowAfter(int bannerRow) { return bannerRow + 3; }
  void ExpectAttrs(int row, int from, int to, std::uint8_t attr) {
    for (int c = from; c <= to; ++c) ASSERT_EQ(sys.AttrAt(row, c), attr) << row << "," << c;
  }

  // Checks banner, build line and closing line with the banner on bannerRow;
  // bg is the background found at start.
  void ExpectNormalScreen(int bannerRow, int bg) {
    const std::uint8_t white = static_cast<std::uint8_t>(bg << 4 | 15);
    const std::uint8_t yellow = static_cast<std::uint8_t>(bg << 4 | 14);
    const std::uint8_t grey = static_cast<std::uint8_t>(bg << 4 | 7);
    // Name and version in white, the maker's line (three blanks first) in
    // yellow on the same row.
    std::string banner = sys.Row(bannerRow);
    ASSERT_EQ(banner.substr(0, kNameAndVersion.size()), kNameAndVersion);
    ASSERT_GT(banner.size(), kNameAndVersion.size() + 3);
    EXPECT_EQ(banner.substr(kNameAndVersion.size(), 3), "   ");
    EXPECT_NE(banner[kNameAndVersion.size() + 3], ' ');
    const int nameEnd = static_cast<int>(kNameAndVersion.size());
    ExpectAttrs(bannerRow, 1, nameEnd, white);
    ExpectAttrs(bannerRow, nameEnd + 1, static_cast<int>(banner.size()), yellow);
    // Build line: one blank, then the text, in light grey.
    std::string build = sys.Row(bannerRow + 1);
    ASSERT_GT(build.size(), 1u);
    EXPECT_EQ(build[0], ' ');
    EXPECT_NE(build[1], ' ');
    ExpectAttrs(bannerRow + 1, 1, static_cast<int>(build.size()), grey);

    EXPECT_EQ(run->settings.lineCount, 2) << "the settings were loaded";
    const int progress = ProgressRowAfter(bannerRow);
    EXPECT_EQ(run->progressRow, progress);
    for (int r = bannerRow + 2; r < progress; ++r) EXPECT_EQ(sys.Row(r), "") << r;
    // The closing text from column 3 with its 27 blanks: 54 characters, all
    // written in light grey, and nothing after column 56.
    EXPECT_EQ(sys.Row(progress), "  Verarbeitung abgeschlossen!");
    ExpectAttrs(progress, 1, 56, grey);
    EXPECT_EQ(sys.AttrAt(progress, 57), Cell{}.attr);
    EXPECT_EQ(sys.Row(progress + 1), "");
    EXPECT_EQ(ConWhereY(sys.console()), progress + 1);
    EXPECT_EQ(ConWhereX(sys.console()), 1);
  }
};

TEST_F(DriverTest, NormalRunScreenAndColoursRestored) {
  struct Case {
    std::uint8_t startCell;  // attribute of the cell under the cursor
    std::uint8_t restored;   // the attribute after the run
  } cases[] = {{0x07, 0x07}, {0x1E, 0x1E}, {0x9E, 0x1E}, {0x40, 0x40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.startCell));
    sys.StartScreen(6, 9, c.startCell);
    ConWrite(sys.console(), "C:\\BBS>");  // the prompt the program was started from
    EXPECT_EQ(RunIt(), 0);
    EXPECT_EQ(sys.Row(6), "        C:\\BBS>");  // row R unchanged
    ExpectNormalScreen(7, (c.startCell >> 4) & 7);
    EXPECT_EQ(sys.console().attr, c.restored);
  }
}

// A bulletin the BBS holds open is written into, and the run names it after
// its closing line; the exit code stays 0.
TEST_F(DriverTest, ABulletinWrittenInPlaceIsNamedAfterTheClosingLine) {
  sys.AddFile("C:\\BBS\\OUT.BBS", "yesterday");
  sys.plan.DenySharing("C:\\BBS\\OUT.BBS", Share::kDenyReplace);
  sys.StartScreen(1);
  EXPECT_EQ(RunIt(), 0);
  const int progress = ProgressRowAfter(2);
  EXPECT_EQ(sys.Row(progress), "  Verarbeitung abgeschlossen!");
  EXPECT_EQ(sys.Row(progress + 1),
            "  Hinweis: ge\x94"
            "ffnet, direkt \x81"
            "berschrieben: " +
                std::string(SystemPath("C:\\BBS\\OUT.BBS").view()));
  EXPECT_EQ(sys.Row(progress + 2), "");
  EXPECT_NE(sys.Contents("C:\\BBS\\OUT.BBS"), "yesterday");
}

TEST_F(DriverTest, SavedBlinkComesBackThroughTheForeground) {
  // A console whose current attribute already blinks at start.
  sys.StartScreen(3, 1, 0x1E);
  sys.console().attr = 0x9E;
  EXPECT_EQ(RunIt(), 0);
  EXPECT_EQ(sys.console().attr, 0x9E);
  EXPECT_EQ(run->savedColors.blink, 128);
  EXPECT_EQ(run->savedColors.foreground, 14);
  EXPECT_EQ(run->savedColors.background, 1);
}

TEST_F(DriverTest, StartOnTheBottomRowScrollsEverythingUp) {
  sys.StartScreen(25, 1, 0x07);
  ConWrite(sys.console(), "prompt>");
  EXPECT_EQ(RunIt(), 0);
  // The closing line ends on the bottom row; all rows moved up together.
  const int progress = run->progressRow;
  EXPECT_EQ(progress, 24);
  const int banner = progress - 3;
  ExpectNormalScreen(banner, 0);
  EXPECT_EQ(sys.Row(banner - 1), "prompt>");
}

TEST_F(DriverTest, Mivok2RunsTheSameWay) {
  sys.freeMemory = 0;  // mivok2 has no memory check
  sys.StartScreen(2, 1, 0x1E);
  EXPECT_EQ(RunIt(kMivok2), 0);
  ExpectNormalScreen(3, 1);
}

TEST_F(DriverTest, ShortMemoryShowsOnlyItsMessageAndEnds333) {
  sys.freeMemory = 92400 - 4321;
  sys.StartScreen(8, 12, 0x1E);
  EXPECT_EQ(RunIt(), 333);
  const std::string msg = "mivok ben\x94tigt 4321 Bytes mehr Speicher!";
  EXPECT_EQ(sys.Row(8), std::string(11, ' ') + msg);
  ExpectAttrs(8, 12, 11 + static_cast<int>(msg.size()), 0x1E);
  for (int r = 1; r <= 25; ++r) {
    if (r != 8) {
      EXPECT_EQ(sys.Row(r), "") << r;
    }
  }
  EXPECT_EQ(sys.console().attr, 0x1E);
}

}  // namespace
}  // namespace mivok
