// The glyphs of code page 437 as UTF-8, for terminals and reports that speak
// UTF-8 rather than the PC character set, and as plain ASCII for those whose
// locale has neither (cron mail under the C locale).
#pragma once

#include <string_view>

namespace mivok {

extern const char* const kCp437Utf8[256];

// The ASCII stand-in of a code page 437 character: ASCII itself as it is,
// the umlauts spelt out (ue, Oe, ss), other letters without their accents,
// the frame characters as - | +, blocks and shades as #, the rest a close
// sign.  One to three characters, never empty.
std::string_view Cp437Ascii(unsigned char c);

}  // namespace mivok
