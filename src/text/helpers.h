// The small text functions every part of the program shares.
//
// Trimming (a blank is character 32 only, tabs stay), German upper-casing in
// code page 437, directory paths with exactly one trailing backslash, two-digit
// numbers and a strict whole-number reader.  All are pure: they take their
// argument by value and return a new text of at most 255 characters.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/text.h"

namespace mivok {

Str TrimLeft(std::string_view s);
Str TrimRight(std::string_view s);
// TrimRight first, then TrimLeft: what the program calls "trimmed".
Str Trimmed(std::string_view s);
// a-z to A-Z, every other byte as it is: how file names compare.
char UpCaseAscii(char c);
// UpCaseAscii, and the umlauts of code page 437 too.
char UpCaseCharDe(char c);
Str UpperCaseDe(std::string_view s);
Str WithBackslash(std::string_view path);
Str TwoDigits(std::uint16_t n);
// Optional blanks, then a whole number ("+"/"-" and decimal digits, or "$" and
// hex digits) and nothing else; 0 for anything else or outside int32.
std::int32_t ReadInteger(std::string_view s);

// 1-based position of the first occurrence of needle in hay, 0 when absent.
std::size_t Pos(std::string_view needle, std::string_view hay);
// Characters from 1-based position start, at most count of them (the rest of
// the text when count is past its end); empty when start is past the end.
std::string_view Copy(std::string_view s, std::size_t start, std::size_t count);
// The text with every control byte (below 32, and 127) shown as "?", as
// texts from outside are written where they would otherwise act on a screen.
Str Printable(std::string_view s);
// Decimal text of n, no sign for positive numbers, no blanks.
Str DecimalText(std::int64_t n);
// s when it has at most width characters; else its start and its end with
// "..." between them, width characters in all (a path keeps its file name).
Str MiddleCut(std::string_view s, std::size_t width);

}  // namespace mivok
