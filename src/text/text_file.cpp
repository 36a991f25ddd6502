// The line reader: buffer fills, line ends found 64 bytes at a time, and the
// skipping of whole runs of other days' lines inside the buffer.
#include "text/text_file.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Where the compiler can build functions for AVX2 beside the baseline, the
// skipping over lines of other days uses it when the processor has it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MIVOK_TEXT_AVX2 1
#include <immintrin.h>
#else
#define MIVOK_TEXT_AVX2 0
#endif
#if defined(__GNUC__) || defined(__clang__)
#define MIVOK_ALWAYS_INLINE __attribute__((always_inline))
#else
#define MIVOK_ALWAYS_INLINE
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

// What the skipping needs of a 64-byte block, one bit a byte: LF and CR,
// and the LFs after which the next line may be of the stamp (its columns 3, 4
// and 7 are the stamp's first, second and fifth character: a filter that lets
// through few lines of other days, which are then compared whole).  0x1A is
// rare: the block only says whether it holds one.  The reads reach up to
// eight bytes past the block; the buffer has room for them.
struct BlockBits {
  std::uint64_t lf = 0;
  std::uint64_t cr = 0;
  std::uint64_t maybe = 0;
  bool eof = false;
};

struct StampBytes {
  char c3, c4, c7;  // the stamp's characters at columns 3, 4 and 7
};

[[maybe_unused]] static inline BlockBits BlockBitsPlain(const char* p, StampBytes s) {
  BlockBits b;
  for (int i = 0; i < 64; ++i) {
    std::uint64_t bit = std::uint64_t{1} << i;
    if (p[i] == '\n') {
      b.lf |= bit;
      if (p[i + 3] == s.c3 && p[i + 4] == s.c4 && p[i + 7] == s.c7) b.maybe |= bit;
    }
    if (p[i] == '\r') b.cr |= bit;
    if (p[i] == '\x1A') b.eof = true;
  }
  return b;
}

#if defined(__SSE2__)
static inline __m128i Load16(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Of the LFs in lf (for the bytes at q), those after which the next line
// shows the stamp's characters in columns 3, 4 and 7.
static inline __m128i StampAfterLf(const char* q, __m128i lf, StampBytes s) {
  return _mm_and_si128(_mm_and_si128(lf, _mm_cmpeq_epi8(Load16(q + 3), _mm_set1_epi8(s.c3))),
                       _mm_and_si128(_mm_cmpeq_epi8(Load16(q + 4), _mm_set1_epi8(s.c4)),
                                     _mm_cmpeq_epi8(Load16(q + 7), _mm_set1_epi8(s.c7))));
}

static inline BlockBits BlockBitsSse2(const char* p, StampBytes s) {
  const __m128i lfv = _mm_set1_epi8('\n');
  const __m128i crv = _mm_set1_epi8('\r');
  const __m128i eofv = _mm_set1_epi8('\x1A');
  BlockBits b;
  __m128i eof = _mm_setzero_si128();
  for (int i = 0; i < 64; i += 16) {
    __m128i v = Load16(p + i);
    __m128i lf = _mm_cmpeq_epi8(v, lfv);
    __m128i maybe = StampAfterLf(p + i, lf, s);
    eof = _mm_or_si128(eof, _mm_cmpeq_epi8(v, eofv));
    b.lf |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(lf))} << i;
    b.cr |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, crv)))}
            << i;
    b.maybe |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(maybe))} << i;
  }
  b.eof = _mm_movemask_epi8(eof) != 0;
  return b;
}
#endif

#if MIVOK_TEXT_AVX2
__attribute__((target("avx2"))) static inline __m256i Load32(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) static inline __m256i StampAfterLf(const char* q, __m256i lf,
                                                                   StampBytes s) {
  return _mm256_and_si256(
      _mm256_and_si256(lf, _mm256_cmpeq_epi8(Load32(q + 3), _mm256_set1_epi8(s.c3))),
      _mm256_and_si256(_mm256_cmpeq_epi8(Load32(q + 4), _mm256_set1_epi8(s.c4)),
                       _mm256_cmpeq_epi8(Load32(q + 7), _mm256_set1_epi8(s.c7))));
}

