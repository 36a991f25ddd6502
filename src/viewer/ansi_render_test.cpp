// The viewer on ANSI files: escape sequences drawn as an ANSI-BBS terminal
// draws them, and which files count as ANSI.
#include <gtest/gtest.h>

#include <string>

#include "viewer/avt_render.h"

namespace mivok {
namespace {

using namespace std::string_literals;

// Row and column count from 1, as in the escape sequences, so the check takes one off each to
// reach the cell.
struct Expected {
  int row, col;
  unsigned char ch;
  std::uint8_t attr;
};

// In the first case 1 sets bold and 34 is PC colour 1, which bold raises by 8 to 0x09; the later 0
// drops bold, 37 gives 7 and 44 background 1, hence 0x17.
TEST(AnsiRenderTest, SequencesActOnTheScreen) {
  const struct {
    const char* what;
    std::string data;
    // Each case has to fill both entries: one left out would be row 0, column 0 and index the
    // screen at -1.
    Expected cells[2];
  } cases[] = {
      {"colours: bold is the bright half, red and blue trade places",
       "\x1b[0;1;34;40mA\x1b[0;37;44mB"s,
       {{1, 1, 'A', 0x09}, {1, 2, 'B', 0x17}}},
      {"bright foregrounds by number, reset by an empty SGR",
       "\x1b[91mA\x1b[mB"s,
       {{1, 1, 'A', 0x0C}, {1, 2, 'B', 0x07}}},
      {"bold ends with 22, blink with 5",
       "\x1b[1;32mA\x1b[22;5mB"s,
       {{1, 1, 'A', 0x0A}, {1, 2, 'B', 0x82}}},
      {"cursor position, default home",
       "\x1b[3;5HA\x1b[HB"s,
       {{3, 5, 'A', 0x07}, {1, 1, 'B', 0x07}}},
      {"clear screen homes the cursor", "xyz\x1b[2JA"s, {{1, 1, 'A', 0x07}, {1, 2, ' ', 0x07}}},
      {"cursor moves and clear to the end of the row",
       "abcdef\x1b[3D\x1b[KZ\x1b[B\x1b[2CY"s,
       {{1, 4, 'Z', 0x07}, {2, 7, 'Y', 0x07}}},
      {"AVATAR lead bytes are characters here (0x01 stays the pause)",
       "\x16\x01\x10\x89"s,
       {{1, 1, 0x16, 0x07}, {1, 2, 0x10, 0x07}}},
      {"a sequence cut off is dropped", "A\x1b[1;3"s, {{1, 1, 'A', 0x07}, {1, 2, ' ', 0x07}}},
  };
  for (const auto& c : cases) {
    AvtScreen screen;
    // With ANSI mode off, ESC would be drawn as a glyph and 0x16 would start an AVATAR code.
    AvtReset(screen, true);
    AvtRender(screen, c.data);
    for (const Expected& e : c.cells) {
      const AvtCell& cell = screen.cells[e.row - 1][e.col - 1];
      EXPECT_EQ(cell.ch, e.ch) << c.what << " at " << e.row << "," << e.col;
      EXPECT_EQ(cell.attr, e.attr) << c.what << " at " << e.row << "," << e.col;
    }
  }
}

TEST(AnsiRenderTest, ThePauseEndsAPage) {
  // Nothing is drawn after the second 0x01, so the end of the data must not add a third page.
  const auto pages = AvtRenderPages("\x1b[2J\x1b[HEins\r\n\x01\x1b[2J\x1b[HZwei\r\n\x01"s, true);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].cells[0][0].ch, 'E');
  EXPECT_EQ(pages[1].cells[0][0].ch, 'Z');
}

// The extension decides first, in capitals or not; then the bytes must hold an ESC [ and neither
// 0x16 nor 0x19. ANS without a dot is no extension.
TEST(AnsiRenderTest, AnsiFilesByExtensionOrContent) {
  const struct {
    const char* name;
    std::string data;
    bool ansi;
  } cases[] = {
      {"MAILIN.ANS", "plain", true},
      {"mailin.ans", "", true},
      {"MAILIN.AVT", "\x1b[0m text", true},
      {"MAILIN.AVT", "\x16\x01\x10\x89\x1b[0m", false},
      {"MAILIN.BBS", "\x19 \x05\x1b[0m", false},
      {"MAILIN.ASC", "\x0C text\r\n\x01\r\n", false},
      {"ANS", "x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(AvtIsAnsiFile(c.name, c.data), c.ansi) << c.name;
}

}  // namespace
}  // namespace mivok
