/*
 * Drives the console model on an in-memory screen and checks what it leaves there: row text, cell
 * attributes and the cursor. Tests that depend on position first call StartScreen, then write,
 * move or change colours through the Con functions, and read the result back from the platform.
 * Rows and columns count from 1, and the screen is 25 by 80. The last test also covers a pending
 * break, which ends the run from inside a write.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "platform/platform_memory.h"
#include "support/run_end.h"

namespace mivok {
namespace {

// GoogleTest builds a new fixture for each test, so no screen or attribute carries over. sys must
// stay declared before con, which is bound to its console.
struct ConsoleTest : ::testing::Test {
  MemoryPlatform sys;
  Console& con = sys.console();

  void ExpectCursor(int row, int col) {
    EXPECT_EQ(ConWhereY(con), row);
    EXPECT_EQ(ConWhereX(con), col);
  }
};

TEST_F(ConsoleTest, LineFeedAloneKeepsTheColumnLineEndReturns) {
  sys.StartScreen(10, 5);
  ConWrite(con, "ab");
  ExpectCursor(10, 7);
  ConLineFeed(con);
  ExpectCursor(11, 7);
  ConWrite(con, "c");
  EXPECT_EQ(sys.Row(11), "      c");
  ConLineEnd(con);
  ExpectCursor(12, 1);
  ConWrite(con, "de\rX");  // a carriage return alone goes back to column 1
  EXPECT_EQ(sys.Row(12), "Xe");
  ExpectCursor(12, 2);
}

TEST_F(ConsoleTest, ColourRules) {
  // Worked cases: colour 20 on 0x17 keeps background 0x10, takes 20 & 15 = 4 and adds blink 0x80,
  // giving 0x94. Background 3 on 0x9E keeps 0x8E and adds 0x30, giving 0xBE.
  struct Case {
    std::uint8_t before;
    bool foreground;  // else background
    int color;
    std::uint8_t after;
  } cases[] = {
      {0x17, true, 14, 0x1E},   // background kept
      {0x17, true, 20, 0x94},   // above 15: blink on, low four bits
      {0x17, true, 16, 0x90},   //
      {0x17, true, 31, 0x9F},   //
      {0x94, true, 7, 0x17},    // 15 or less: blink off
      {0x94, true, 15, 0x1F},   //
      {0x9E, false, 3, 0xBE},   // foreground and blink kept
      {0x07, false, 12, 0x47},  // low three bits
      {0x47, false, 0, 0x07},   //
  };
  for (const auto& c : cases) {
    con.attr = c.before;
    if (c.foreground) {
      ConSetForeground(con, c.color);
    } else {
      ConSetBackground(con, c.color);
    }
    EXPECT_EQ(con.attr, c.after) << std::hex << int(c.before) << (c.foreground ? " fg " : " bg ")
                                 << std::dec << c.color;
  }
}

TEST_F(ConsoleTest, TextTakesTheCurrentAttribute) {
  sys.StartScreen(3, 1);
  ConSetForeground(con, 14);
  ConSetBackground(con, 1);
  ConWrite(con, "a");
  ConSetForeground(con, 7);
  ConWrite(con, "b");
  EXPECT_EQ(sys.AttrAt(3, 1), 0x1E);
  EXPECT_EQ(sys.AttrAt(3, 2), 0x17);
}

TEST_F(ConsoleTest, MovesOutsideTheScreenAreIgnored) {
  sys.StartScreen(7, 9);
  // One bad coordinate drops the whole move: {5, 0} must not even take row 5, and nothing is
  // clamped to the edge.
  const int outside[][2] = {{5, 0}, {5, 81}, {0, 5}, {26, 5}, {-1, -1}, {3, 200}};  // row, col
  for (const auto& m : outside) {
    ConGoTo(con, m[0], m[1]);
    ExpectCursor(7, 9);
  }
  ConGoTo(con, 25, 80);
  ExpectCursor(25, 80);
  ConGoTo(con, 1, 1);
  ExpectCursor(1, 1);
}

TEST_F(ConsoleTest, BottomRowScrollsUp) {
  sys.StartScreen(1);
  ConWrite(con, "top");
  ConGoTo(con, 2, 1);
  ConWrite(con, "second");
  ConGoTo(con, 25, 4);
  ConWrite(con, "bottom");
  // The scroll moves row 2 to row 1, so "top" is lost and the cursor stays on row 25.
  ConLineEnd(con);
  ExpectCursor(25, 1);
  EXPECT_EQ(sys.Row(1), "second");
  EXPECT_EQ(sys.Row(24), "   bottom");
  EXPECT_EQ(sys.Row(25), "");
  // A line feed alone at the bottom scrolls too and keeps the column.
  ConWrite(con, "xy");
  ConLineFeed(con);
  ExpectCursor(25, 3);
  EXPECT_EQ(sys.Row(24), "xy");
  EXPECT_EQ(sys.Row(23), "   bottom");
}

TEST_F(ConsoleTest, WritingPastColumn80ContinuesOnTheNextRow) {
  sys.StartScreen(3, 79);
  ConWrite(con, "abc");
  EXPECT_EQ(sys.Row(3), std::string(78, ' ') + "ab");
  EXPECT_EQ(sys.Row(4), "c");
  ExpectCursor(4, 2);
  // In the bottom right corner the screen scrolls.
  ConGoTo(con, 25, 80);
  // x fills the corner cell; y needs a new row, so x ends up on row 24.
  ConWrite(con, "xy");
  EXPECT_EQ(sys.Row(24), std::string(79, ' ') + "x");
  EXPECT_EQ(sys.Row(25), "y");
  ExpectCursor(25, 2);
}

TEST_F(ConsoleTest, StartAttributeIsTheCellUnderTheCursorWithoutBlink) {
  struct Case {
    std::uint8_t cell, current;
  } cases[] = {{0x07, 0x07}, {0x1E, 0x1E}, {0x9E, 0x1E}, {0xF0, 0x70}};
  for (const auto& c : cases) {
    sys.StartScreen(12, 40, c.cell);
    EXPECT_EQ(con.attr, c.current) << std::hex << int(c.cell);
    ExpectCursor(12, 40);
  }
}

TEST_F(ConsoleTest, PendingBreakShowsCaretCAtTheNextOutputAndEnds255) {
  volatile std::sig_atomic_t pressed = 0;
  con.breakFlag = &pressed;
  sys.StartScreen(5, 1);
  ConWrite(con, "ok");
  pressed = 1;
  // Colour changes and moves are no output: the break waits.
  ConSetForeground(con, 14);
  // Column 3 stays blank, hence the space in "ok ^C" below.
  ConGoTo(con, 5, 4);
  EXPECT_EQ(sys.Row(5), "ok");
  EXPECT_EQ(test::EndCode([&] { ConWrite(con, "never shown"); }), 255);
  EXPECT_EQ(sys.Row(5), "ok ^C");
  EXPECT_EQ(sys.Row(6), "");
  ExpectCursor(6, 1);
}

}  // namespace
}  // namespace mivok
