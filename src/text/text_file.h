// Reading a text file line by line through one fixed buffer.
//
// This is the program's text-file handle: it takes large blocks of a file
// the platform has opened, in place where the platform can show them without
// a copy, else read into its own buffer, and hands out lines of at most 255
// characters (the rest of a longer line is skipped).  A line ends at CR, at
// LF, or at CR LF.  The byte 0x1A (Ctrl-Z) ends a settings file wherever it
// stands; in a log it ends the file only where nothing but Ctrl-Z and NUL
// bytes follow it (the padding DOS copies leave), and is an ordinary byte
// elsewhere, so that a remote system's name cannot hide the rest of a log.
// Accepting a lone LF is this platform's adaptation, so files written by
// Unix tools read the same as DOS ones.
// Memory stays the same whatever the size of the file or of a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/platform.h"
#include "text/text.h"

namespace mivok {

constexpr std::size_t kTextBufferSize = 256 * 1024;
constexpr std::size_t kMaxLine = 255;

// Line ends are looked for in blocks of 64 bytes with the vector
// instructions of the processor.  The scans are written once for every
// instruction set the build knows; the widest one the processor runs is
// chosen at start and taken by every text file.
struct TextScanner;
// The scans this processor runs, widest first; the last is the portable one,
// which needs no vector instructions.  Tests and benchmarks set each of them
// on a text file to check and compare them.
std::span<const TextScanner* const> TextScanners();
const char* TextScannerName(const TextScanner& scanner);

struct TextFile {
  TextFile() = default;
  TextFile(const TextFile&) = delete;  // buf may point into store
  TextFile& operator=(const TextFile&) = delete;

  const TextScanner* scanner = TextScanners().front();
  Platform* sys = nullptr;
  FileHandle handle = kNoFile;
  Str name;  // for the error stop's message
  // The block held: in store, or where the platform shows the file in place.
  const char* buf = store;
  std::size_t pos = 0;  // next unread byte in buf
  std::size_t end = 0;  // bytes held in buf
  bool atEnd = false;   // physical end reached or 0x1A seen
  bool skipLf = false;  // the last line ended at a CR: a LF right after it belongs to it
  // A Ctrl-Z ends the file wherever it stands (a settings file); false: only
  // where padding alone follows it (a log).
  bool ctrlZEndsFile = true;
  Str longLine;  // a line being assembled across two buffer fills
  // Line breaks of the 64-byte block of buf at maskBase, one bit a byte.
  std::size_t maskBase = static_cast<std::size_t>(-1);
  std::uint64_t mask = 0;
  // The blocks that are read; room past the data for the skipping's reads a
  // few bytes beyond a block (a block in place has kInPlaceSlack).
  char store[kTextBufferSize + 64];
};

// Puts an already opened handle under the text file, buffer empty.
void TextAttach(TextFile& f, Platform& sys, FileHandle h, std::string_view name);
// Opens path through the platform for reading; returns the DOS error number.
// A log is opened with ctrlZEndsFile false.
int TextOpen(TextFile& f, Platform& sys, std::string_view path, bool ctrlZEndsFile = true);
// Reads the next line into *line (valid until the next call).  Returns 0 and
// sets *got; *got is false at the end of the file.  A read failure returns the
// error number.
int TextReadLine(TextFile& f, std::string_view* line, bool* got);

// Columns 3-8 of a line as a pattern over its first eight bytes.
struct LineStamp {
  std::uint64_t key = 0;
  std::uint64_t mask = 0;
};
// The pattern for a stamp of six characters (of a longer one the first six
// count; a shorter one is compared over its length only).
LineStamp TextLineStamp(std::string_view stamp);

// Logs are mostly lines of other days, which need nothing but counting; this
// passes over them without handing each out.  Skips whole lines held in the
// buffer that end in LF or CR LF, hold no Ctrl-Z and no lone CR, and whose
// columns 3-8 are not the stamp (a line shorter than 8 characters included),
// at most `most` of them, and returns how many it skipped.  It stops before
// the first other line (a line of the stamp, one that runs past the buffer,
// one with a lone CR or a Ctrl-Z), which TextReadLine then reads; it never
// reads the file itself.
std::size_t TextSkipLines(TextFile& f, const LineStamp& stamp, std::size_t most);
// The bytes held in the buffer from the next unread one, the buffer filled
// first when it holds none: a look ahead that reads no line.  Returns the
// error number of a failed read.
int TextPeek(TextFile& f, std::string_view* held);
// Closes the handle; returns the error number of the close.
int TextClose(TextFile& f);
bool TextIsOpen(const TextFile& f);

}  // namespace mivok
