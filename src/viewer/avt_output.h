// Showing rendered display-file screens: as plain text for scripts, as ANSI
// coloured text for a terminal and as an HTML page with the 16 PC colours.
//
// Characters are code page 437.  Where the output speaks UTF-8 each byte
// becomes its glyph (the control bytes too: 0x01 shows as the smiling face);
// where it speaks the PC character set the bytes go out as they are, but for
// the control bytes 0x01-0x1F and 0x7F, which would move a terminal or break
// the lines, and show as "." (0x00 as a blank).  Rows are written without
// their trailing blanks unless a colour is to be seen on them.
#pragma once

#include <string>
#include <string_view>

#include "viewer/avt_render.h"

namespace mivok {

// The text of one screen row (1-based) as bytes of code page 437, trailing
// blanks removed.
std::string AvtRowText(const AvtScreen& screen, int row);

// Appends the glyph of a code page 437 byte.
void AvtAppendGlyph(unsigned char ch, bool utf8, std::string& out);

// Appends the 25 rows of the screen, each ended by "\n", trailing blanks
// removed.
void AvtAppendText(const AvtScreen& screen, bool utf8, std::string& out);

// The line written between two screens of the text output: a form feed.
constexpr std::string_view kAvtPageSeparator = "\f\n";

// Appends the first `rows` rows with ANSI SGR colours (PC colours mapped to
// the ANSI order, bright colours as 90-97, blink as SGR 5), each row ended by
// an attribute reset and "\n".  Without colour the rows are plain text.
void AvtAppendAnsi(const AvtScreen& screen, bool utf8, bool colour, std::string& out,
                   int rows = kAvtRows);

// The last row (1-based) with anything to see on it, 0 for an empty screen.
int AvtLastUsedRow(const AvtScreen& screen);

// The SGR parameters for a PC attribute, e.g. "0;96;44" (without ESC [ m).
std::string AvtSgr(std::uint8_t attr);

// An HTML document: the head (styles for the 16 colours, monospace grid),
// one block per screen with its caption, and the end.  Self-contained: no
// scripts, fonts or pictures from elsewhere.
void AvtAppendHtmlHead(std::string_view title, std::string& out);
void AvtAppendHtmlScreen(const AvtScreen& screen, std::string_view caption, std::string& out);
void AvtAppendHtmlTail(std::string& out);
// A paragraph of text between the screens (a note that the rest was left out).
void AvtAppendHtmlNote(std::string_view text, std::string& out);

}  // namespace mivok
