#include "text/text_file.h"

#include <cstring>

namespace mivok {

void TextAttach(TextFile& f, Platform& sys, FileHandle h, std::string_view name) {
  f.sys = &sys;
  f.handle = h;
  f.name = name;
  f.pos = f.end = 0;
  f.atEnd = false;
  f.skipLf = false;
  f.longLine.Clear();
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
  if (got == 0) f.atEnd = true;
  return 0;
}

// First CR, LF or 0x1A in [p, e), or e.
static const char* FindBreak(const char* p, const char* e) {
  for (; p < e; ++p) {
    char c = *p;
    if (c == '\r' || c == '\n' || c == '\x1A') return p;
  }
  return e;
}

int TextReadLine(TextFile& f, std::string_view* line, bool* got) {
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
    const char* stop = FindBreak(start, f.buf + f.end);
    std::size_t n = static_cast<std::size_t>(stop - start);
    if (stop == f.buf + f.end) {
      // The line runs past the buffer: keep what fits and read on.
      f.longLine.Append(std::string_view(start, n));
      f.pos = f.end;
      inLine = true;
      spilled = true;
      continue;
    }
    char c = *stop;
    f.pos += n;
    if (c == '\x1A') {
      f.atEnd = true;
      if (!inLine && n == 0) return 0;  // nothing before the Ctrl-Z on this line
    } else {
      ++f.pos;
      if (c == '\r') f.skipLf = true;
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

int TextClose(TextFile& f) {
  if (f.handle == kNoFile) return 0;
  int err = f.sys->Close(f.handle);
  f.handle = kNoFile;
  f.atEnd = true;
  return err;
}

}  // namespace mivok
