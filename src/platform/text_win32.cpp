// Code page 437 to and from UTF-16 for the Win32 wide-char calls.
#include "platform/text_win32.h"

#include "platform/cp437.h"

namespace mivok {

namespace {

struct WideTable {
  wchar_t glyph[256];
  WideTable() {
    // Decode the UTF-8 glyph table once; every entry is in the BMP.
    for (int b = 0; b < 256; ++b) {
      const auto* s = reinterpret_cast<const unsigned char*>(kCp437Utf8[b]);
      unsigned c = s[0];
      // Three-byte sequences are tested first because their lead bytes also pass the 0xC0 test. E2
      // 96 88 gives 0x2000 | 0x580 | 0x08 = 0x2588.
      if (c >= 0xE0) {
        c = ((c & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
      } else if (c >= 0xC0) {
        c = ((c & 0x1F) << 6) | (s[1] & 0x3F);
      }
      glyph[b] = static_cast<wchar_t>(c);
    }
  }
};

const WideTable& Table() {
  // Built on the first call, then shared by both directions of conversion.
  static const WideTable table;
  return table;
}

}  // namespace

wchar_t Cp437Char(unsigned char b, bool glyphs) {
  if (!glyphs && (b < 0x20 || b == 0x7F)) return static_cast<wchar_t>(b);
  return Table().glyph[b];
}

bool Cp437ToWide(std::string_view text, wchar_t* out, std::size_t outSize) {
  // The extra one is the terminator; on false, out is left untouched.
  if (text.size() + 1 > outSize) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out[i] = Cp437Char(static_cast<unsigned char>(text[i]), false);
  }
  out[text.size()] = L'\0';
  return true;
}

Str WideToCp437(const wchar_t* text, std::size_t n) {
  Str s;
  for (std::size_t i = 0; i < n && s.size() < Str::capacity; ++i) {
    wchar_t w = text[i];
    char c = '?';
    if (w < 0x80) {
      c = static_cast<char>(w);
    } else {
      // The search starts at 0x80, so the pictures of control bytes become "?" rather than turning
      // into control characters. A surrogate pair matches nothing and gives two "?".
      for (int b = 0x80; b < 256; ++b) {
        if (Table().glyph[b] == w) {
          c = static_cast<char>(b);
          break;
        }
      }
    }
    s.Append(c);
  }
  return s;
}

}  // namespace mivok
