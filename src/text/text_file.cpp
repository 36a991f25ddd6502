#include "text/text_file.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mivok {

void TextAttach(TextFile& f, Platform& sys, FileHandle h, std::string_view name) {
  f.sys = &sys;
  f.handle = h;
  f.name = name;
  f.pos = f.end = 0;
  f.atEnd = false;
  f.skipLf = false;
  f.longLine.Clear();
  f.maskBase = static_cast<std::size_t>(-1);
}

int TextOpen(TextFile& f, Platform& sys, std::string_view path) {
  FileHandle h = kNoFile;
  int err = sys.OpenRead(path, &h);
  if (err != 0) return err;
  TextAttach(f, sys, h, path);
  return 0;
}

bool TextIsOpen(const TextFile& f) {
  return f.handle != kNoFile;
}

// Refills the buffer; sets atEnd at the physical end.
static int Fill(TextFile& f) {
  std::size_t got = 0;
  int err = f.sys->Read(f.handle, f.buf, kTextBufferSize, &got);
  if (err != 0) return err;
  f.pos = 0;
  f.end = got;
  f.maskBase = static_cast<std::size_t>(-1);  // the held block is gone
  if (got == 0) f.atEnd = true;
  return 0;
}

// Lines are short and logs long, so breaks are looked for 64 bytes at a time:
// one bit for each byte of the block that is CR, LF or 0x1A.  The buffer's
// size is a multiple of 64, so a block never reaches past it; bits of bytes
// past the data are cleared.
static_assert(kTextBufferSize % 64 == 0);

static std::uint64_t BlockMask(const TextFile& f, std::size_t base) {
  const char* p = f.buf + base;
  std::uint64_t m = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i eof = _mm_set1_epi8('\x1A');
  for (int i = 0; i < 4; ++i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                               _mm_cmpeq_epi8(v, eof));
    m |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * i);
  }
#else
  for (int i = 0; i < 64; ++i) {
    char c = p[i];
    if (c == '\r' || c == '\n' || c == '\x1A') m |= std::uint64_t{1} << i;
  }
#endif
  std::size_t held = f.end - base;
  if (held < 64) m &= (std::uint64_t{1} << held) - 1;
  return m;
}

// Offset of the first CR, LF or 0x1A at or after pos, or end.  The block
// last looked at is kept, since the next line most often ends in it.
static inline std::size_t NextBreak(TextFile& f) {
  std::size_t base = f.pos & ~std::size_t{63};
  if (base != f.maskBase) {
    f.maskBase = base;
    f.mask = BlockMask(f, base);
  }
  std::uint64_t m = f.mask & (~std::uint64_t{0} << (f.pos & 63));
  while (m == 0) {
    base += 64;
    if (base >= f.end) return f.end;
    m = BlockMask(f, base);
    f.maskBase = base;
    f.mask = m;
  }
  return base + static_cast<std::size_t>(std::countr_zero(m));
}

// Any line: across buffer fills, at a lone CR or a Ctrl-Z, at the end.
static int ReadLineSlow(TextFile& f, std::string_view* line, bool* got) {
  *got = false;
  *line = {};
  if (f.atEnd) return 0;
  f.longLine.Clear();
  bool inLine = false;  // any byte of this line consumed yet
  bool spilled = false;
  for (;;) {
    if (f.pos == f.end) {
      int err = Fill(f);
      if (err != 0) return err;
      if (f.atEnd) {
        // A last line without a line end still counts.
        if (inLine) {
          *line = f.longLine.view();
          *got = true;
        }
        return 0;
      }
    }
    if (f.skipLf) {
      f.skipLf = false;
      if (f.buf[f.pos] == '\n') {
        ++f.pos;
        continue;
      }
    }
    const char* start = f.buf + f.pos;
    std::size_t stop = NextBreak(f);
    std::size_t n = stop - f.pos;
    if (stop == f.end) {
      // The line runs past the buffer: keep what fits and read on.
      f.longLine.Append(std::string_view(start, n));
      f.pos = f.end;
      inLine = true;
      spilled = true;
      continue;
    }
    char c = f.buf[stop];
    f.pos = stop;
    if (c == '\x1A') {
      f.atEnd = true;
      if (!inLine && n == 0) return 0;  // nothing before the Ctrl-Z on this line
    } else {
      ++f.pos;
      if (c == '\r') {
        // The LF of a CR LF is taken now when it is in the buffer, else by
        // the next read.
        if (f.pos == f.end) {
          f.skipLf = true;
        } else if (f.buf[f.pos] == '\n') {
          ++f.pos;
        }
      }
    }
    if (spilled) {
      f.longLine.Append(std::string_view(start, n));
      *line = f.longLine.view();
    } else {
      *line = std::string_view(start, n < kMaxLine ? n : kMaxLine);
    }
    *got = true;
    return 0;
  }
}

