#include "text/text_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/platform_memory.h"

namespace mivok {
namespace {

struct Result {
  std::vector<std::string> lines;
  int error = 0;
  std::size_t reads = 0;  // read calls made
};

// Reads the file holding the data line by line, the file arriving in reads
// of the given sizes (repeated; empty: as asked), so a test can put a line
// end or a Ctrl-Z exactly on a buffer boundary; the failing read (1-based,
// 0: none) fails with a read fault.
Result ReadAll(const std::string& data, std::vector<std::size_t> blocks = {}, int failingRead = 0) {
  MemoryPlatform sys;
  sys.AddFile("C:\\TEST.LOG", data);
  sys.plan.ShortReads(std::move(blocks));
  if (failingRead > 0) sys.plan.Fail(Op::kRead, failingRead, kErrDiskRead);
  auto f = std::make_unique<TextFile>();
  Result r;
  r.error = TextOpen(*f, sys, "C:\\TEST.LOG");
  for (int guard = 0; r.error == 0 && guard < 100000; ++guard) {
    std::string_view line;
    bool got = false;
    r.error = TextReadLine(*f, &line, &got);
    if (r.error != 0 || !got) break;
    r.lines.emplace_back(line);
  }
  r.reads = sys.Trace({Op::kRead}).size();
  return r;
}

using Lines = std::vector<std::string>;

// A file's bytes and the lines read from it, the file arriving in reads of
// the given sizes (empty: as asked).
struct LinesCase {
  const char* name;
  std::string data;
  Lines lines;
  std::vector<std::size_t> blocks = {};
};

void ExpectLines(const LinesCase& c, const std::vector<std::size_t>& blocks) {
  Result r = ReadAll(c.data, blocks);
  EXPECT_EQ(r.error, 0) << c.name;
  EXPECT_EQ(r.lines, c.lines) << c.name;
}

// Each case read whole and one byte at a time: a line end or a Ctrl-Z then
// stands on every buffer boundary there is.
TEST(TextFileTest, LineEndsAndCtrlZ) {
  const LinesCase cases[] = {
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
    ExpectLines(c, {});
    ExpectLines(c, {1});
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
    Result r = ReadAll(l255 + "\r\n" + l256 + "\r\n" + l600 + "\r\nnext\r\n", c.blocks);
    EXPECT_EQ(r.error, 0) << c.name;
    EXPECT_EQ(r.lines, (Lines{l255, l255, l255, "next"})) << c.name;
  }
}

TEST(TextFileTest, LineEndAndCtrlZOnBufferBoundaries) {
  const LinesCase cases[] = {
      // The LF that belongs to a CR arrives with the next read.
      {"CR | LF", "ab\r\ncd\r\n", {"ab", "cd"}, {3}},
      {"CR | LF at the end", "ab\r\n", {"ab"}, {3}},
      {"CR | CR", "ab\r\rcd", {"ab", "", "cd"}, {3}},
      {"line across reads", "abcdef\r\ngh", {"abcdef", "gh"}, {2}},
      {"line across reads, Ctrl-Z next",
       "abc\x1A"
       "def\r\n",
       {"abc"},
       {3}},
      {"line across reads, end of file next", "abcdef", {"abcdef"}, {3}},
      {"line across reads, CR next", "abc\rdef", {"abc", "def"}, {3}},
  };
  for (const auto& c : cases) ExpectLines(c, c.blocks);
}

TEST(TextFileTest, MegabyteLineWithoutLineEndAcrossBufferFills) {
  const std::string head = Pattern(300);
  Result r = ReadAll(head + std::string(3 * kTextBufferSize + 17, 'x') + "\r\nafter\r\n");
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.lines, (Lines{head.substr(0, 255), "after"}));
  EXPECT_GE(r.reads, 4u);  // it really crossed several fills
}

TEST(TextFileTest, ReadErrorIsPassedOn) {
  for (int failing : {1, 2}) {
    // The first read holds exactly the first line.
    Result r = ReadAll("first\r\nsecond line\r\n", {7}, failing);
    EXPECT_EQ(r.error, kErrDiskRead) << failing;
    EXPECT_EQ(r.lines, failing == 1 ? Lines{} : Lines{"first"}) << failing;
  }
}

TEST(TextFileTest, OpenAMissingFileGivesItsDosNumber) {
  MemoryPlatform sys;
  auto f = std::make_unique<TextFile>();
  EXPECT_EQ(TextOpen(*f, sys, "NOFILE-MIVOK.LOG"), kErrFileNotFound);
  EXPECT_EQ(TextOpen(*f, sys, "C:\\NODIR\\MIVOK.LOG"), kErrPathNotFound);
  EXPECT_FALSE(TextIsOpen(*f));
}

}  // namespace
}  // namespace mivok
