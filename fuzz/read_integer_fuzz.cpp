// ReadInteger on any bytes: never crashes, and agrees with a plain reading of
// the same rules (blanks, sign or "$" hex, digits only, signed 32-bit range).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/helpers.h"

namespace {

// The rules written out once more, the slow and obvious way.
std::int32_t Reference(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  s.remove_prefix(i);
  if (s.empty()) return 0;
  bool hex = s[0] == '$';
  bool negative = s[0] == '-';
  if (hex || s[0] == '+' || s[0] == '-') s.remove_prefix(1);
  if (s.empty()) return 0;
  long long v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return 0;
    }
    v = v * (hex ? 16 : 10) + d;
    if (v > 0x100000000LL) return 0;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return 0;
  return static_cast<std::int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 255) size = 255;  // texts hold at most 255 characters
  std::string_view s(reinterpret_cast<const char*>(data), size);
  std::int32_t got = mivok::ReadInteger(s);
  std::int32_t want = Reference(s);
  if (got != want) std::abort();
  return 0;
}
