// The line reader: buffer fills, line ends found 64 bytes at a time, and the
// skipping of whole runs of other days' lines inside the buffer.  The block
// scans are written once over a thin wrapper per instruction set (portable,
// SSE2, AVX2, AVX-512BW); the widest the processor runs is chosen at start.
#include "text/text_file.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#define MIVOK_SCAN_SSE2 1
#include <emmintrin.h>
#else
#define MIVOK_SCAN_SSE2 0
#endif
// Where the compiler can build functions for wider vectors beside the
// baseline, they are built, and used when the processor has them.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MIVOK_SCAN_AVX2 1
#include <immintrin.h>
#define MIVOK_TARGET(isa) __attribute__((target(isa)))
#else
#define MIVOK_SCAN_AVX2 0
#endif
#if defined(__GNUC__) || defined(__clang__)
#define MIVOK_FLATTEN __attribute__((flatten))
#else
#define MIVOK_FLATTEN
#endif

namespace mivok {

// One instruction set's block scans: the line ends of a block for the line
// reader, and the skipping.
struct TextScanner {
  const char* name;
  std::uint64_t (*breaks)(const char* block);  // CR, LF and 0x1A, one bit a byte
  std::size_t (*skip)(TextFile& f, const LineStamp& stamp, std::size_t most);
  bool (*runs)();  // the processor has the instructions (null: every one has)
};

void TextAttach(TextFile& f, Platform& sys, FileHandle h, std::string_view name) {
  f.sys = &sys;
  f.handle = h;
  f.name = name;
  f.pos = f.end = 0;
  f.atEnd = false;
  f.skipLf = false;
  f.ctrlZEndsFile = true;
  f.longLine.Clear();
  f.maskBase = static_cast<std::size_t>(-1);
}

int TextOpen(TextFile& f, Platform& sys, std::string_view path, bool ctrlZEndsFile) {
  FileHandle h = kNoFile;
  int err = sys.OpenRead(path, &h);
  if (err != 0) return err;
  TextAttach(f, sys, h, path);
  f.ctrlZEndsFile = ctrlZEndsFile;
  return 0;
}

bool TextIsOpen(const TextFile& f) {
  return f.handle != kNoFile;
}

// A block's scans read a whole 64-byte block from any offset below its end,
// and up to eight bytes past that block: never more than 72 bytes past the
// data.  A block shown in place has that room after it.
static_assert(kInPlaceSlack >= 64 + 8);

// Takes the next block, in place where the platform shows it, else read into
// store; sets atEnd at the physical end.
static int Fill(TextFile& f) {
  const char* data = nullptr;
  std::size_t got = 0;
  if (f.sys->ReadInPlace(f.handle, kTextBufferSize, &data, &got)) {
    f.buf = data;
  } else {
    int err = f.sys->Read(f.handle, f.store, kTextBufferSize, &got);
    if (err != 0) return err;
    f.buf = f.store;
  }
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
  std::uint64_t m = f.scanner->breaks(f.buf + base);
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
  // In a log, a Ctrl-Z and the Ctrl-Z and NUL bytes after it, until it is
  // known whether anything else follows them (the first 255 are kept).
  bool padding = false;
  Str pad;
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
    if (padding) {
      while (f.pos < f.end && (f.buf[f.pos] == '\x1A' || f.buf[f.pos] == '\0'))
        pad.Append(f.buf[f.pos++]);
      if (f.pos == f.end) continue;  // the end of the file decides
      // Something follows: the Ctrl-Z was a byte of the line like any other.
      padding = false;
      inLine = true;
      f.longLine.Append(pad.view());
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
    if (c == '\x1A' && !f.ctrlZEndsFile) {
      // Padding to the end ends the log; anything else after it, and the
      // Ctrl-Z is part of the line.
      f.longLine.Append(std::string_view(start, n));
      inLine = inLine || n > 0;
      spilled = true;
      padding = true;
      pad.Clear();
      continue;
    }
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

// The block scans are written once, over a thin wrapper per instruction set:
// V holds kWidth bytes, M the result of a compare, one a byte; Bits gives one
// bit a byte, the first byte lowest.  The steps (block_scan.inc) are built
// for each wrapper the build knows, and the widest the processor runs is
// chosen once at start.

// Eight bytes in a 64-bit word, for processors whose vector instructions the
// build does not know.  A compare leaves 0x80 in each byte that matched.
struct Portable {
  using V = std::uint64_t;
  using M = std::uint64_t;
  static constexpr int kWidth = 8;
  static constexpr V kLow7 = 0x7F7F7F7F7F7F7F7F;
  static V Load(const char* p) {
    unsigned char b[8];
    std::memcpy(b, p, 8);
    V v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | b[i];  // the first byte lowest
    return v;
  }
  static V Splat(char c) { return 0x0101010101010101 * static_cast<unsigned char>(c); }
  // A byte of a ^ b is zero where they match; its high bit is then the only
  // one left, with no carry reaching the next byte.
  static M Eq(V a, V b) { return ~((((a ^ b) & kLow7) + kLow7) | (a ^ b) | kLow7); }
  static M And(M a, M b) { return a & b; }
  static M Or(M a, M b) { return a | b; }
  static M AndNot(M a, M b) { return a & ~b; }
  static M Zero() { return 0; }
  static bool None(M m) { return m == 0; }
  // The multiply moves byte i's high bit to bit 56 + i.
  static std::uint64_t Bits(M m) { return ((m >> 7) * 0x0102040810204080) >> 56; }
};

#if MIVOK_SCAN_SSE2
struct Sse2 {
  using V = __m128i;
  using M = __m128i;
  static constexpr int kWidth = 16;
  static V Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static V Splat(char c) { return _mm_set1_epi8(c); }
  static M Eq(V a, V b) { return _mm_cmpeq_epi8(a, b); }
  static M And(M a, M b) { return _mm_and_si128(a, b); }
  static M Or(M a, M b) { return _mm_or_si128(a, b); }
  static M AndNot(M a, M b) { return _mm_andnot_si128(b, a); }
  static M Zero() { return _mm_setzero_si128(); }
  static bool None(M m) { return _mm_movemask_epi8(m) == 0; }
  static std::uint64_t Bits(M m) { return static_cast<std::uint16_t>(_mm_movemask_epi8(m)); }
};
#endif

#if MIVOK_SCAN_AVX2
#define MIVOK_AVX2 MIVOK_TARGET("avx2")
struct Avx2 {
  using V = __m256i;
  using M = __m256i;
  static constexpr int kWidth = 32;
  MIVOK_AVX2 static V Load(const char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  MIVOK_AVX2 static V Splat(char c) { return _mm256_set1_epi8(c); }
  MIVOK_AVX2 static M Eq(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
  MIVOK_AVX2 static M And(M a, M b) { return _mm256_and_si256(a, b); }
  MIVOK_AVX2 static M Or(M a, M b) { return _mm256_or_si256(a, b); }
  MIVOK_AVX2 static M AndNot(M a, M b) { return _mm256_andnot_si256(b, a); }
  MIVOK_AVX2 static M Zero() { return _mm256_setzero_si256(); }
  MIVOK_AVX2 static bool None(M m) { return _mm256_testz_si256(m, m) != 0; }
  MIVOK_AVX2 static std::uint64_t Bits(M m) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(m));
  }
};

// With AVX-512BW a compare gives the block's bits at once, in a mask register.
#define MIVOK_AVX512 MIVOK_TARGET("avx512bw")
struct Avx512 {
  using V = __m512i;
  using M = __mmask64;
  static constexpr int kWidth = 64;
  MIVOK_AVX512 static V Load(const char* p) { return _mm512_loadu_si512(p); }
  MIVOK_AVX512 static V Splat(char c) { return _mm512_set1_epi8(c); }
  MIVOK_AVX512 static M Eq(V a, V b) { return _mm512_cmpeq_epi8_mask(a, b); }
  static M And(M a, M b) { return a & b; }
  static M Or(M a, M b) { return a | b; }
  static M AndNot(M a, M b) { return a & ~b; }
  static M Zero() { return 0; }
  static bool None(M m) { return m == 0; }
  static std::uint64_t Bits(M m) { return m; }
};
#endif

// What the skipping needs of a 64-byte block, one bit a byte: LF, CR and
// 0x1A, and the LFs after which the next line may be of the stamp (its columns
// 3, 4 and 7 are the stamp's first, second and fifth character: a filter that
// lets through few lines of other days, which are then compared whole).  The
// reads reach up to eight bytes past the block; the buffer has room for them.
struct BlockBits {
  std::uint64_t lf = 0;
  std::uint64_t cr = 0;
  std::uint64_t eof = 0;
  std::uint64_t maybe = 0;
};

struct StampBytes {
  char c3, c4, c7;  // the stamp's characters at columns 3, 4 and 7
};

// The quick look at a whole block whose next byte is held: its LFs, and
// whether it is plain, that is every CR has its LF right after it, there is
// no Ctrl-Z and no LF after which the next line may be of the stamp.  Done in
// the vector registers with one test at the end; a block that is not plain
// is looked at again, bit by bit, by the general step.
struct QuickLook {
  std::uint64_t lf = 0;
  bool plain = false;
};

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

// Each instruction set's scans: the steps of block_scan.inc built over its
// wrapper; for the wider ones inside a region whose functions are all built
// for them, so that their vectors pass between the steps as the instruction
// set passes them.
#define MIVOK_PRAGMA(...) _Pragma(#__VA_ARGS__)
#if defined(__clang__)
#define MIVOK_TARGET_PUSH(isa) \
  MIVOK_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define MIVOK_TARGET_POP MIVOK_PRAGMA(clang attribute pop)
#else
#define MIVOK_TARGET_PUSH(isa) MIVOK_PRAGMA(GCC push_options) MIVOK_PRAGMA(GCC target(isa))
#define MIVOK_TARGET_POP MIVOK_PRAGMA(GCC pop_options)
#endif

namespace portable {
using W = Portable;
#include "text/block_scan.inc"
}  // namespace portable
#if MIVOK_SCAN_SSE2
namespace sse2 {
using W = Sse2;
#include "text/block_scan.inc"
}  // namespace sse2
#endif
#if MIVOK_SCAN_AVX2
MIVOK_TARGET_PUSH("avx2")
namespace avx2 {
using W = Avx2;
#include "text/block_scan.inc"
}  // namespace avx2
MIVOK_TARGET_POP
MIVOK_TARGET_PUSH("avx512bw")
namespace avx512 {
using W = Avx512;
#include "text/block_scan.inc"
}  // namespace avx512
MIVOK_TARGET_POP
#endif

// Widest first.
constexpr TextScanner kScanners[] = {
#if MIVOK_SCAN_AVX2
    {"AVX-512BW", avx512::BlockBreaks, avx512::SkipLines,
     [] { return __builtin_cpu_supports("avx512bw") != 0; }},
    {"AVX2", avx2::BlockBreaks, avx2::SkipLines,
     [] { return __builtin_cpu_supports("avx2") != 0; }},
#endif
#if MIVOK_SCAN_SSE2
    {"SSE2", sse2::BlockBreaks, sse2::SkipLines, nullptr},
#endif
    {"portable", portable::BlockBreaks, portable::SkipLines, nullptr},
};

std::span<const TextScanner* const> TextScanners() {
  struct Runnable {
    std::array<const TextScanner*, std::size(kScanners)> list{};
    std::size_t count = 0;
  };
  // Looked at once; this may run before the constructors of the program.
  static const Runnable runnable = [] {
#if MIVOK_SCAN_AVX2
    __builtin_cpu_init();
#endif
    Runnable r;
    for (const TextScanner& s : kScanners)
      if (s.runs == nullptr || s.runs()) r.list[r.count++] = &s;
    return r;
  }();
  return {runnable.list.data(), runnable.count};
}

const char* TextScannerName(const TextScanner& scanner) {
  return scanner.name;
}

std::size_t TextSkipLines(TextFile& f, const LineStamp& stamp, std::size_t most) {
  if (f.skipLf || f.atEnd || f.pos >= f.end || most == 0) return 0;
  return f.scanner->skip(f, stamp, most);
}

int TextPeek(TextFile& f, std::string_view* held) {
  *held = {};
  if (f.pos == f.end && !f.atEnd) {
    int err = Fill(f);
    if (err != 0) return err;
  }
  *held = std::string_view(f.buf + f.pos, f.end - f.pos);
  return 0;
}

int TextClose(TextFile& f) {
  if (f.handle == kNoFile) return 0;
  int err = f.sys->Close(f.handle);
  f.handle = kNoFile;
  f.atEnd = true;
  return err;
}

}  // namespace mivok
