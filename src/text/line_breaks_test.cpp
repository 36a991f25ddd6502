// The line reader against a plain byte-by-byte reading of the same file, over
// files larger than its buffer, so that CR LF pairs, lone CRs, Ctrl-Z and long
// lines fall on the buffer's edges and on the edges of the blocks it scans.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/test_platform.h"
#include "text/text_file.h"

namespace mivok {
namespace {

namespace fs = std::filesystem;

// The rules, one byte at a time: a line ends at CR, LF or CR LF; 0x1A ends
// the file (a line cut by it counts when it has a byte); a last line without
// a line end counts; only the first 255 characters of a line are kept.
std::vector<std::string> Reference(const std::string& data) {
  std::vector<std::string> lines;
  std::string cur;
  bool inLine = false;
  for (std::size_t i = 0; i < data.size(); ++i) {
    char c = data[i];
    if (c == '\x1A') {
      if (inLine) lines.push_back(cur);
      return lines;
    }
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      inLine = false;
      if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
      continue;
    }
    if (cur.size() < kMaxLine) cur += c;
    inLine = true;
  }
  if (inLine) lines.push_back(cur);
  return lines;
}

std::vector<std::string> ReadAll(const fs::path& p) {
  TestPlatform sys;
  auto f = std::make_unique<TextFile>();
  EXPECT_EQ(TextOpen(*f, sys, p.string()), 0);
  std::vector<std::string> lines;
  for (;;) {
    std::string_view line;
    bool got = false;
    EXPECT_EQ(TextReadLine(*f, &line, &got), 0);
    if (!got) break;
    lines.emplace_back(line);
  }
  EXPECT_EQ(TextClose(*f), 0);
  return lines;
}

struct Rng {
  std::uint64_t s;
  unsigned Below(unsigned n) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>((s >> 33) % n);
  }
};

class LineBreaksTest : public ::testing::Test {
 protected:
  void Check(const std::string& data, const char* what) {
    {
      std::ofstream out(path, std::ios::binary);
      out << data;
    }
    EXPECT_EQ(ReadAll(path), Reference(data)) << what;
  }
  fs::path path = fs::temp_directory_path() /
                  ("mivok_line_breaks_" +
                   std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt");
  void TearDown() override { fs::remove(path); }
};

// Short lines with every kind of line end, a few long ones; three buffers' worth.
TEST_F(LineBreaksTest, RandomLinesAcrossBuffers) {
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    Rng r{seed};
    std::string data;
    while (data.size() < 3 * kTextBufferSize) {
      unsigned len = r.Below(20) == 0 ? r.Below(3000) : r.Below(90);
      for (unsigned i = 0; i < len; ++i) data += static_cast<char>('a' + r.Below(26));
      static const char* const kEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\r\r\n", "\n\r"};
      data += kEnds[r.Below(7)];
    }
    Check(data, ("seed " + std::to_string(seed)).c_str());
  }
}

// The line end, or a Ctrl-Z, at each place around the first buffer's edge and
// around a 64-byte block's edge inside it.
TEST_F(LineBreaksTest, BreaksAtTheEdges) {
  struct Case {
    const char* what;
    std::string tail;  // placed so that it starts at `at`
  };
  const Case cases[] = {
      {"CR LF", "\r\nnext\r\n"},  {"lone CR", "\rnext\r\n"},  {"LF", "\nnext\n"},
      {"CR CR LF", "\r\r\nnext"}, {"Ctrl-Z", "\x1Anext\r\n"}, {"CR Ctrl-Z", "\r\x1A"},
      {"no line end", "x"},
  };
  const std::size_t edges[] = {kTextBufferSize, 64 * 7};
  for (std::size_t edge : edges) {
    for (std::size_t back = 0; back <= 3; ++back) {
      for (const Case& c : cases) {
        std::size_t at = edge - back;
        // One line of 300 characters (cut to 255) ends right before `at`.
        std::string data(at, 'y');
        for (std::size_t i = 0; i + 300 < at; i += 50) data[i + 49] = '\n';
        data += c.tail;
        Check(data, (std::string(c.what) + " at edge-" + std::to_string(back)).c_str());
      }
    }
  }
}

// A line of several buffers is read as its first 255 characters.
TEST_F(LineBreaksTest, LineLongerThanTheBuffer) {
  std::string data = "first\r\n";
  for (std::size_t i = 0; i < 2 * kTextBufferSize + 10; ++i)
    data += static_cast<char>('A' + i % 26);
  Check(data + "\r\nlast\r\n", "long line then more");
  Check(data, "long line without a line end");
}

}  // namespace
}  // namespace mivok
