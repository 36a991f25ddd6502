// The AVATAR renderer: each display code on small byte sequences, the screen
// edges, pages split at pauses, and input cut off or unknown.
#include "viewer/avt_render.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/avt_output.h"

namespace mivok {
namespace {

using namespace std::string_literals;

// An attribute is one byte, 0 to 255, so -1 can never match a real one. The attr members below are
// int for this reason.
constexpr int kAny = -1;

// Positions count from 1, as the renderer's cursor does; Check subtracts 1 before it indexes the
// cell array.
struct CellCheck {
  int row, col;
  unsigned char ch;
  int attr = kAny;  // kAny: not checked
};

struct Case {
  const char* name;
  // Must be built from an s literal, which keeps its length. The input for "go to row 0" holds a
  // zero byte in third place, and a plain char pointer would end there, after two of its four
  // bytes.
  std::string input;
  int row, col;  // cursor afterwards
  std::vector<CellCheck> cells;
  int attr = kAny;  // current attribute afterwards
};

// Starts from a default-constructed screen, so ansi is false and the AVATAR codes act. Pauses do
// not stop the drawing here: the result is the screen after the last byte.
AvtScreen Render(const std::string& input) {
  AvtScreen s;
  AvtRender(s, input);
  return s;
}

// Uses EXPECT throughout, so that one run reports every wrong cell of a case and still goes on to
// the next case. The trace adds the case name to each failure.
void Check(const Case& c) {
  SCOPED_TRACE(c.name);
  AvtScreen s = Render(c.input);
  EXPECT_EQ(s.row, c.row);
  EXPECT_EQ(s.col, c.col);
  if (c.attr != kAny) {
    EXPECT_EQ(s.attr, c.attr);
  }
  for (const CellCheck& k : c.cells) {
    const AvtCell& cell = s.cells[k.row - 1][k.col - 1];
    EXPECT_EQ(cell.ch, k.ch) << "cell " << k.row << "," << k.col;
    if (k.attr != kAny) {
      EXPECT_EQ(cell.attr, k.attr) << "cell " << k.row << "," << k.col;
    }
  }
}

// A hex escape in a C++ literal takes all the hex digits that follow it, so a literal is split
// where a digit or a letter from A to F comes next: "\x05" "AB". X is no hex digit and may follow
// directly.
TEST(AvtRender, ClearScreenAttributeAndBlink) {
  // The attribute code keeps the low seven bits: 0x8A gives 0x0A, and 0x89 after a DLE gives 0x09.
  // Blink adds 0x80 to the current attribute, so 0x03 becomes 0x83, until a clear or a new
  // attribute takes it off again.
  const Case cases[] = {
      {"clear empties the screen and homes the cursor",
       "\x16\x08\x05\x05"
       "AB\x0C"s,
       1,
       1,
       {{5, 5, ' ', 0x07}, {5, 6, ' ', 0x07}}},
      {"clear paints in the current colours",
       "\x16\x01\x1F\x0C"s,
       1,
       1,
       {{1, 1, ' ', 0x1F}, {25, 80, ' ', 0x1F}},
       0x1F},
      {"clear ends blink", "\x16\x01\x03\x16\x02\x0CX"s, 1, 2, {{1, 1, 'X', 0x03}}, 0x03},
      {"attribute sets colours", "\x16\x01\x1EX"s, 1, 2, {{1, 1, 'X', 0x1E}}},
      {"attribute ignores bit 7", "\x16\x01\x8AX"s, 1, 2, {{1, 1, 'X', 0x0A}}},
      {"attribute escaped by DLE, as the bulletins send it",
       "\x16\x01\x10\x89X"s,
       1,
       2,
       {{1, 1, 'X', 0x09}, {1, 2, ' ', 0x07}}},
      {"DLE escapes a DLE attribute", "\x16\x01\x10\x10X"s, 1, 2, {{1, 1, 'X', 0x10}}},
      {"blink sets bit 7", "\x16\x01\x03\x16\x02X"s, 1, 2, {{1, 1, 'X', 0x83}}},
      {"a new attribute ends blink", "\x16\x02\x16\x01\x03X"s, 1, 2, {{1, 1, 'X', 0x03}}},
  };
  for (const Case& c : cases) Check(c);
}

// The two kinds of move treat the edges differently. A go to with a row or column off the screen
// is ignored as a whole, while a single step at an edge leaves the cursor where it is. A line feed
// keeps the column: after "AB" the C lands in column 3 of row 2.
TEST(AvtRender, CursorMovesAndGoTo) {
  const Case cases[] = {
      {"go to row and column",
       "\x16\x08\x05\x0A"
       "X"s,
       5,
       11,
       {{5, 10, 'X', kAny}}},
      {"go to the last cell", "\x16\x08\x19\x50"s, 25, 80, {}},
      {"go to row 0 is ignored", "\x16\x08\x00\x05"s, 1, 1, {}},
      {"go to row 26 is ignored", "\x16\x08\x1A\x05"s, 1, 1, {}},
      {"go to column 81 is ignored", "\x16\x08\x02\x51"s, 1, 1, {}},
      {"up and left", "\x16\x08\x05\x05\x16\x03\x16\x05"s, 4, 4, {}},
      {"down and right", "\x16\x08\x05\x05\x16\x04\x16\x06"s, 6, 6, {}},
      {"up at the top row", "\x16\x08\x01\x05\x16\x03"s, 1, 5, {}},
      {"left at column 1", "\x16\x08\x05\x01\x16\x05"s, 5, 1, {}},
      {"down at the bottom row", "\x16\x08\x19\x05\x16\x04"s, 25, 5, {}},
      {"right at column 80", "\x16\x08\x05\x50\x16\x06"s, 5, 80, {}},
      {"carriage return and line feed", "AB\r\nC"s, 2, 2, {{2, 1, 'C', kAny}}},
      {"line feed alone goes straight down", "AB\nC"s, 2, 4, {{2, 3, 'C', kAny}}},
  };
  for (const Case& c : cases) Check(c);
}

// The repeated character comes before its count and is drawn as it stands, so 0x0C in that place
// does not clear the screen. 255 characters fill three rows of 80 and 15 cells of the fourth,
// which leaves the cursor in column 16. Clearing to the end of the row includes the cursor's own
// cell and does not move the cursor.
TEST(AvtRender, RepeatAndClearToEndOfRow) {
  const Case cases[] = {
      {"repeat shows the character n times",
       "\x16\x01\x09\x19\xC4\x03"s,
       1,
       4,
       {{1, 1, 0xC4, 0x09}, {1, 3, 0xC4, 0x09}, {1, 4, ' ', 0x07}}},
      {"repeat with n 0 shows nothing", "\x19\xC4\x00X"s, 1, 2, {{1, 1, 'X', kAny}}},
      {"a repeated control byte is a character", "\x19\x0C\x02"s, 1, 3, {{1, 2, 0x0C, kAny}}},
      {"repeat of 255 wraps onto the following rows",
       "\x19"
       "A\xFF"s,
       4,
       16,
       {{4, 15, 'A', kAny}, {4, 16, ' ', kAny}}},
      {"clear to the end of the row from the cursor, in the current attribute",
       "ABCDE\x16\x08\x01\x03\x16\x01\x1F\x16\x07"s,
       1,
       3,
       {{1, 2, 'B', 0x07}, {1, 3, ' ', 0x1F}, {1, 80, ' ', 0x1F}, {2, 1, ' ', 0x07}}},
  };
  for (const Case& c : cases) Check(c);
}

// The wrap happens as soon as column 80 is written, not when the next character arrives. An X
// written to row 25, column 80 therefore scrolls the screen at once: it ends up in row 24 and the
// cursor stands at row 25, column 1.
TEST(AvtRender, WrapsPastColumn80AndScrollsPastRow25) {
  const Case cases[] = {
      {"past column 80 onto the next row",
       "\x16\x08\x01\x50XY"s,
       2,
       2,
       {{1, 80, 'X', kAny}, {2, 1, 'Y', kAny}}},
      {"line end on the last row scrolls",
       "top\x16\x08\x19\x01"
       "A\r\nB"s,
       25,
       2,
       {{1, 1, ' ', kAny}, {24, 1, 'A', kAny}, {25, 1, 'B', kAny}}},
      {"the last cell scrolls when written",
       "\x16\x08\x02\x01"
       "2\x16\x08\x19\x50X"s,
       25,
       1,
       {{1, 1, '2', kAny}, {24, 80, 'X', kAny}, {25, 80, ' ', kAny}}},
  };
  for (const Case& c : cases) Check(c);
}

// Clear and fill take a height and a width counted from the cursor: 2 by 2 from row 1, column 2
// covers columns 2 and 3 of two rows and spares the H in column 4. Both scrolls take a line count,
// then top, left, bottom and right as screen positions, and leave the cursor alone. A pattern is
// its length, its bytes and a repeat count, so two bytes shown three times end at column 7.
TEST(AvtRender, AvatarPlusCodes) {
  const Case cases[] = {
      {"insert mode pushes the row right",
       "ABC\x16\x08\x01\x01\x16\x09X"s,
       1,
       2,
       {{1, 1, 'X', kAny}, {1, 2, 'A', kAny}, {1, 4, 'C', kAny}}},
      {"another code ends insert mode",
       "ABC\x16\x08\x01\x01\x16\x09\x16\x06X"s,
       1,
       3,
       {{1, 1, 'A', kAny}, {1, 2, 'X', kAny}, {1, 3, 'C', kAny}}},
      {"delete the character at the cursor",
       "ABC\x16\x08\x01\x01\x16\x0E"s,
       1,
       1,
       {{1, 1, 'B', kAny}, {1, 2, 'C', kAny}, {1, 3, ' ', kAny}}},
      {"clear an area from the cursor",
       "ABCD\r\nEFGH\x16\x08\x01\x02\x16\x0C\x1F\x02\x02"s,
       1,
       2,
       {{1, 1, 'A', 0x07}, {1, 2, ' ', 0x1F}, {2, 3, ' ', 0x1F}, {2, 4, 'H', 0x07}},
       0x1F},
      {"fill an area from the cursor",
       "\x16\x0D\x1E\xB0\x02\x03"s,
       1,
       1,
       {{1, 1, 0xB0, 0x1E}, {2, 3, 0xB0, 0x1E}, {1, 4, ' ', 0x07}, {3, 1, ' ', 0x07}}},
      {"fill an area clipped at the screen edge",
       "\x16\x08\x19\x50\x16\x0D\x1E\xB0\x09\x09"s,
       25,
       80,
       {{25, 80, 0xB0, 0x1E}, {24, 80, ' ', 0x07}}},
      {"scroll an area up",
       "\x16\x08\x02\x02"
       "A\x16\x08\x03\x02"
       "B\x16\x0A\x01\x01\x01\x03\x05"s,
       3,
       3,
       {{1, 2, 'A', kAny}, {2, 2, 'B', kAny}, {3, 2, ' ', kAny}}},
      {"scroll an area down",
       "\x16\x08\x01\x02"
       "A\x16\x08\x02\x02"
       "B\x16\x0B\x01\x01\x01\x03\x05"s,
       2,
       3,
       {{1, 2, ' ', kAny}, {2, 2, 'A', kAny}, {3, 2, 'B', kAny}}},
      {"scroll leaves columns outside the area",
       "\x16\x08\x02\x01"
       "AB\x16\x0A\x01\x01\x02\x03\x50"s,
       2,
       3,
       {{1, 2, 'B', kAny}, {1, 1, ' ', kAny}, {2, 1, 'A', kAny}, {2, 2, ' ', kAny}}},
      {"repeat a pattern",
       "\x16\x19\x02"
       "AB\x03"s,
       1,
       7,
       {{1, 5, 'A', kAny}, {1, 6, 'B', kAny}}},
      {"a pattern may hold codes",
       "\x16\x19\x04\x16\x01\x0C"
       "A\x02"s,
       1,
       3,
       {{1, 2, 'A', 0x0C}}},
  };
  for (const Case& c : cases) Check(c);
}

// These areas span columns 1 to 80, unlike the narrower ones above. Moving rows 1 to 3 down by two
// leaves only A, in row 3; B and C drop out of the area. In the last case Y starts on row 24 and Z
// on row 25, and two line feeds lift them to rows 22 and 23.
TEST(AvtRender, WholeRowsScrollAsABlock) {
  const Case cases[] = {
      {"whole rows up, the freed row blank",
       "A\r\nB\r\nC\x16\x0A\x01\x01\x01\x03\x50"s,
       3,
       2,
       {{1, 1, 'B', kAny}, {2, 1, 'C', kAny}, {3, 1, ' ', kAny}}},
      {"whole rows down by two",
       "A\r\nB\r\nC\x16\x0B\x02\x01\x01\x03\x50"s,
       3,
       2,
       {{1, 1, ' ', kAny}, {2, 1, ' ', kAny}, {3, 1, 'A', kAny}}},
      {"line feeds on the last row",
       "\x16\x08\x18\x01Y\r\nZ\n\n"s,
       25,
       2,
       {{22, 1, 'Y', kAny}, {23, 1, 'Z', kAny}, {25, 1, ' ', kAny}}},
  };
  for (const Case& c : cases) Check(c);
}

// A pattern shown n times draws what its bytes written out n times draw.
std::string Expanded(const std::string& pattern, int times) {
  std::string s;
  for (int t = 0; t < times; ++t) s += pattern;
  return s;
}

// Compares cells only; a caller that cares about the cursor checks it separately.
void ExpectSameCells(const AvtScreen& a, const AvtScreen& b) {
  for (int r = 0; r < kAvtRows; ++r)
    for (int c = 0; c < kAvtCols; ++c) {
      EXPECT_EQ(a.cells[r][c].ch, b.cells[r][c].ch) << r + 1 << "," << c + 1;
      EXPECT_EQ(a.cells[r][c].attr, b.cells[r][c].attr) << r + 1 << "," << c + 1;
    }
}

TEST(AvtRender, PatternsOfAScreenAreDrawnWhole) {
  // 25 rows of 80 characters in three colours: exactly one screen of work.
  const std::string row = "\x16\x01\x1E\x19=\x1A\x16\x01\x2F\x19-\x1B\x16\x01\x4C\x19#\x1B"s;
  // The row takes 18 bytes and draws 26 + 27 + 27 = 80 characters. Its length has to fit the
  // single length byte, so a row of more than 255 bytes would be cut short by the cast.
  const std::string file = "\x16\x19"s + static_cast<char>(row.size()) + row + "\x19"s;
  AvtScreen viaPattern = Render(file);
  AvtScreen written = Render(Expanded(row, 25));
  ExpectSameCells(viaPattern, written);
  EXPECT_EQ(viaPattern.row, written.row);
  EXPECT_EQ(viaPattern.col, written.col);
}

TEST(AvtRender, NestedRepeatsInAPatternStillFillTheScreen) {
  // 80 repeats of 255 characters shown 255 times would be five million
  // characters; a few screens of them already show all there is to see.
  std::string repeats;
  // Three bytes each, 240 in all, which still fits the pattern's one length byte; more than 85
  // repeats would not.
  for (int k = 0; k < 80; ++k) repeats += "\x19X\xFF"s;
  const std::string file = "\x16\x01\x1E\x16\x19"s + static_cast<char>(repeats.size()) + repeats +
                           "\xFF"s + "\x16\x01\x07Z"s;
  AvtScreen s = Render(file);
  // Every row above the cursor's is full; the Z comes right after the last X.
  ASSERT_EQ(s.row, kAvtRows);
  // The cursor's own row is left out because it may be only partly filled. ASSERT stops at the
  // first wrong cell instead of reporting up to 1920 of them.
  for (int r = 0; r < kAvtRows - 1; ++r)
    for (int c = 0; c < kAvtCols; ++c) {
      ASSERT_EQ(s.cells[r][c].ch, 'X') << r + 1 << "," << c + 1;
      ASSERT_EQ(s.cells[r][c].attr, 0x1E) << r + 1 << "," << c + 1;
    }
  // The cursor stands one past the Z and counts from 1, hence the 2. After whole repeats the
  // number of X is a multiple of 5, so the Z cannot fall in column 80 and wrap, which would make
  // this index negative.
  EXPECT_EQ(s.cells[s.row - 1][s.col - 2].ch, 'Z') << "the file goes on after the pattern";
}

// Only the lead byte is shown; the byte after it is read afresh. So in 0x16 0x16 0x01 0x0C the
// first 0x16 is drawn and the second starts an attribute code that colours the Z.
TEST(AvtRender, UnknownCodesShowTheirLeadByte) {
  const Case cases[] = {
      {"unknown code", "\x16\x7FZ"s, 1, 4, {{1, 1, 0x16, kAny}, {1, 2, 0x7F, kAny}, {1, 3, 'Z'}}},
      {"unknown code followed by a real one",
       "\x16\x16\x01\x0C"
       "Z"s,
       1,
       3,
       {{1, 1, 0x16, 0x07}, {1, 2, 'Z', 0x0C}}},
      {"characters below 32 that are no codes", "\x02\x1B"s, 1, 3, {{1, 1, 0x02}, {1, 2, 0x1B}}},
      {"bell, one-second wait and end-of-file mark are not shown",
       "\x07\x17\x1AX"s,
       1,
       2,
       {{1, 1, 'X'}}},
  };
  for (const Case& c : cases) Check(c);
}

// A code cut off by the end of the input draws nothing and moves nothing.
TEST(AvtRender, CodesCutOffAtTheEndAreDropped) {
  // The tails end at different points within a code. The last two differ in kind: one announces
  // five pattern bytes and has two, the other has its whole pattern but no repeat count.
  const std::string cut[] = {
      "\x16"s,
      "\x16\x01"s,
      "\x16\x01\x10"s,
      "\x16\x08"s,
      "\x16\x08\x05"s,
      "\x19"s,
      "\x19\xC4"s,
      "\x16\x0A\x01\x01\x01\x03"s,
      "\x16\x0B"s,
      "\x16\x0C\x1F"s,
      "\x16\x0D\x1F\xB0"s,
      "\x16\x19\x05"
      "AB"s,
      "\x16\x19\x02"
      "AB"s,
  };
  for (const std::string& tail : cut) {
    SCOPED_TRACE(testing::PrintToString(tail));
    AvtScreen s;
    // The prefix moves the cursor and sets a colour other than the default, so a code applied by
    // half would show: the cut-off 0x16 0x0C 0x1F must not leave 0x1F as the current attribute.
    std::string input = "\x16\x01\x0EX"s + tail;
    std::size_t pos = 0;
    EXPECT_EQ(AvtRenderUntilPause(s, input, &pos), AvtStop::kEnd);
    // The dropped bytes still count as used, so a caller that goes on from pos does not meet them
    // again.
    EXPECT_EQ(pos, input.size());
    EXPECT_EQ(s.row, 1);
    EXPECT_EQ(s.col, 2);
    EXPECT_EQ(s.attr, 0x0E);
    EXPECT_EQ(AvtRowText(s, 1), "X");
    for (int r = 2; r <= kAvtRows; ++r) EXPECT_EQ(AvtRowText(s, r), "") << r;
  }
}

// Any byte soup, cut anywhere: the cursor stays on the screen and the input
// is read to its end (memory faults show under the sanitizer build).
TEST(AvtRender, ArbitraryBytesStayOnTheScreen) {
  // A byte listed twice is drawn twice as often.
  const unsigned char pool[] = {0x01, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x10, 0x16, 0x19,
                                0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0A,
                                0x0B, 0x0C, 0x0D, 0x0E, 0x19, 0xFF, 0x50, 0x1A, 'A'};
  // A fixed seed gives the same inputs on every run, so a failure can be repeated. The unsigned
  // arithmetic below wraps by definition.
  std::uint32_t seed = 12345;
  for (int round = 0; round < 3000; ++round) {
    std::string input;
    // Lengths run from 1 to 40 and start over, 75 inputs of each.
    int len = 1 + round % 40;
    for (int i = 0; i < len; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Takes the high half because the low bits of such a generator repeat after short periods.
      // With 27 bytes in the pool, picks 27 to 34 fall outside it, so 8 in 35 bytes are arbitrary
      // ones.
      unsigned pick = (seed >> 16) % (sizeof pool + 8);
      input += static_cast<char>(pick < sizeof pool ? pool[pick] : (seed >> 8) & 0xFF);
    }
    AvtScreen s;
    std::size_t pos = 0;
    // Ends because each pause uses up its own byte, so pos moves on with every call.
    while (AvtRenderUntilPause(s, input, &pos) == AvtStop::kPause) {
    }
    ASSERT_EQ(pos, input.size()) << testing::PrintToString(input);
    ASSERT_TRUE(s.row >= 1 && s.row <= kAvtRows && s.col >= 1 && s.col <= kAvtCols)
        << testing::PrintToString(input);
  }
}

TEST(AvtRender, PausesSplitPages) {
  struct PageCase {
    const char* name;
    std::string input;
    std::vector<std::string> firstRows;  // row 1 of each page
  };
  // In the first case the clear and line end after the second pause bring no third page. In the
  // last one both pauses lie inside the pattern, so the two A's share a single page.
  const PageCase cases[] = {
      {"a page at every pause, none after a closing pause and clear",
       "\x0C"
       "one\x01\x0C\r\n\x0C"
       "two\x01\x0C\r\n"s,
       {"one", "two"}},
      {"text after the last pause is a page of its own",
       "one\x01\x0C"
       "two"s,
       {"one", "two"}},
      {"no pause: the end is the only page", "one"s, {"one"}},
      {"an empty file is one empty page", ""s, {""}},
      {"a pause inside a pattern does not split",
       "\x16\x19\x02"
       "A\x01\x02"s,
       {"AA"}},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<AvtScreen> pages = AvtRenderPages(c.input);
    // Has to stop the test on a mismatch, since the loop below indexes firstRows by page number.
    ASSERT_EQ(pages.size(), c.firstRows.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(AvtRowText(pages[i], 1), c.firstRows[i]) << "page " << i + 1;
    }
  }
}

TEST(AvtRender, PauseStopsTheRenderingWhereTheCallerCanShowThePage) {
  AvtScreen s;
  std::string input =
      "A\x01"
      "B"s;
  std::size_t pos = 0;
  EXPECT_EQ(AvtRenderUntilPause(s, input, &pos), AvtStop::kPause);
  // Both the A and the pause byte are used, so the next call starts at the B.
  EXPECT_EQ(pos, 2u);
  EXPECT_EQ(s.pages, 1);
  EXPECT_EQ(AvtRowText(s, 1), "A");
  EXPECT_EQ(AvtRenderUntilPause(s, input, &pos), AvtStop::kEnd);
  // The pause neither clears the screen nor moves the cursor, so the B joins the A of the finished
  // page.
  EXPECT_EQ(AvtRowText(s, 1), "AB");
  // One page has been counted by now, so this holds only because the B was drawn after the pause.
  EXPECT_TRUE(AvtShowFinalPage(s));
}

}  // namespace
}  // namespace mivok