__attribute__((target("avx2"))) static inline BlockBits BlockBitsAvx2(const char* p, StampBytes s) {
  const __m256i lfv = _mm256_set1_epi8('\n');
  const __m256i crv = _mm256_set1_epi8('\r');
  const __m256i eofv = _mm256_set1_epi8('\x1A');
  BlockBits b;
  __m256i eof = _mm256_setzero_si256();
  for (int i = 0; i < 64; i += 32) {
    __m256i v = Load32(p + i);
    __m256i lf = _mm256_cmpeq_epi8(v, lfv);
    __m256i maybe = StampAfterLf(p + i, lf, s);
    eof = _mm256_or_si256(eof, _mm256_cmpeq_epi8(v, eofv));
    b.lf |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(lf))} << i;
    b.cr |=
        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, crv)))}
        << i;
    b.maybe |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(maybe))} << i;
  }
  b.eof = !_mm256_testz_si256(eof, eof);
  return b;
}
#endif

#if MIVOK_TEXT_AVX2
// With AVX-512BW the compares give the block's bits at once.
__attribute__((target("avx512bw"))) static inline __m512i Load64(const char* p) {
  return _mm512_loadu_si512(p);
}

__attribute__((target("avx512bw"))) static inline BlockBits BlockBitsAvx512(const char* p,
                                                                            StampBytes s) {
  __m512i v = Load64(p);
  BlockBits b;
  b.lf = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n'));
  b.cr = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\r'));
  b.eof = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\x1A')) != 0;
  b.maybe = b.lf & _mm512_cmpeq_epi8_mask(Load64(p + 3), _mm512_set1_epi8(s.c3)) &
            _mm512_cmpeq_epi8_mask(Load64(p + 4), _mm512_set1_epi8(s.c4)) &
            _mm512_cmpeq_epi8_mask(Load64(p + 7), _mm512_set1_epi8(s.c7));
  return b;
}
#endif

// The quick look at a whole block whose next byte is held: its LFs, and
// whether it is plain, that is every CR has its LF right after it, there is
// no Ctrl-Z and no LF after which the next line may be of the stamp.  Done in
// the vector registers with one test at the end; a block that is not plain
// is looked at again, bit by bit, by the general step.
struct QuickLook {
  std::uint64_t lf = 0;
  bool plain = false;
};

[[maybe_unused]] static inline QuickLook QuickLookPlain(const char* p, StampBytes s) {
  BlockBits b = BlockBitsPlain(p, s);
  std::uint64_t lfNext = p[64] == '\n' ? 1 : 0;
  std::uint64_t odd = b.cr & ~((b.lf >> 1) | (lfNext << 63));
  return {b.lf, (odd | b.maybe) == 0 && !b.eof};
}

#if defined(__SSE2__)
static inline QuickLook QuickLookSse2(const char* p, StampBytes s) {
  const __m128i lfv = _mm_set1_epi8('\n');
  const __m128i crv = _mm_set1_epi8('\r');
  const __m128i eofv = _mm_set1_epi8('\x1A');
  QuickLook q;
  __m128i odd = _mm_setzero_si128();
  for (int i = 0; i < 64; i += 16) {
    __m128i v = Load16(p + i);
    __m128i lf = _mm_cmpeq_epi8(v, lfv);
    // A CR without a LF after it, a Ctrl-Z, a LF before the stamp's bytes.
    __m128i cr = _mm_andnot_si128(_mm_cmpeq_epi8(Load16(p + i + 1), lfv), _mm_cmpeq_epi8(v, crv));
    __m128i maybe = StampAfterLf(p + i, lf, s);
    odd = _mm_or_si128(odd, _mm_or_si128(_mm_or_si128(cr, _mm_cmpeq_epi8(v, eofv)), maybe));
    q.lf |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(lf))} << i;
  }
  q.plain = _mm_movemask_epi8(odd) == 0;
  return q;
}
#endif

