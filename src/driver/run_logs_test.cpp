// The run's logs from the settings: LOGFILENAME's numbers first, then LOG1 to
// LOG9 with their directories, labels and stated kinds.
#include "driver/run_logs.h"

#include <gtest/gtest.h>

#include <string>

namespace mivok {
namespace {

TEST(RunLogsTest, NumberedLogsThenNamedOnesWithTheirKinds) {
  Settings s;
  s.values[kLogFilePath] = "C:\\FD";
  s.lineCount = 2;
  s.logFileNames[1] = "LINE1.LOG";
  s.logFileNames[2] = "";
  s.values[kLog1] = "binkd.log.1";
  s.values[kLog1 + 1] = "/var/log/binkd.log   binkd";
  s.values[kLog1 + 2] = "C:\\OTHER\\FD.LOG FRONTEND";
  s.values[kLog1 + 3] = "my binkd.log";  // a last word that is no kind is the name's
  s.values[kLog1 + 4] = "BINKD";         // a word alone is a name
  s.values[kLog1 + 5] = "\\\\server\\share\\x.log AUTO";
  LogKind binkd = 0, frontEnd = 0;
  ASSERT_TRUE(LogKindNamed("BINKD", &binkd));
  ASSERT_TRUE(LogKindNamed("FRONTEND", &frontEnd));

  ASSERT_EQ(RunLogCount(s), 2 + kNamedLogCount);
  struct Want {
    int n;
    std::string path, label;
    LogKind kind;
    bool absent;
  };
  const Want wants[] = {
      {1, "C:\\FD\\LINE1.LOG", "1", kKindFromLines, false},
      {2, "C:\\FD\\", "2", kKindFromLines, true},
      {3, "C:\\FD\\binkd.log.1", "LOG1", kKindFromLines, false},
      {4, "/var/log/binkd.log", "LOG2", binkd, false},
      {5, "C:\\OTHER\\FD.LOG", "LOG3", frontEnd, false},
      {6, "C:\\FD\\my binkd.log", "LOG4", kKindFromLines, false},
      {7, "C:\\FD\\BINKD", "LOG5", kKindFromLines, false},
      {8, "\\\\server\\share\\x.log", "LOG6", kKindFromLines, false},
      {9, "C:\\FD\\", "LOG7", kKindFromLines, true},
      {11, "C:\\FD\\", "LOG9", kKindFromLines, true},
  };
  for (const Want& w : wants) {
    const RunLog log = RunLogAt(s, w.n);
    EXPECT_EQ(log.path.view(), w.path) << w.n;
    EXPECT_EQ(log.label.view(), w.label) << w.n;
    EXPECT_EQ(log.kind, w.kind) << w.n;
    EXPECT_EQ(log.absent, w.absent) << w.n;
  }

  // TYPE states the kind of every log a LOGn line does not state.
  s.values[kLogType] = "Binkd";
  EXPECT_TRUE(LogTypeKnown(s));
  EXPECT_EQ(RunLogAt(s, 1).kind, binkd);
  EXPECT_EQ(RunLogAt(s, 3).kind, binkd);
  EXPECT_EQ(RunLogAt(s, 5).kind, frontEnd);
  EXPECT_EQ(RunLogAt(s, 8).kind, kKindFromLines);
  s.values[kLogType] = "mailer";
  EXPECT_FALSE(LogTypeKnown(s));
  EXPECT_EQ(RunLogAt(s, 1).kind, kKindFromLines);
  s.values[kLogType] = "";
  EXPECT_TRUE(LogTypeKnown(s));
}

}  // namespace
}  // namespace mivok
