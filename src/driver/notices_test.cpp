// The notices after the closing line: one row each, never wider than 79.
#include "driver/notices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bulletin/bulletin.h"
#include "driver/run.h"
#include "logscan/logscan.h"
#include "platform/platform_memory.h"

namespace mivok {
namespace {

// Checks the notice rows on a platform held in memory: each test sets up a run, plants errors,
// counts or paths by hand, calls one of the Show functions and reads the screen back row by row.
// No log is opened, so the planted values alone decide what appears. Start has to come first,
// because it makes the run and puts the cursor on row 5, where the first notice is expected. A
// blank row after the last notice shows that nothing more was written.
class NoticesTest : public ::testing::Test {
 protected:
  void Start(const Variant& variant, const std::string& logPath, int lines) {
    run = std::make_unique<mivok::Run>();
    InitRun(*run, sys, variant);
    sys.StartScreen(5);
    run->settings.values[kLogFilePath] = logPath;
    run->settings.lineCount = static_cast<std::uint16_t>(lines);
    for (int i = 1; i <= lines; ++i) {
      run->settings.logFileNames[i] = "FD" + std::to_string(i) + ".LOG";
    }
  }

  // Declared before run so that it is destroyed after it: the run keeps a pointer to the platform.
  MemoryPlatform sys;
  // The type is qualified because testing::Test has a private member named Run, which would hide
  // it here.
  std::unique_ptr<mivok::Run> run;
};

TEST_F(NoticesTest, EachUnreadLogIsNamedWithItsReasonAndPath) {
  Start(kMivok2, "\\bbs\\fd", 5);
  run->logErrors[1] = kErrFileNotFound;
  run->logErrors[2] = kErrPathNotFound;  // its directory is not there
  run->logErrors[3] = kErrAccessDenied;
  // Reason has no case for this number, so the row shows the number itself.
  run->logErrors[4] = 152;
  // One log read keeps the "Kein Logfile" row away; log 5, whose error is 0, gets no row either.
  run->logsRead = 1;
  ShowLogNotices(*run);
  // Rows of their own, in the order of the logs, the path as the system writes it.
  const std::string dir(SystemPath("\\bbs\\fd\\").view());
  EXPECT_EQ(sys.Row(5), "  Hinweis: Logfile 1 fehlt: " + dir + "FD1.LOG");
  EXPECT_EQ(sys.Row(6), "  Hinweis: Logfile 2 fehlt: " + dir + "FD2.LOG");
  EXPECT_EQ(sys.Row(7), "  Hinweis: Logfile 3 nicht lesbar: " + dir + "FD3.LOG");
  EXPECT_EQ(sys.Row(8), "  Hinweis: Logfile 4 nicht lesbar, Fehler 152: " + dir + "FD4.LOG");
  EXPECT_EQ(sys.Row(9), "");
  EXPECT_TRUE(run->noticeShown);
}

TEST_F(NoticesTest, ALongPathIsCutInItsMiddle) {
  const std::string dir(120, 'd');
  // mivok2 takes paths of up to 255 characters, so this one of 128 counts as missing, not as too
  // long.
  Start(kMivok2, dir, 1);
  run->logErrors[1] = kErrFileNotFound;
  ShowLogNotices(*run);
  const std::string start = "  Hinweis: Logfile 1 fehlt: ";
  const std::size_t room = 79 - start.size();
  // The path's start and end, "..." between them, 79 columns in all.
  const std::string path = dir + std::string(SystemPath("\\").view()) + "FD1.LOG";
  // start has 28 characters, which leaves room for 51; without the three dots that is 48, so 24
  // characters stay at each end.
  const std::size_t head = (room - 3) / 2;
  EXPECT_EQ(sys.Row(5),
            start + path.substr(0, head) + "..." + path.substr(path.size() - (room - 3 - head)));
  EXPECT_EQ(sys.Row(5).size(), 79u);
  // logsRead is still 0, which adds this row. The literal is split after \x81 because a hex escape
  // takes in every hex digit that follows, here f and e.
  EXPECT_EQ(sys.Row(6),
            "  Hinweis: Kein Logfile konnte gelesen werden (MIVOK.CFG pr\x81"
            "fen).");
  EXPECT_EQ(sys.Row(7), "");
}

// mivok takes a log's path only to its 79th character: a longer one says
// so; one of just 79 characters was taken whole and is missing.
TEST_F(NoticesTest, APathBeyondMivoksLimitIsNamedAsTooLong) {
  const struct {
    const Variant& variant;
    std::size_t pathLength;  // with "\\FD1.LOG"
    std::string reason;
  } cases[] = {
      {kMivok, 79, "fehlt"},
      {kMivok, 80, "Pfad l\x84nger als 79 Zeichen"},
      {kMivok2, 80, "fehlt"},
      {kMivok2, 255, "fehlt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variant.programName) + " " + std::to_string(c.pathLength));
    // The separator and FD1.LOG add 8 characters: a directory of 71 gives the 79 that mivok still
    // takes whole, one of 72 gives 80.
    const std::string dir(c.pathLength - 8, 'd');
    Start(c.variant, dir, 1);
    run->logErrors[1] = kErrFileNotFound;
    run->logsRead = 0;
    ShowLogNotices(*run);
    // Only the start is compared, since a longer reason leaves less room and moves the cut in the
    // path.
    const std::string start = "  Hinweis: Logfile 1 " + c.reason + ": ddd";
    EXPECT_EQ(sys.Row(5).rfind(start, 0), 0u) << sys.Row(5);
    EXPECT_LE(sys.Row(5).size(), 79u);
  }
}

// Every bulletin or form written into in place is named, each in a row.
TEST_F(NoticesTest, EveryFileWrittenInPlaceIsNamed) {
  Start(kMivok, "logs", 1);
  BulletinsWritten written;
  written.inPlace[0] = "C:\\BBS\\IN.BBS";
  written.inPlace[1] = "C:\\BBS\\IN.ANS";
  written.inPlaceCount = 2;
  ShowWrittenInPlace(*run, written);
  const std::string notice =
      "  Hinweis: ge\x94"
      "ffnet, direkt \x81"
      "berschrieben: ";
  EXPECT_EQ(sys.Row(5), notice + std::string(SystemPath("C:\\BBS\\IN.BBS").view()));
  EXPECT_EQ(sys.Row(6), notice + std::string(SystemPath("C:\\BBS\\IN.ANS").view()));
  EXPECT_EQ(sys.Row(7), "");
  EXPECT_TRUE(run->noticeShown);
}

TEST_F(NoticesTest, NamedLogsAreNamedByTheirKey) {
  Start(kMivok2, "\\bbs\\fd", 1);
  run->settings.values[kLog1 + 1] = "\\var\\binkd.log BINKD";
  // Index 3 is lineCount 1 plus 2 for LOG2, whose value RunLogAt reads from kLog1 + 1. It strips
  // the last word BINKD as the log's kind, so the row ends with the bare path.
  run->logErrors[1 + 2] = kErrFileNotFound;  // LOG2, after the one numbered log
  run->logsRead = 1;
  ShowLogNotices(*run);
  EXPECT_EQ(sys.Row(5),
            "  Hinweis: Logfile LOG2 fehlt: " + std::string(SystemPath("\\var\\binkd.log").view()));
  EXPECT_EQ(sys.Row(6), "");
}

TEST_F(NoticesTest, SessionsWithoutEndAndFailedCallsOnlyWhenThereAreAny) {
  struct Case {
    std::uint32_t unended, failed;
    bool typeUnknown;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {0, 0, false, {}},
      {1, 0, false, {"  Hinweis: 1 Sitzung des Tages ohne Ende in den Logs, nicht gelistet"}},
      {0, 1, false, {"  Hinweis: 1 Anruf des Tages ohne Verbindung"}},
      {3,
       12,
       true,
       {"  Hinweis: Logart unbekannt (MIVOK.CFG, Type BINK), aus den Zeilen bestimmt",
        "  Hinweis: 3 Sitzungen des Tages ohne Ende in den Logs, nicht gelistet",
        "  Hinweis: 12 Anrufe des Tages ohne Verbindung"}},
  };
  for (const Case& c : cases) {
    Start(kMivok, "\\bbs", 1);
    // Set in every case, yet the row appears only with logTypeUnknown: the notice goes by the flag
    // and takes just its wording from here.
    run->settings.values[kLogType] = "BINK";
    run->logTypeUnknown = c.typeUnknown;
    ScanCounts counts;
    counts.unended = c.unended;
    counts.failedCalls = c.failed;
    ShowScanNotices(*run, counts);
    // Runs one row past the expected ones, which must be blank.
    for (std::size_t i = 0; i <= c.rows.size(); ++i)
      EXPECT_EQ(sys.Row(5 + static_cast<int>(i)), i < c.rows.size() ? c.rows[i] : "")
          << c.unended << "/" << c.failed << " row " << i;
    EXPECT_EQ(run->noticeShown, !c.rows.empty());
  }
}

TEST_F(NoticesTest, NothingWhenEveryLogWasRead) {
  Start(kMivok, "logs", 3);
  run->logsRead = 3;
  ShowLogNotices(*run);
  EXPECT_EQ(sys.Row(5), "");
  // The cursor has not moved, so not even an empty line was written.
  EXPECT_EQ(ConWhereY(sys.console()), 5);
  EXPECT_FALSE(run->noticeShown);
}

}  // namespace
}  // namespace mivok