#if MIVOK_TEXT_AVX2
__attribute__((target("avx2"))) static inline QuickLook QuickLookAvx2(const char* p, StampBytes s) {
  const __m256i lfv = _mm256_set1_epi8('\n');
  const __m256i crv = _mm256_set1_epi8('\r');
  const __m256i eofv = _mm256_set1_epi8('\x1A');
  QuickLook q;
  __m256i odd = _mm256_setzero_si256();
  for (int i = 0; i < 64; i += 32) {
    __m256i v = Load32(p + i);
    __m256i lf = _mm256_cmpeq_epi8(v, lfv);
    __m256i cr =
        _mm256_andnot_si256(_mm256_cmpeq_epi8(Load32(p + i + 1), lfv), _mm256_cmpeq_epi8(v, crv));
    __m256i maybe = StampAfterLf(p + i, lf, s);
    odd = _mm256_or_si256(odd,
                          _mm256_or_si256(_mm256_or_si256(cr, _mm256_cmpeq_epi8(v, eofv)), maybe));
    q.lf |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(lf))} << i;
  }
  q.plain = _mm256_testz_si256(odd, odd) != 0;
  return q;
}

// With AVX-512BW the compares chain through the mask registers.
__attribute__((target("avx512bw"))) static inline QuickLook QuickLookAvx512(const char* p,
                                                                            StampBytes s) {
  const __m512i lfv = _mm512_set1_epi8('\n');
  __m512i v = Load64(p);
  __mmask64 lf = _mm512_cmpeq_epi8_mask(v, lfv);
  __mmask64 odd = _mm512_mask_cmpneq_epi8_mask(_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\r')),
                                               Load64(p + 1), lfv);
  odd |= _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\x1A'));
  __mmask64 maybe = _mm512_mask_cmpeq_epi8_mask(lf, Load64(p + 3), _mm512_set1_epi8(s.c3));
  maybe = _mm512_mask_cmpeq_epi8_mask(maybe, Load64(p + 4), _mm512_set1_epi8(s.c4));
  maybe = _mm512_mask_cmpeq_epi8_mask(maybe, Load64(p + 7), _mm512_set1_epi8(s.c7));
  return {lf, _kortestz_mask64_u8(odd, maybe) != 0};
}
#endif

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

// The line at pos, 8 bytes of it held, shows the stamp in columns 3-8.
static inline bool HeadIsStamp(const TextFile& f, std::size_t pos, const LineStamp& stamp) {
  std::uint64_t head;
  std::memcpy(&head, f.buf + pos, 8);
  return (head & stamp.mask) == stamp.key;
}

