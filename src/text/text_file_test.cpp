#include "text/text_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/test_platform.h"

namespace mivok {
namespace {

// Serves a file's bytes from memory in reads of chosen sizes, so a test can
// put a line end or a Ctrl-Z exactly on a buffer boundary, and can make a
// read fail.
class FeedPlatform : public TestPlatform {
 public:
  std::string data;
  std::vector<std::size_t> blocks;  // sizes of successive reads, repeated; empty: as asked
  int failOnRead = -1;              // 0-based number of the read that fails
  int readCount = 0;
  std::size_t pos = 0;

  int Read(FileHandle, char* buf, std::size_t n, std::size_t* got) override {
    int k = readCount++;
    if (k == failOnRead) return kErrDiskRead;
    std::size_t want = blocks.empty() ? n : blocks[static_cast<std::size_t>(k) % blocks.size()];
    if (want > n) want = n;
    if (want > data.size() - pos) want = data.size() - pos;
    data.copy(buf, want, pos);
    pos += want;
    *got = want;
    return 0;
  }
  int Close(FileHandle) override { return 0; }
};

struct Result {
  std::vector<std::string> lines;
  int error = 0;
};

Result ReadAll(FeedPlatform& sys) {
  auto f = std::make_unique<TextFile>();
  TextAttach(*f, sys, 7, "TEST.LOG");
  Result r;
  for (int guard = 0; guard < 100000; ++guard) {
    std::string_view line;
    bool got = false;
    r.error = TextReadLine(*f, &line, &got);
    if (r.error != 0 || !got) break;
    r.lines.emplace_back(line);
  }
  return r;
}

using Lines = std::vector<std::string>;

TEST(TextFileTest, LineEndsAndCtrlZ) {
  struct Case {
    const char* name;
    std::string data;
    Lines lines;
  } cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"CR alone", "a\rb\r", {"a", "b"}},
      {"LF alone (files from Unix tools)", "a\nb\n", {"a", "b"}},
      {"mixed", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      // LF ends a line and the CR then ends an empty one.
      {"LF CR", "a\n\rb", {"a", "", "b"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"lone CR at the very end", "a\r", {"a"}},
      {"last line without line end", "a\r\nlast", {"a", "last"}},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"empty file", "", {}},
      {"Ctrl-Z mid-line ends the line and the file",
       "ab\x1A"
       "cd\r\nef\r\n",
       {"ab"}},
      {"Ctrl-Z at line start",
       "ab\r\n\x1A"
       "cd\r\n",
       {"ab"}},
      {"Ctrl-Z first byte",
       "\x1A"
       "ab\r\n",
       {}},
      {"blanks and tabs kept", "  a\t \r\n", {"  a\t "}},
  };
  for (const auto& c : cases) {
    FeedPlatform sys;
    sys.data = c.data;
    Result r = ReadAll(sys);
    EXPECT_EQ(r.error, 0) << c.name;
    EXPECT_EQ(r.lines, c.lines) << c.name;
  }
}

// A line of n characters whose characters differ, so a cut in the wrong place
// or pieces in the wrong order show.
std::string Pattern(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('A' + i % 23);
  return s;
}

TEST(TextFileTest, LongLinesKeepTheFirst255Characters) {
  const std::string l255 = Pattern(255), l256 = Pattern(256), l600 = Pattern(600);
  struct Case {
    const char* name;
    std::vector<std::size_t> blocks;
  } cases[] = {
      {"one read", {}},
      {"reads of 100", {100}},
      {"reads of 1", {1}},
      {"split right after character 255", {255}},
      {"split right after character 256", {256}},
  };
  for (const auto& c : cases) {
    FeedPlatform sys;
    sys.data = l255 + "\r\n" + l256 + "\r\n" + l600 + "\r\nnext\r\n";
    sys.blocks = c.blocks;
    Result r = ReadAll(sys);
    EXPECT_EQ(r.error, 0) << c.name;
    EXPECT_EQ(r.lines, (Lines{l255, l255, l255, "next"})) << c.name;
  }
}

TEST(TextFileTest, LineEndAndCtrlZOnBufferBoundaries) {
  struct Case {
    const char* name;
    std::string data;
    std::vector<std::size_t> blocks;
    Lines lines;
  } cases[] = {
      // The LF that belongs to a CR arrives with the next read.
      {"CR | LF", "ab\r\ncd\r\n", {3}, {"ab", "cd"}},
      {"CR | LF at the end", "ab\r\n", {3}, {"ab"}},
      {"CR | CR", "ab\r\rcd", {3}, {"ab", "", "cd"}},
      {"line across reads", "abcdef\r\ngh", {2}, {"abcdef", "gh"}},
      {"line across reads, Ctrl-Z next",
       "abc\x1A"
       "def\r\n",
       {3},
       {"abc"}},
      {"line across reads, end of file next", "abcdef", {3}, {"abcdef"}},
      {"line across reads, CR next", "abc\rdef", {3}, {"abc", "def"}},
  };
  for (const auto& c : cases) {
    FeedPlatform sys;
    sys.data = c.data;
    sys.blocks = c.blocks;
    Result r = ReadAll(sys);
    EXPECT_EQ(r.error, 0) << c.name;
    EXPECT_EQ(r.lines, c.lines) << c.name;
  }
}

TEST(TextFileTest, MegabyteLineWithoutLineEndAcrossBufferFills) {
  FeedPlatform sys;
  const std::string head = Pattern(300);
  sys.data = head + std::string(3 * kTextBufferSize + 17, 'x');
  sys.data += "\r\nafter\r\n";
  Result r = ReadAll(sys);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.lines, (Lines{head.substr(0, 255), "after"}));
  EXPECT_GE(sys.readCount, 4);  // it really crossed several fills
}

TEST(TextFileTest, ReadErrorIsPassedOn) {
  for (int failing : {0, 1}) {
    FeedPlatform sys;
    sys.data = "first\r\nsecond line\r\n";
    sys.blocks = {7};  // the first read holds exactly the first line
    sys.failOnRead = failing;
    Result r = ReadAll(sys);
    EXPECT_EQ(r.error, kErrDiskRead) << failing;
    EXPECT_EQ(r.lines, failing == 0 ? Lines{} : Lines{"first"}) << failing;
  }
}

TEST(TextFileTest, OpenAMissingFileGivesItsDosNumber) {
  TestPlatform sys;
  auto f = std::make_unique<TextFile>();
  EXPECT_EQ(TextOpen(*f, sys, "NOFILE-MIVOK.LOG"), kErrFileNotFound);
  EXPECT_FALSE(TextIsOpen(*f));
}

}  // namespace
}  // namespace mivok
