#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "logscan/log_fixture.h"
#include "text/text_file.h"

namespace mivok {
namespace {

namespace fs = std::filesystem;
using testing_logs::L;
using testing_logs::LogTest;
using testing_logs::Row;
using testing_logs::WriteFile;
using Rows = std::vector<Row>;

using testing_logs::kEnd;
using testing_logs::kMivok2PathMax;
using testing_logs::kMivokPathMax;
using testing_logs::kName;
using testing_logs::kSend;
using testing_logs::kStart;
using testing_logs::kSummary;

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
  auto p = dir / "line1.log";
  std::ofstream frontEnd(p, std::ios::binary);
  frontEnd << kStart << kName;
  frontEnd.flush();
  ASSERT_TRUE(Open(p.string()));
  // Lines that reach the file after the open are read like the others.
  frontEnd << kSend << kEnd << kSummary;
  frontEnd.flush();
  Parse();
  EXPECT_EQ(Inbound(), (Rows{{"08:15", "Nordlicht BBS", "", "14k4", "2.0 Kb", "---"}}));
  // The front-end was not hindered and goes on writing.
  frontEnd << kStart;
  frontEnd.flush();
  EXPECT_TRUE(frontEnd.good());
  frontEnd.close();
  EXPECT_EQ(fs::file_size(p),
            kStart.size() * 2 + kName.size() + kSend.size() + kEnd.size() + kSummary.size());
}

#ifndef _WIN32  // Unix file modes; the Windows attribute bits have their own test
TEST_F(LogTest, FileModeIsLeftAsItWas) {
  const fs::perms modes[] = {
      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,  // 0444
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,  // 0640
  };
  for (fs::perms mode : modes) {
    FreshRun();
    auto p = dir / ("mode" + std::to_string(static_cast<int>(mode)) + ".log");
    WriteFile(p, kStart + kSend + kEnd + kSummary);
    fs::permissions(p, mode, fs::perm_options::replace);
    ASSERT_TRUE(Open(p.string()));
    Parse();
    EXPECT_EQ(Inbound().size(), 1u);
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::mask, mode);
  }
}
#endif

TEST_F(LogTest, MissingLogIsSkippedAndTheTextFileStaysUsable) {
  auto missing = dir / "line9.log";
  EXPECT_FALSE(Open(missing.string()));
  EXPECT_FALSE(TextIsOpen(*file));
  EXPECT_FALSE(fs::exists(missing));  // nothing was created
  EXPECT_FALSE(Open(dir.string()));   // a directory
  EXPECT_FALSE(TextIsOpen(*file));
  ParseLog(kStart + kSend + kEnd + kSummary);
  EXPECT_EQ(Inbound().size(), 1u);
}

TEST_F(LogTest, PathIsCutToTheProgramsLength) {
  std::string base = dir.string() + "/";
  ASSERT_LT(base.size(), 70u);
  const std::string path79 = base + std::string(79 - base.size(), 'a');
  const std::string path80 = path79 + "b";
  const std::string path255 = base + std::string(255 - base.size(), 'c');
  WriteFile(path255, L("00:00:00", "the 255-character log"));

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
    fs::remove(path79);
    fs::remove(path80);
    if (c.file79) WriteFile(path79, L("00:00:00", "the 79-character log"));
    if (c.file80) WriteFile(path80, L("00:00:00", "the 80-character log"));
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
  sys.fakeAttributes = true;
  auto existing = dir / "line1.log";
  WriteFile(existing, kStart);
  auto missing = dir / "line2.log";
  struct Case {
    const char* what;
    fs::path path;
    bool attributesReadable;
    bool opened;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"opened", existing, true, true, {"open", "get", "set 32", "set 7"}},
      {"open fails", missing, true, false, {"open", "get", "set 32", "set 7"}},
      // Bits that cannot be read are not touched: putting back a guessed 0
      // would strip read-only and the rest.
      {"opened, bits unreadable", existing, false, true, {"open", "get"}},
      {"open fails, bits unreadable", missing, false, false, {"open", "get"}},
  };
  for (const Case& c : cases) {
    sys.attributes.clear();
    sys.calls.clear();
    const std::string p = c.path.string();
    if (c.attributesReadable) sys.attributes[p] = kAttrReadOnly | kAttrHidden | kAttrSystem;
    EXPECT_EQ(Open(p), c.opened) << c.what;
    EXPECT_EQ(sys.calls, c.calls) << c.what;
    if (c.attributesReadable) {
      EXPECT_EQ(sys.attributes[p], 7) << c.what;
    }
    if (TextIsOpen(*file)) TextClose(*file);
  }
}

#ifndef _WIN32  // the descriptor list of /proc
// Open descriptors of this process, where the system lists them.
int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST_F(LogTest, NoHandleIsLeftOpen) {
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no descriptor list on this system";
  int before = OpenDescriptors();
  EXPECT_FALSE(Open((dir / "missing.log").string()));
  EXPECT_EQ(OpenDescriptors(), before);
  ParseLog(kStart + kEnd + kSummary);
  EXPECT_EQ(OpenDescriptors(), before);
}
#endif

}  // namespace
}  // namespace mivok
