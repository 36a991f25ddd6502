// The field conversions on any input: ShortTime and FormatSpeed on texts,
// FormatBytes on doubles made from the same bytes.  Besides "no crash" each
// result must keep the shape the bulletin relies on.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "logscan/logscan.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// "HH:MM": at least two digits, a colon, exactly two digits below 60.
void CheckShortTime(std::string_view t) {
  mivok::Str r = mivok::ShortTime(t);
  std::string_view v = r.view();
  std::size_t colon = v.find(':');
  Check(colon != std::string_view::npos && colon >= 2);
  for (std::size_t i = 0; i < colon; ++i) Check(IsDigit(v[i]));
  Check(v.size() == colon + 3 && IsDigit(v[colon + 1]) && IsDigit(v[colon + 2]));
  Check(v[colon + 1] < '6');
}

// n - 1 characters (n - 2 when the digit after the thousands is "0"), n >= 3.
void CheckSpeed(std::string_view t) {
  mivok::Str r = mivok::FormatSpeed(t);
  std::size_t n = t.size();
  if (n >= 3) {
    bool zero = t[n - 3] == '0';
    Check(r.size() == (zero ? n - 2 : n - 1));
    Check(r.view().substr(0, n - 3) == t.substr(0, n - 3));
    Check(r.view()[n - 3] == 'k');
  } else if (n > 0) {
    Check(r.size() <= 2 && r.view()[0] == 'k');
  }
}

// "---", "<n>  b" or "<number>.<digit> <unit>", and for whole totals the
// number read back lies within half a tenth of a unit of the total.
void CheckBytes(double x) {
  mivok::Str r = mivok::FormatBytes(x);
  std::string_view v = r.view();
  Check(!v.empty() && v.size() <= 255);
  if (std::isnan(x)) return;  // no byte total is NaN; only "no crash" counts
  double n = std::nearbyint(x);
  if (n <= 0) {
    Check(v == "---");
    return;
  }
  if (n < 1024) {
    Check(v.size() >= 4 && v.substr(v.size() - 3) == "  b");
    Check(std::strtod(std::string(v).c_str(), nullptr) == n);
    return;
  }
  Check(v.size() >= 6);
  // Totals beyond 2^53 bytes cannot come from a log (sums of 32-bit amounts);
  // for them only "no crash" counts.
  if (!(x < 9007199254740992.0)) return;
  std::string_view unit = v.substr(v.size() - 3);
  Check(unit == " Kb" || unit == " Mb" || unit == " Gb");
  std::string_view number = v.substr(0, v.size() - 3);
  std::size_t dot = number.find('.');
  Check(dot != std::string_view::npos && dot + 2 == number.size());
  if (x < 2147483648.0 && x == std::floor(x)) {
    // Below 2^31 every total fits its unit in one to four digits.
    Check(v.size() <= 9);
    double scale = unit == " Kb" ? 1024.0 : unit == " Mb" ? 1048576.0 : 1073741824.0;
    double shown = std::strtod(std::string(number).c_str(), nullptr);
    Check(std::fabs(shown * scale - x) <= 0.05 * scale + 1e-9 * x);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view s(reinterpret_cast<const char*>(data), size < 255 ? size : 255);
  CheckShortTime(s);
  CheckSpeed(s);
  if (size >= 8) {
    double x;
    std::memcpy(&x, data, sizeof x);
    CheckBytes(x);
  }
  // Whole totals as the parser makes them: sums of 32-bit amounts.
  if (size >= 4) {
    std::int32_t a;
    std::memcpy(&a, data, sizeof a);
    CheckBytes(static_cast<double>(a));
    CheckBytes(static_cast<double>(a) * 3.0);
  }
  return 0;
}
