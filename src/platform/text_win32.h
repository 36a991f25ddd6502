// Code page 437 texts and the Win32 wide-char calls.
//
// The program speaks code page 437 whatever code pages the system is set to;
// these conversions go through our own table so names, environment values
// and screen glyphs come out the same on every Windows.  Also the one table
// from Win32 error numbers to the DOS numbers the program speaks.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/text.h"

namespace mivok {

// Room for the longest path the wide calls take.
constexpr std::size_t kMaxWidePath = 32768;

// The character of byte b: control bytes stay control characters when
// `glyphs` is false (names), and show as the PC's pictures when true (screen).
wchar_t Cp437Char(unsigned char b, bool glyphs);

// Converts to a zero-terminated wide text; false when it does not fit.
bool Cp437ToWide(std::string_view text, wchar_t* out, std::size_t outSize);

// Converts n wide characters back; characters outside code page 437 become
// "?", and only the first 255 are kept.
Str WideToCp437(const wchar_t* text, std::size_t n);

// The DOS error number for a Win32 error of a read (or of a write).
int DosErrorFromWin32(unsigned long err, bool writing);

}  // namespace mivok
