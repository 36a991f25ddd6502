// The line reader against a plain byte-by-byte reading of the same file, over
// files larger than its buffer, so that CR LF pairs, lone CRs, Ctrl-Z and long
// lines fall on the buffer's edges and on the edges of the blocks it scans;
// and the skipping of lines of other days against the same reading.  Each
// test runs with every block scan the processor runs, the portable one
// included, and each file is taken both in blocks read into the text file's
// buffer and in blocks the platform shows in place (whose bytes after the
// block are the file's next ones, not what an earlier fill left).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform_memory.h"
#include "support/reference_reading.h"
#include "text/text_file.h"

namespace mivok {
namespace {

using test::ReferenceLines;
using namespace std::string_literals;

std::vector<std::string> ReadAll(const std::string& data, const TextScanner* scanner,
                                 bool inPlace) {
  MemoryPlatform sys;
  sys.AddFile("C:\\TEST.LOG", data);
  if (inPlace) sys.plan.InPlace();
  auto f = std::make_unique<TextFile>();
  f->scanner = scanner;
  EXPECT_EQ(TextOpen(*f, sys, "C:\\TEST.LOG"), 0);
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

}  // namespace

// The scan by its name in the tests' messages.
void PrintTo(const TextScanner* scanner, std::ostream* out) {
  *out << TextScannerName(*scanner);
}

namespace {

// The scan's name as a test name: letters and digits only.
std::string ScannerTestName(const ::testing::TestParamInfo<const TextScanner*>& info) {
  std::string name;
  for (const char* p = TextScannerName(*info.param); *p != '\0'; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
}

class LineBreaksTest : public ::testing::TestWithParam<const TextScanner*> {
 protected:
  void Check(const std::string& data, const std::string& what) {
    const std::vector<std::string> want = ReferenceLines(data);
    EXPECT_EQ(ReadAll(data, GetParam(), false), want) << what;
    EXPECT_EQ(ReadAll(data, GetParam(), true), want) << what << ", in place";
  }
};
INSTANTIATE_TEST_SUITE_P(Scans, LineBreaksTest, ::testing::ValuesIn(TextScanners()),
                         ScannerTestName);

// The list itself: the widest first, which every text file takes, and the
// portable one, run by these tests on every machine, last.
TEST(TextScannersTest, ChosenFirstPortableLast) {
  auto scanners = TextScanners();
  ASSERT_FALSE(scanners.empty());
  EXPECT_EQ(TextFile().scanner, scanners.front());
  EXPECT_STREQ(TextScannerName(*scanners.back()), "portable");
}

// Short lines with every kind of line end, a few long ones; three buffers' worth.
TEST_P(LineBreaksTest, RandomLinesAcrossBuffers) {
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    Rng r{seed};
    std::string data;
    while (data.size() < 3 * kTextBufferSize) {
      unsigned len = r.Below(20) == 0 ? r.Below(3000) : r.Below(90);
      for (unsigned i = 0; i < len; ++i) data += static_cast<char>('a' + r.Below(26));
      static const char* const kEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\r\r\n", "\n\r"};
      data += kEnds[r.Below(7)];
    }
    Check(data, "seed " + std::to_string(seed));
  }
}

// The line end, or a Ctrl-Z, at each place around the first buffer's edge,
// around a 64-byte block's edge inside it and around the edges of the vectors
// inside a block.
TEST_P(LineBreaksTest, BreaksAtTheEdges) {
  struct Case {
    const char* what;
    std::string tail;  // placed so that it starts at `at`
  };
  const Case cases[] = {
      {"CR LF", "\r\nnext\r\n"},
      {"lone CR", "\rnext\r\n"},
      {"LF", "\nnext\n"},
      {"CR CR LF", "\r\r\nnext"},
      {"Ctrl-Z", "\x1Anext\r\n"},
      {"CR Ctrl-Z", "\r\x1A"},
      {"no line end", "x"},
      {"empty lines", "\r\n\n\r\r\nnext"},
      {"NUL", "\0next\r\n"s},
      {"NUL before CR LF", "\0\r\nnext"s},
      // LF, CR and 0x1A with the high bit set are characters (CP437).
      {"line ends + 0x80", "\x8A\x8D\x9A\r\nnext\x8A\r\n"},
  };
  const std::size_t edges[] = {kTextBufferSize, 64 * 7, 64 * 7 + 8, 64 * 7 + 16, 64 * 7 + 32};
  for (std::size_t edge : edges) {
    for (std::size_t back = 0; back <= 3; ++back) {
      for (const Case& c : cases) {
        std::size_t at = edge - back;
        // One line of 300 characters (cut to 255) ends right before `at`.
        std::string data(at, 'y');
        for (std::size_t i = 0; i + 300 < at; i += 50) data[i + 49] = '\n';
        data += c.tail;
        Check(data,
              std::string(c.what) + " at " + std::to_string(edge) + "-" + std::to_string(back));
      }
    }
  }
}

// A line of several buffers is read as its first 255 characters.
TEST_P(LineBreaksTest, LineLongerThanTheBuffer) {
  std::string data = "first\r\n";
  for (std::size_t i = 0; i < 2 * kTextBufferSize + 10; ++i)
    data += static_cast<char>('A' + i % 26);
  Check(data + "\r\nlast\r\n", "long line then more");
  Check(data, "long line without a line end");
}

bool OfStamp(const std::string& line, const std::string& stamp) {
  return line.size() >= 8 && line.compare(2, 6, stamp) == 0;
}

// Reads the data as the log parser does: runs of skipped lines of at most a
// random count, and a line read after every run that stopped short.  Every
// skipped line must be one of another day, every line read the next line of
// the byte-by-byte reading, and all of them must come out.  Returns the
// number of lines skipped.
std::size_t CheckSkippingOnce(const TextScanner* scanner, const std::string& data,
                              const std::vector<std::size_t>& blocks, bool inPlace, unsigned maxRun,
                              std::uint64_t seed, const std::string& what) {
  const std::string stamp = "16 Dec";
  const std::vector<std::string> want = ReferenceLines(data);
  MemoryPlatform sys;
  sys.AddFile("C:\\TEST.LOG", data);
  sys.plan.ShortReads(blocks);
  if (inPlace) sys.plan.InPlace();
  sys.recording = false;  // thousands of reads, none of them looked at
  auto f = std::make_unique<TextFile>();
  f->scanner = scanner;
  if (TextOpen(*f, sys, "C:\\TEST.LOG") != 0) {
    ADD_FAILURE() << what << ": the file did not open";
    return 0;
  }
  const LineStamp ls = TextLineStamp(stamp);
  Rng r{seed};
  std::size_t k = 0, skipped = 0;
  for (std::size_t guard = 0; guard <= 2 * want.size() + 2 * data.size() + 10; ++guard) {
    std::size_t most = 1 + r.Below(maxRun);
    std::size_t n = TextSkipLines(*f, ls, most);
    EXPECT_LE(n, most) << what;
    for (std::size_t i = 0; i < n; ++i, ++k) {
      if (k >= want.size()) {
        ADD_FAILURE() << what << ": skipped past the last line";
        return skipped;
      }
      if (OfStamp(want[k], stamp)) {
        ADD_FAILURE() << what << ": skipped line " << k + 1 << " of today";
        return skipped;
      }
    }
    skipped += n;
    if (n == most) continue;
    std::string_view line;
    bool got = false;
    EXPECT_EQ(TextReadLine(*f, &line, &got), 0) << what;
    if (!got) break;
    if (k >= want.size()) {
      ADD_FAILURE() << what << ": read past the last line";
      return skipped;
    }
    if (line != want[k]) {
      ADD_FAILURE() << what << ": line " << k + 1 << " reads \"" << line << "\"";
      return skipped;
    }
    ++k;
  }
  EXPECT_EQ(k, want.size()) << what;
  return skipped;
}

// The same with blocks read and with blocks shown in place; the number of
// lines skipped in the blocks read.
std::size_t CheckSkipping(const TextScanner* scanner, const std::string& data,
                          const std::vector<std::size_t>& blocks, unsigned maxRun,
                          std::uint64_t seed, const std::string& what) {
  CheckSkippingOnce(scanner, data, blocks, true, maxRun, seed, what + ", in place");
  return CheckSkippingOnce(scanner, data, blocks, false, maxRun, seed, what);
}

class SkipLinesTest : public ::testing::TestWithParam<const TextScanner*> {};
INSTANTIATE_TEST_SUITE_P(Scans, SkipLinesTest, ::testing::ValuesIn(TextScanners()),
                         ScannerTestName);

// Log-like lines of today, of other days (some passing the first look at
// columns 3, 4 and 7), short and long ones, with every kind of line end, a
// Ctrl-Z now and then, read in reads of many sizes.
TEST_P(SkipLinesTest, MatchesTheByteByByteReading) {
  static const char* const kDates[] = {"16 Dec", "15 Dec", "16 Feb", "16 Sep", "16 dec",
                                       "26 Dec", "15 Nov", "16 Nov", "16 Dez", "16  ec"};
  static const char* const kEnds[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\n", "\r", "\r\r\n"};
  const std::vector<std::vector<std::size_t>> reads = {
      {}, {97}, {1, 7, 64, 4093, 63, 65}, {kTextBufferSize - 5}};
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    Rng r{seed};
    std::string data;
    while (data.size() < 3 * kTextBufferSize + 1000) {
      unsigned kind = r.Below(100);
      std::string line;
      if (kind < 3) {
        line = std::string(r.Below(9), 'x');  // too short for a date
      } else {
        line = std::string("+ ") + kDates[kind < 13 ? 0 : r.Below(10)] + " 10:11:12 FD   ";
        unsigned len = kind == 99 ? 300 + r.Below(3000) : r.Below(50);
        for (unsigned i = 0; i < len; ++i) line += static_cast<char>('a' + r.Below(26));
      }
      data += line;
      data += kEnds[r.Below(100) < 90 ? 0 : r.Below(7)];
    }
    // A Ctrl-Z in the last part of some files ends them early.
    if (seed % 2 == 0) data[data.size() - 1 - r.Below(kTextBufferSize)] = '\x1A';
    for (std::size_t i = 0; i < reads.size(); ++i) {
      std::string what = "seed " + std::to_string(seed) + ", reads " + std::to_string(i);
      std::size_t lines = ReferenceLines(data).size();
      std::size_t skipped = CheckSkipping(GetParam(), data, reads[i], 150, seed, what);
      // Nine in ten lines are of other days; with whole buffers most of them
      // go by in runs.
      if (reads[i].empty() || reads[i][0] > 4096) {
        EXPECT_GT(skipped, lines / 2) << what;
      }
    }
  }
}

// A line of today right after lines of other days, with a buffer fill
// cutting it, its stamp or the CR LF before it at each place; a lone CR and
// a Ctrl-Z inside a run.
TEST_P(SkipLinesTest, CutsByBufferFillsAndStopsInsideARun) {
  const std::string other = "+ 15 Dec 10:11:12 FD   waiting\r\n";  // 33 bytes
  const std::string today = "+ 16 Dec 10:11:13 FD   Name: X\r\n";
  std::string data;
  for (int i = 0; i < 40; ++i) data += other;
  const std::size_t at = data.size();  // where today's line starts
  data += today + other + other;
  for (std::size_t cut = at - 4; cut <= at + 12; ++cut) {
    CheckSkipping(GetParam(), data, {cut}, 1000, 1,
                  "cut at " + std::to_string(cut) + ", line at " + std::to_string(at));
    CheckSkipping(GetParam(), data, {cut, 3}, 1000, 1, "cut at " + std::to_string(cut) + " then 3");
  }
  struct Case {
    const char* what;
    std::string line;  // put in place of the 20th line of other days
  };
  const Case cases[] = {
      {"lone CR", "+ 15 Dec 10:11:12 FD   wait\ring\r\n"},
      {"CR CR LF", "+ 15 Dec 10:11:12 FD   waiting\r\r\n"},
      {"Ctrl-Z", "+ 15 Dec 10:11:12 FD   wai\x1Ating\r\n"},
      {"Ctrl-Z first", "\x1A 15 Dec 10:11:12 FD   waiting\r\n"},
      {"short", "+ 16\r\n"},
      {"empty", "\r\n"},
      {"today", today},
      {"NUL", "+ 15 Dec 10:11:12 FD   wa\0ting\r\n"s},
      {"line ends + 0x80", "+ 15 Dec 10:11:12 FD   \x8A\x8D\x9A\r\n"},
  };
  for (const Case& c : cases) {
    std::string d;
    for (int i = 0; i < 40; ++i) d += i == 19 ? c.line : other;
    for (std::vector<std::size_t> blocks : {std::vector<std::size_t>{}, {64 * 5 + 3}})
      CheckSkipping(GetParam(), d, blocks, 1000, 2, c.what);
  }
}

// A run of lines of other days moved by one byte at a time, so that its CR LF
// pairs, the line of today after it and that line's stamp fall on each place
// of a 64-byte block and of the vectors inside it.
TEST_P(SkipLinesTest, LinesAtEachPlaceOfABlock) {
  const std::string other = "+ 15 Dec 10:11:12 FD   waiting\r\n";
  const std::string today = "+ 16 Dec 10:11:13 FD   Name: X\r\n";
  for (std::size_t shift = 0; shift < 64; ++shift) {
    std::string data(shift, 'x');
    data += "\r\n";
    for (int i = 0; i < 20; ++i) data += other;
    data += today + other + "+ 15 Dec 10:11:12 FD   no line end";
    CheckSkipping(GetParam(), data, {}, 1000, 3, "shift " + std::to_string(shift));
  }
}

}  // namespace
}  // namespace mivok
