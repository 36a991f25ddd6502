// Opening a log beside the front-end: a log held open and growing, a missing
// one, a path cut to the program's length, and attributes put back.
#include <string>
#include <vector>

#include "support/log_fixture.h"
#include "text/text_file.h"

namespace mivok {
namespace {

// The log fixture: its line builder, rows, log pieces and path limits.
using namespace test;

// The first line of the log now open on the text file.
std::string FirstLine(TextFile& file) {
  std::string_view line;
  bool got = false;
  EXPECT_EQ(TextReadLine(file, &line, &got), 0);
  std::string first = got ? std::string(line) : std::string("<none>");
  EXPECT_EQ(TextClose(file), 0);
  return first;
}

TEST_F(LogTest, LogHeldOpenAndAppendedByTheFrontEnd) {
  const std::string p = In("line1.log");
  sys.AppendToFile(p, kStart + kName);
  ASSERT_TRUE(Open(p));
  // Lines that reach the file after the open are read like the others.
  sys.AppendToFile(p, kSend + kEnd + kSummary);
  Parse();
  EXPECT_EQ(Inbound(), (Rows{{"08:15", "Nordlicht BBS", "", "14k4", "2.0 Kb", "---"}}));
  // Nothing was written to the log, and it is no longer open.
  EXPECT_EQ(sys.Contents(p), kStart + kName + kSend + kEnd + kSummary);
  EXPECT_EQ(sys.Trace({Op::kCreate, Op::kWrite, Op::kRemove, Op::kRename}),
            std::vector<std::string>{});
  EXPECT_TRUE(sys.OpenHandles().empty());
}

TEST_F(LogTest, MissingLogIsSkippedAndTheTextFileStaysUsable) {
  const std::string missing = In("line9.log");
  EXPECT_FALSE(Open(missing));
  EXPECT_FALSE(TextIsOpen(*file));
  EXPECT_FALSE(sys.Exists(missing));  // nothing was created
  EXPECT_FALSE(Open(dir));            // a directory
  EXPECT_FALSE(TextIsOpen(*file));
  EXPECT_TRUE(sys.OpenHandles().empty());
  ParseLog(kStart + kSend + kEnd + kSummary);
  EXPECT_EQ(Inbound().size(), 1u);
  EXPECT_TRUE(sys.OpenHandles().empty());
}

TEST_F(LogTest, PathIsCutToTheProgramsLength) {
  std::string base = dir + "\\";
  ASSERT_LT(base.size(), 70u);
  const std::string path79 = base + std::string(79 - base.size(), 'a');
  const std::string path80 = path79 + "b";
  const std::string path255 = base + std::string(255 - base.size(), 'c');
  WriteLog(path255, L("00:00:00", "the 255-character log"));

  struct Case {
    const char* what;
    bool file79, file80;
    std::size_t pathMax;
    std::string path;
    std::string opened;  // "" when the open fails
  };
  const Case cases[] = {
      {"mivok, both exist", true, true, kMivokPathMax, path80, "79"},
      {"mivok2, both exist", true, true, kMivok2PathMax, path80, "80"},
      {"mivok, only the 80-character name", false, true, kMivokPathMax, path80, ""},
      {"mivok2, only the 80-character name", false, true, kMivok2PathMax, path80, "80"},
      {"mivok2, 300 characters", false, false, kMivok2PathMax, path255 + std::string(45, 'd'),
       "255"},
  };
  for (const Case& c : cases) {
    sys.Remove(path79);
    sys.Remove(path80);
    if (c.file79) WriteLog(path79, L("00:00:00", "the 79-character log"));
    if (c.file80) WriteLog(path80, L("00:00:00", "the 80-character log"));
    const bool opened = Open(c.path, c.pathMax);
    if (c.opened.empty()) {
      EXPECT_FALSE(opened) << c.what;
      EXPECT_FALSE(TextIsOpen(*file)) << c.what;
      continue;
    }
    ASSERT_TRUE(opened) << c.what;
    EXPECT_EQ(file->name.size(), std::stoul(c.opened)) << c.what;
    std::string expected = L("00:00:00", "the " + c.opened + "-character log");
    expected.resize(expected.size() - 2);  // without its CR LF
    EXPECT_EQ(FirstLine(*file), expected) << c.what;
  }
}

TEST_F(LogTest, AttributesAreSetToArchiveOnlyAndPutBack) {
  const std::string p = In("line1.log");
  const std::string name = "C:\\LOGS\\LINE1.LOG";  // as the calls name it
  struct Case {
    const char* what;
    Op failing;  // the call that fails (kFindFirst: none)
    bool opened;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"opened",
       Op::kFindFirst,
       true,
       {"open " + name, "get " + name, "set " + name + " 0x20", "set " + name + " 0x07"}},
      {"open refused",
       Op::kOpen,
       false,
       {"open " + name + " = 5", "get " + name, "set " + name + " 0x20", "set " + name + " 0x07"}},
      // Bits that cannot be read are not touched: putting back a guessed 0
      // would strip read-only and the rest.
      {"opened, bits unreadable",
       Op::kGetAttributes,
       true,
       {"open " + name, "get " + name + " = 5"}},
  };
  for (const Case& c : cases) {
    sys.AddFile(p, kStart, kAttrReadOnly | kAttrHidden | kAttrSystem);
    sys.plan.Clear();
    sys.calls.clear();
    if (c.failing != Op::kFindFirst) sys.plan.Fail(c.failing, 1, kErrAccessDenied);
    EXPECT_EQ(Open(p), c.opened) << c.what;
    EXPECT_EQ(sys.Trace({Op::kOpen, Op::kGetAttributes, Op::kSetAttributes}), c.calls) << c.what;
    EXPECT_EQ(sys.AttributesOf(p), kAttrReadOnly | kAttrHidden | kAttrSystem) << c.what;
    if (TextIsOpen(*file)) {
      EXPECT_EQ(TextClose(*file), 0);
    }
    EXPECT_TRUE(sys.OpenHandles().empty()) << c.what;
  }
  // A log that is not there: its bits cannot be read, so none are set.
  sys.calls.clear();
  sys.plan.Clear();
  EXPECT_FALSE(Open(In("line2.log")));
  EXPECT_EQ(sys.Trace({Op::kSetAttributes}), std::vector<std::string>{});
}

}  // namespace
}  // namespace mivok
