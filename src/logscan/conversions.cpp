// Field conversions: a log line's time, speed and byte totals turned into the
// short texts of a session record.
//
// All three are pure.  Byte totals are whole byte counts held in doubles; the
// only rounding is the one FormatBytes does on purpose, and it is done exactly
// (no detour through printf's rounding of binary fractions, which would turn
// 1.25 into 1.2).
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "logscan/logscan.h"
#include "text/helpers.h"

namespace mivok {

namespace {

// TwoDigits for any hour: a value above 65535 is written with all its digits.
Str TwoDigitsWide(std::int64_t n) {
  if (n <= 65535) return TwoDigits(static_cast<std::uint16_t>(n));
  return DecimalText(n);
}

// Nearest whole number, a value halfway between two going to the even one.
// Exact for every double (floor and the differences below lose nothing).
double RoundHalfEven(double x) {
  double f = std::floor(x);
  double d = x - f;
  if (d > 0.5) return f + 1;
  if (d < 0.5) return f;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

// x (not negative) with one decimal, a value halfway between two tenths going
// up.  The tenths are computed on the exact binary value of x.
Str OneDecimal(double x) {
  if (!(x < 9.0e15)) {
    // Only absurd totals get here; such doubles are whole numbers already,
    // and printf writes whole numbers exactly.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.1f", x);
    return Str(std::string_view(buf));
  }
  int e = 0;
  double f = std::frexp(x, &e);  // x = f * 2^e, f in [0.5, 1)
  auto m = static_cast<std::uint64_t>(std::ldexp(f, 53));
  int shift = 53 - e;  // x = m / 2^shift, shift >= 0 as x < 2^53
  std::uint64_t tenths = 0;
  if (shift == 0) {
    tenths = m * 10;
  } else if (shift <= 60) {
    // m * 10 < 2^57; adding half of 2^shift and cutting is "half up".
    tenths = (m * 10 + (std::uint64_t{1} << (shift - 1))) >> shift;
  }  // else x < 2^-7: 10 x + 0.5 < 1, so no tenths at all
  Str r = DecimalText(static_cast<std::int64_t>(tenths / 10));
  r.Append('.');
  r.Append(static_cast<char>('0' + tenths % 10));
  return r;
}

constexpr const char* kByteUnits[4] = {"", " Kb", " Mb", " Gb"};  // 1..3 used

}  // namespace

Str ShortTime(std::string_view t) {
  std::size_t p = Pos(":", t);
  std::string_view rest = p == 0 ? t : t.substr(p);
  std::string_view hoursText;
  std::string_view minSec;
  if (Pos(":", rest) != 0) {
    hoursText = t.substr(0, p - 1);
    minSec = rest;
  } else {
    hoursText = "00";
    minSec = t;
  }
  std::size_t q = Pos(":", minSec);
  std::string_view minutesText = q == 0 ? std::string_view() : minSec.substr(0, q - 1);
  std::string_view secondsText = q == 0 ? minSec : minSec.substr(q);

  // The front-end writes no signs; a negative field is read as 0 like any
  // other unreadable one.  64 bits keep the carries of huge fields exact.
  std::int64_t h = ReadInteger(hoursText);
  std::int64_t m = ReadInteger(minutesText);
  std::int64_t s = ReadInteger(secondsText);
  if (h < 0) h = 0;
  if (m < 0) m = 0;
  if (s < 0) s = 0;
  m += s / 60;  // the seconds left over are dropped
  h += m / 60;
  m %= 60;  // hours are not wrapped at 24

  Str r = TwoDigitsWide(h);
  r.Append(':');
  r.Append(TwoDigitsWide(m).view());
  return r;
}

Str FormatSpeed(std::string_view t) {
  std::size_t n = t.size();
  // A connection line without a speed leaves the column blank.
  if (n == 0) return Str();
  std::string_view k = n > 3 ? t.substr(0, n - 3) : std::string_view();
  char d = n >= 3 ? t[n - 3] : t[0];
  Str r(k);
  r.Append('k');
  if (d != '0') r.Append(d);
  return r;
}

Str FormatBytes(double total) {
  double x = total;
  double n = RoundHalfEven(x);
  if (!(n > 0)) return Str("---");
  if (n < 1024) {
    Str r = DecimalText(static_cast<std::int64_t>(n));
    r.Append("  b");
    return r;
  }
  int u = 0;
  // " Gb" is the last unit: a total of a terabyte or more stays in Gb.
  while (u < 3 && RoundHalfEven(x) >= 1024) {
    x /= 1024;
    ++u;
  }
  Str r = OneDecimal(x);
  r = Trimmed(r.view());
  r.Append(kByteUnits[u]);
  return r;
}

}  // namespace mivok
