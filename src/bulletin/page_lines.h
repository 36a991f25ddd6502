// The pieces every AVATAR bulletin page is made of, the day's and the
// period's alike: the attributes and frame characters, the colour and repeat
// codes, and the lines that open and close a page (header, footer, pause).
//
// The day's writer and the week and month bulletins build their pages from
// these, so both kinds of page carry the same frame byte for byte and the
// forms translate them the same way.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/text.h"

namespace mivok {

// One line of a page, built in a fixed buffer (the widest, a header with a
// 42-character BBS name, takes about a hundred bytes).
using PageLine = Str;

// The header has room for a BBS name of this many characters (it then ends
// in column 79 of an 80-column line); the footer for a title of this many.
constexpr int kBbsNameWidth = 42;
constexpr int kTitleWidth = 40;

// Attributes of the display files (bit 7 set in all of them).
constexpr std::uint8_t kHeaderAttr = 0x97;   // light grey on blue
constexpr std::uint8_t kTitleAttr = 0x8F;    // white
constexpr std::uint8_t kFrameAttr = 0x89;    // light blue
constexpr std::uint8_t kHeadingAttr = 0x8A;  // light green
constexpr std::uint8_t kValueAttr = 0x83;    // cyan
constexpr std::uint8_t kPlainAttr = 0x87;    // light grey

// Box characters of code page 437.
constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';
constexpr char kTeeDown = '\xC2';
constexpr char kTeeUp = '\xC1';

// The colour code, with the DLE escape so that the blink bit 7 is taken.
void AddColour(PageLine& line, std::uint8_t attr);
// The repeat code: ch shown count times; the count is one byte.
void AddRepeat(PageLine& line, char ch, int count);
// The go-to code, 1-based row and column.
void AddGoTo(PageLine& line, int row, int col);

// Line 1 of a page: clear screen, the program's name and the 21-character
// notice of the bulletin's kind, the BBS name (at most 42 characters) ending
// in column 79, the cursor back to row 1 column 3 in the title's colour.
PageLine HeaderLine(std::string_view notice, std::string_view bbsName);
// Line 22: the title (at most 40 characters) and "(Seite m/n)" from column 65.
PageLine FooterLine(std::string_view title, int page, int pageCount);
// Line 23: pause, clear screen.
PageLine EndOfPageLine();

}  // namespace mivok
