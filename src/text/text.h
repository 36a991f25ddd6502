// Length-counted texts of fixed capacity, the one string type of the program.
//
// A Text<N> is a length byte followed by room for N characters (code page 437
// bytes), so it can sit inside a fixed-size record and be copied as a plain
// value.  Assigning a longer text keeps its first N characters, which is how
// every field of the program is cut to its declared width.  Nothing here ever
// allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace mivok {

template <std::size_t N>
struct Text {
  static_assert(N >= 1 && N <= 255, "a length byte counts up to 255");
  std::uint8_t len = 0;
  char data[N] = {};

  static constexpr std::size_t capacity = N;

  Text() = default;
  Text(std::string_view s) { Assign(s); }  // NOLINT: implicit on purpose
  template <std::size_t M>
  Text(const Text<M>& t) {  // NOLINT: cutting between widths is the point
    Assign(t.view());
  }

  Text& operator=(std::string_view s) {
    Assign(s);
    return *this;
  }

  void Assign(std::string_view s) {
    std::size_t n = s.size() < N ? s.size() : N;
    if (n) std::memmove(data, s.data(), n);
    len = static_cast<std::uint8_t>(n);
  }
  // Appends as much of s as still fits.
  void Append(std::string_view s) {
    std::size_t room = N - len;
    std::size_t n = s.size() < room ? s.size() : room;
    if (n) std::memmove(data + len, s.data(), n);
    len = static_cast<std::uint8_t>(len + n);
  }
  void Append(char c) {
    if (len < N) data[len++] = c;
  }
  void Clear() { len = 0; }

  std::string_view view() const { return std::string_view(data, len); }
  operator std::string_view() const { return view(); }  // NOLINT
  std::size_t size() const { return len; }
  bool empty() const { return len == 0; }
  // 1-based character access, as positions are counted in the program.
  char at1(std::size_t pos) const { return data[pos - 1]; }

  friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }
};

// The general text of up to 255 characters.
using Str = Text<255>;

}  // namespace mivok