int TextReadLine(TextFile& f, std::string_view* line, bool* got) {
  // Most lines end with LF or CR LF inside the buffer: taken here at once.
  if (f.pos < f.end && !f.skipLf && !f.atEnd) {
    std::size_t stop = NextBreak(f);
    if (stop < f.end) {
      char c = f.buf[stop];
      std::size_t next = c == '\n' ? stop + 1 : stop + 2;
      if (c == '\n' || (c == '\r' && next <= f.end && f.buf[stop + 1] == '\n')) {
        std::size_t n = stop - f.pos;
        *line = std::string_view(f.buf + f.pos, n < kMaxLine ? n : kMaxLine);
        *got = true;
        f.pos = next;
        return 0;
      }
    }
  }
  return ReadLineSlow(f, line, got);
}

LineStamp TextLineStamp(std::string_view stamp) {
  unsigned char key[8] = {};
  unsigned char mask[8] = {};
  for (std::size_t i = 0; i < 6 && i < stamp.size(); ++i) {
    key[2 + i] = static_cast<unsigned char>(stamp[i]);
    mask[2 + i] = 0xFF;
  }
  LineStamp s;
  std::memcpy(&s.key, key, 8);
  std::memcpy(&s.mask, mask, 8);
  return s;
}

// The line ends the skipping can take without a second look, one bit a byte
// of the 64-byte block at base: every LF.  Every byte that needs the general
// reader is marked as well, so that the skipping stops at it: a CR not
// followed by LF (a CR on the buffer's last byte included: its LF may still
// come) and 0x1A.  The CR of a CR LF is not marked.
static std::uint64_t LineEndMask(const TextFile& f, std::size_t base) {
  const char* p = f.buf + base;
  std::uint64_t lf = 0, cr = 0, eof = 0;
#if defined(__SSE2__)
  const __m128i lfv = _mm_set1_epi8('\n');
  const __m128i crv = _mm_set1_epi8('\r');
  const __m128i eofv = _mm_set1_epi8('\x1A');
  __m128i anyEof = _mm_setzero_si128();
  for (int i = 0; i < 4; ++i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    lf |=
        static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfv))))
        << (16 * i);
    cr |=
        static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, crv))))
        << (16 * i);
    anyEof = _mm_or_si128(anyEof, _mm_cmpeq_epi8(v, eofv));
  }
  // Ctrl-Z is rare: its bits are found one by one only when the block has one.
  if (_mm_movemask_epi8(anyEof) != 0) {
    for (int i = 0; i < 64; ++i)
      if (p[i] == '\x1A') eof |= std::uint64_t{1} << i;
  }
#else
  for (int i = 0; i < 64; ++i) {
    std::uint64_t bit = std::uint64_t{1} << i;
    if (p[i] == '\n') lf |= bit;
    if (p[i] == '\r') cr |= bit;
    if (p[i] == '\x1A') eof |= bit;
  }
#endif
  // Bytes past the data are left over from an earlier fill.
  std::size_t held = f.end - base;
  std::uint64_t valid = held < 64 ? (std::uint64_t{1} << held) - 1 : ~std::uint64_t{0};
  lf &= valid;
  cr &= valid;
  eof &= valid;
  // The byte after the block, when it is held, pairs with a CR on bit 63.
  std::uint64_t lfNext = held > 64 && p[64] == '\n' ? 1 : 0;
  std::uint64_t loneCr = cr & ~((lf >> 1) | (lfNext << 63));
  return lf | loneCr | eof;
}

std::size_t TextSkipLines(TextFile& f, const LineStamp& stamp, std::size_t most) {
  if (f.skipLf || f.atEnd || f.pos >= f.end || most == 0) return 0;
  const std::size_t end = f.end;
  std::size_t pos = f.pos;
  std::size_t n = 0;
  std::size_t base = pos & ~std::size_t{63};
  std::uint64_t m = LineEndMask(f, base) & (~std::uint64_t{0} << (pos & 63));
  while (n < most) {
    while (m == 0) {
      base += 64;
      if (base >= end) {
        f.pos = pos;  // the rest runs past the buffer
        return n;
      }
      m = LineEndMask(f, base);
    }
    std::size_t stop = base + static_cast<std::size_t>(std::countr_zero(m));
    if (f.buf[stop] != '\n') break;  // a lone CR or a Ctrl-Z in this line
    // A line of 8 bytes or more before its LF (its CR included) may be of the
    // stamp; a shorter one is too short to hold it.
    if (stop - pos >= 8) {
      std::uint64_t head;
      std::memcpy(&head, f.buf + pos, 8);
      if ((head & stamp.mask) == stamp.key) break;
    }
    pos = stop + 1;
    ++n;
    m &= m - 1;
  }
  f.pos = pos;
  return n;
}

int TextClose(TextFile& f) {
  if (f.handle == kNoFile) return 0;
  int err = f.sys->Close(f.handle);
  f.handle = kNoFile;
  f.atEnd = true;
  return err;
}

}  // namespace mivok
