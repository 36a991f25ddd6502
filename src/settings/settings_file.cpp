// The sectioned settings file reader.
//
// Reads a file of "[SECTION]" headers and "KEY value ; comment" lines into
// the caller's parallel tables of (section, key) -> value.  Sections and keys
// compare without regard to letter case (a-z and the three umlauts); an
// entry's key need only occur somewhere in the line's key, and every entry is
// tested against every line, so the last matching line of the file wins.
// The reader knows nothing of the program's own settings.  Lines come from
// the text-file reader: CR, CR LF and (so that files saved by Unix editors
// read the same) a lone LF end a line, 0x1A ends the file.
//
// The texts of the program are code page 437.  Editors on Linux write UTF-8,
// so a file that is UTF-8 through and through, holds at least one character
// beyond ASCII and nothing that code page 437 lacks, is read as if it had
// been written in code page 437; every other file is read byte for byte.  A
// byte order mark at the start of the file is dropped in any case: no sysop
// means "\xEF\xBB\xBF" as the first characters of a header.
#include "errors/messages.h"
#include "platform/cp437.h"
#include "settings/settings.h"
#include "text/helpers.h"
#include "text/text_file.h"

namespace mivok {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool IsComment(std::string_view line) {
  if (line.empty()) return false;
  return StartsWith(line, "--") || StartsWith(line, "//") || line[0] == '%' || line[0] == ';';
}

// Only a line that is a header as a whole: "[INIT] ; x" is none.
bool IsHeader(std::string_view line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The code page 437 character whose UTF-8 form s starts with: a byte of
// 0x80..0xFF and the length of its form (0 when s starts with none).  The
// pictures the PC shows for control bytes (a face for 0x01, a house for 0x7F)
// do not count: those bytes are codes in a display file, never letters.
struct Cp437Char {
  unsigned char byte = 0;
  std::size_t length = 0;
};

Cp437Char Cp437Of(std::string_view s) {
  if (s.empty() || static_cast<unsigned char>(s[0]) < 0x80) return {};
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    std::string_view form = kCp437Utf8[b];
    if (s.substr(0, form.size()) == form) return {static_cast<unsigned char>(b), form.size()};
  }
  return {};
}

// Whether s is the start of a character's UTF-8 form that a line cut at
// kMaxLine characters has cut off.
bool IsCutForm(std::string_view s, bool lineCut) {
  if (!lineCut || s.empty() || static_cast<unsigned char>(s[0]) < 0x80) return false;
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    std::string_view form = kCp437Utf8[b];
    if (form.size() > s.size() && form.substr(0, s.size()) == s) return true;
  }
  return false;
}

// What the lines read so far say of the file.  As the forms in the table are
// the shortest ones, overlong, truncated and stray bytes match none of them.
struct Utf8Verdict {
  bool multiByte = false;  // a character beyond ASCII in UTF-8
  bool other = false;      // a byte that is no part of such a character
  bool Convert() const { return multiByte && !other; }
};

void Judge(std::string_view line, bool lineCut, Utf8Verdict& v) {
  for (std::size_t i = 0; i < line.size() && !v.other;) {
    if (static_cast<unsigned char>(line[i]) < 0x80) {
      ++i;
      continue;
    }
    const Cp437Char c = Cp437Of(line.substr(i));
    if (c.length == 0) {
      if (!IsCutForm(line.substr(i), lineCut)) v.other = true;
      return;
    }
    v.multiByte = true;
    i += c.length;
  }
}

// Each character's UTF-8 form replaced by its code page 437 byte, in the
// line's own room (no form is shorter than one byte).  A form cut off at the
// line's end goes; anything else is kept as it is.
void ToCp437(Str& line, bool lineCut) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < line.len;) {
    const std::string_view rest = line.view().substr(i);
    if (Cp437Char c = Cp437Of(rest); c.length > 0) {
      line.data[out++] = static_cast<char>(c.byte);
      i += c.length;
      continue;
    }
    if (IsCutForm(rest, lineCut)) break;
    line.data[out++] = rest[0];
    ++i;
  }
  line.len = static_cast<std::uint8_t>(out);
}

// The value after the separator: up to a ";" comment, blanks trimmed.
Str ValueOf(std::string_view line, std::size_t sepPos) {
  std::string_view v = Copy(line, sepPos + 1, kMaxLine);
  std::size_t semi = Pos(";", v);
  if (semi > 0) v = v.substr(0, semi - 1);
  return Trimmed(v);
}

// One pass over the open file: every line that matches an entry sets its
// value.  The lines are converted to code page 437 first when `convert`;
// otherwise the pass judges whether they should have been.  Closes the file.
Utf8Verdict ReadLines(TextFile& file, const ErrorStop& stop, std::string_view path,
                      const Str* sections, const Str* keys, Str* values, std::uint16_t lastIndex,
                      std::string_view separator, bool convert) {
  Utf8Verdict verdict;
  Str section;
  bool first = true;
  for (;;) {
    std::string_view raw;
    bool got = false;
    // The read failing halfway through a file that did open is a disk fault
    // like any other: the run ends with its number.
    if (int err = TextReadLine(file, &raw, &got); err != 0) RuntimeErrorStop(stop, err, path);
    if (!got) break;
    const bool lineCut = raw.size() == kMaxLine;  // the reader cuts lines here
    if (first && StartsWith(raw, kByteOrderMark)) {
      raw.remove_prefix(kByteOrderMark.size());
    }
    first = false;
    if (!convert) Judge(raw, lineCut, verdict);

    Str line = Trimmed(raw);  // lines are cut at 255 by the reader
    if (convert) ToCp437(line, lineCut);
    std::string_view l = line.view();
    if (IsComment(l)) continue;
    if (IsHeader(l)) section = UpperCaseDe(l.substr(1, l.size() - 2));

    // A header goes on through the key test like any other line; without a
    // separator in it, it sets nothing.
    std::size_t p = Pos(separator, l);
    Str lineKey;
    if (p > 1) lineKey = UpperCaseDe(l.substr(0, p - 1));
    if (lineKey.empty()) continue;

    for (std::size_t i = 0; i <= lastIndex; ++i) {
      if (!(section == sections[i].view())) continue;
      if (Pos(keys[i].view(), lineKey.view()) == 0) continue;
      values[i] = ValueOf(l, p);
    }
  }

  if (int err = TextClose(file); err != 0) RuntimeErrorStop(stop, err, path);
  return verdict;
}

}  // namespace

void ReadSettingsFile(TextFile& file, Platform& sys, const ErrorStop& stop, std::string_view path,
                      Str* sections, Str* keys, Str* values, std::uint16_t lastIndex,
                      std::string_view separator) {
  // A file that cannot be opened is no error here: the caller's tables stay
  // exactly as they were.
  if (TextOpen(file, sys, path) != 0) return;

  for (std::size_t i = 0; i <= lastIndex; ++i) {
    keys[i] = UpperCaseDe(keys[i].view());
    sections[i] = UpperCaseDe(sections[i].view());
    values[i].Clear();
  }

  // Whether the file is UTF-8 is known only at its end; such a file is then
  // read once more, converted, which costs nothing beside a run's logs.  If
  // it can no longer be opened, the values of the first reading stand.
  if (!ReadLines(file, stop, path, sections, keys, values, lastIndex, separator, false).Convert()) {
    return;
  }
  if (TextOpen(file, sys, path) != 0) return;
  for (std::size_t i = 0; i <= lastIndex; ++i) values[i].Clear();
  ReadLines(file, stop, path, sections, keys, values, lastIndex, separator, true);
}

}  // namespace mivok
