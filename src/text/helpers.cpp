// The shared text functions: trimming, German upper-casing, paths, numbers.
#include "text/helpers.h"

namespace mivok {

// Builds, trims, converts and cuts short texts by working on views and returning a new Str, or a
// view into the argument in the case of Copy. Results held in a Str end at 255 characters, and
// what does not fit is cut without notice. Positions given to or returned by Pos and Copy count
// from 1, which leaves 0 free to mean not found. TwoDigits builds on DecimalText, and UpperCaseDe
// applies UpCaseCharDe byte by byte.
Str TrimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return Str(s.substr(i));
}

Str TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return Str(s.substr(0, n));
}

Str Trimmed(std::string_view s) {
  return TrimLeft(TrimRight(s));
}

char UpCaseAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char UpCaseCharDe(char c) {
  // Where char is signed, byte 132 would be negative and match none of the cases below.
  auto u = static_cast<unsigned char>(c);
  switch (u) {
    case 132:
      return static_cast<char>(142);  // ä -> Ä
    case 129:
      return static_cast<char>(154);  // ü -> Ü
    case 148:
      return static_cast<char>(153);  // ö -> Ö
    default:
      break;
  }
  return UpCaseAscii(c);
}

Str UpperCaseDe(std::string_view s) {
  Str r(s);
  for (std::size_t i = 0; i < r.len; ++i) r.data[i] = UpCaseCharDe(r.data[i]);
  return r;
}

// Removes all trailing backslashes before adding one, so an empty path and a path of backslashes
// alone both become a single backslash.
Str WithBackslash(std::string_view path) {
  std::size_t n = path.size();
  while (n > 0 && path[n - 1] == '\\') --n;
  Str r(path.substr(0, n));
  r.Append('\\');  // dropped when the path already fills all 255 characters
  return r;
}

Str TwoDigits(std::uint16_t n) {
  Str r = DecimalText(n);
  // Only one-digit numbers are padded; 100 stays "100".
  if (r.len == 1) {
    Str z("0");
    z.Append(r.view());
    return z;
  }
  return r;
}

// Letters get their value whatever the base; ReadInteger refuses them in decimal by comparing with
// base.
static int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::int32_t ReadInteger(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i == s.size()) return 0;
  int base = 10;
  bool negative = false;
  if (s[i] == '$') {
    base = 16;
    ++i;
  } else if (s[i] == '+' || s[i] == '-') {
    negative = s[i] == '-';
    ++i;
  }
  // A lone sign or "$" has no digits and reads as 0.
  if (i == s.size()) return 0;
  // Work in 64 bits and stop as soon as the value leaves the int32 range, so
  // a text of a thousand digits cannot overflow anything.
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    int d = HexValue(s[i]);
    if (d < 0 || d >= base) return 0;
    v = v * base + d;
    // The limit is one above the largest int32 so that -2147483648 gets through. The check after
    // the sign is applied then refuses a positive 2147483648.
    if (v > 0x80000000LL) return 0;
  }
  if (negative) v = -v;
  if (v > 0x7FFFFFFFLL || v < -0x80000000LL) return 0;
  return static_cast<std::int32_t>(v);
}

std::size_t Pos(std::string_view needle, std::string_view hay) {
  // find would report an empty needle at the start, which would come out as position 1.
  if (needle.empty()) return 0;
  std::size_t p = hay.find(needle);
  return p == std::string_view::npos ? 0 : p + 1;
}

std::string_view Copy(std::string_view s, std::size_t start, std::size_t count) {
  if (start < 1) start = 1;
  if (start > s.size()) return {};
  return s.substr(start - 1, count);
}

// Digits come out lowest first, so the buffer is filled from its end. The longest result, the
// smallest int64, takes 20 of the 24 characters.
Str DecimalText(std::int64_t n) {
  char buf[24];
  int i = sizeof buf;
  bool neg = n < 0;
  // Negating as unsigned also works for the smallest int64, whose positive value does not fit the
  // signed type.
  std::uint64_t u = neg ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  do {
    buf[--i] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  if (neg) buf[--i] = '-';
  return Str(std::string_view(buf + i, sizeof buf - i));
}

Str MiddleCut(std::string_view s, std::size_t width) {
  if (s.size() <= width) return Str(s);
  if (width <= 3) return Str(s.substr(0, width));
  std::size_t keep = width - 3;
  // The end gets the odd character: width 16 keeps 13, 6 in front and 7 behind.
  std::size_t head = keep / 2;
  Str cut(s.substr(0, head));
  cut.Append("...");
  cut.Append(s.substr(s.size() - (keep - head)));
  return cut;
}

Str Printable(std::string_view s) {
  Str out(s);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Unsigned, so that umlauts and other bytes from 128 up do not count as below 32.
    auto c = static_cast<unsigned char>(out.data[i]);
    if (c < 0x20 || c == 0x7F) out.data[i] = '?';
  }
  return out;
}

}  // namespace mivok
