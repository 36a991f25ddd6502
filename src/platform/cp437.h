// The glyphs of code page 437 as UTF-8, for terminals and reports that speak
// UTF-8 rather than the PC character set.
#pragma once

namespace mivok {

extern const char* const kCp437Utf8[256];

}  // namespace mivok