// The skipping, over the block bits of one instruction set.  Whole blocks
// without anything to look at (no line that may be of the stamp, no lone CR,
// no Ctrl-Z, the count not reached) are taken at once; any other block is
// walked one line end at a time.
template <BlockBits (*Bits)(const char*, StampBytes), QuickLook (*Quick)(const char*, StampBytes)>
static inline MIVOK_ALWAYS_INLINE std::size_t SkipLinesWith(TextFile& f, const LineStamp& stamp,
                                                            std::size_t most) {
  const std::size_t end = f.end;
  std::size_t pos = f.pos;
  // The first line need not follow a LF in the buffer: its head is looked at
  // here, the heads of the following ones through the block bits.
  if (end - pos < 8 || HeadIsStamp(f, pos, stamp)) return 0;
  unsigned char key[8];
  std::memcpy(key, &stamp.key, 8);
  const StampBytes s{static_cast<char>(key[2]), static_cast<char>(key[3]),
                     static_cast<char>(key[6])};
  std::size_t n = 0;
  for (std::size_t base = pos & ~std::size_t{63}; base < end; base += 64) {
    const char* p = f.buf + base;
    // Two whole blocks at a time while they are plain and the count allows.
    while (pos <= base && base + 128 < end) {
      QuickLook q0 = Quick(p, s);
      QuickLook q1 = Quick(p + 64, s);
      std::size_t lines = static_cast<std::size_t>(std::popcount(q0.lf) + std::popcount(q1.lf));
      if (!(q0.plain & q1.plain) || n + lines >= most) break;
      n += lines;
      if (q1.lf != 0) {
        pos = base + 128 - static_cast<std::size_t>(std::countl_zero(q1.lf));
      } else if (q0.lf != 0) {
        pos = base + 64 - static_cast<std::size_t>(std::countl_zero(q0.lf));
      }
      base += 128;
      p += 128;
    }
    if (pos <= base && base + 64 < end) {
      // A whole block with the byte after it held, as nearly all are.
      QuickLook q = Quick(p, s);
      std::size_t lines = static_cast<std::size_t>(std::popcount(q.lf));
      if (q.plain && n + lines < most) {
        n += lines;
        if (q.lf != 0) pos = base + 64 - static_cast<std::size_t>(std::countl_zero(q.lf));
        continue;
      }
    }
    BlockBits b = Bits(p, s);
    // Bits of bytes before pos are done; those past the data are left over
    // from an earlier fill.
    std::size_t held = end - base;
    std::uint64_t valid = held < 64 ? (std::uint64_t{1} << held) - 1 : ~std::uint64_t{0};
    if (pos > base) valid &= ~std::uint64_t{0} << (pos - base);
    std::uint64_t lf = b.lf & valid;
    // A CR must have its LF right after it (for bit 63 the byte after the
    // block, when it is held); a CR on the last byte held waits for its LF.
    std::uint64_t lfNext = held > 64 && p[64] == '\n' ? 1 : 0;
    std::uint64_t odd = b.cr & valid & ~((lf >> 1) | (lfNext << 63));
    if (b.eof) {
      for (std::size_t i = 0; i < 64; ++i)
        if (p[i] == '\x1A') odd |= (std::uint64_t{1} << i) & valid;
    }
    std::uint64_t maybe = b.maybe & valid;
    std::size_t lines = static_cast<std::size_t>(std::popcount(lf));
    if ((odd | maybe) == 0 && n + lines < most) {
      if (lf != 0) pos = base + 64 - static_cast<std::size_t>(std::countl_zero(lf));
      n += lines;
      continue;
    }
    // One line end at a time.
    while (lf != 0) {
      std::uint64_t bit = lf & (~lf + 1);  // the lowest
      if ((odd & (bit - 1)) != 0) {        // a lone CR or a Ctrl-Z in this line
        f.pos = pos;
        return n;
      }
      pos = base + static_cast<std::size_t>(std::countr_zero(lf)) + 1;
      ++n;
      if (n == most) {
        f.pos = pos;
        return n;
      }
      // The next line may be of the stamp: compared whole when held, else
      // left to the general reader.
      if ((maybe & bit) != 0 && (end - pos < 8 || HeadIsStamp(f, pos, stamp))) {
        f.pos = pos;
        return n;
      }
      lf &= lf - 1;
      odd &= ~(bit - 1);
    }
    if (odd != 0) break;  // the line now begun holds a lone CR or a Ctrl-Z
  }
  f.pos = pos;
  return n;
}

#if MIVOK_TEXT_AVX2
__attribute__((target("avx2"), flatten)) static std::size_t SkipLinesAvx2(TextFile& f,
                                                                          const LineStamp& stamp,
                                                                          std::size_t most) {
  return SkipLinesWith<BlockBitsAvx2, QuickLookAvx2>(f, stamp, most);
}
__attribute__((target("avx512bw"), flatten)) static std::size_t SkipLinesAvx512(
    TextFile& f, const LineStamp& stamp, std::size_t most) {
  return SkipLinesWith<BlockBitsAvx512, QuickLookAvx512>(f, stamp, most);
}
static bool useAvx2 = __builtin_cpu_supports("avx2");
static bool useAvx512 = __builtin_cpu_supports("avx512bw");
#endif

void TextUseScan(TextScan scan) {
#if MIVOK_TEXT_AVX2
  useAvx512 = scan == TextScan::kWidest && __builtin_cpu_supports("avx512bw");
  useAvx2 = scan != TextScan::kBaseline && __builtin_cpu_supports("avx2");
#else
  (void)scan;
#endif
}

std::size_t TextSkipLines(TextFile& f, const LineStamp& stamp, std::size_t most) {
  if (f.skipLf || f.atEnd || f.pos >= f.end || most == 0) return 0;
#if MIVOK_TEXT_AVX2
  if (useAvx512) return SkipLinesAvx512(f, stamp, most);
  if (useAvx2) return SkipLinesAvx2(f, stamp, most);
#endif
#if defined(__SSE2__)
  return SkipLinesWith<BlockBitsSse2, QuickLookSse2>(f, stamp, most);
#else
  return SkipLinesWith<BlockBitsPlain, QuickLookPlain>(f, stamp, most);
#endif
}

int TextClose(TextFile& f) {
  if (f.handle == kNoFile) return 0;
  int err = f.sys->Close(f.handle);
  f.handle = kNoFile;
  f.atEnd = true;
  return err;
}

}  // namespace mivok
