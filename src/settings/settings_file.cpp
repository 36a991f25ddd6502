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
#include <algorithm>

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

bool IsBlankOrTab(char c) {
  return c == ' ' || c == '\t';
}

// The value after a tab that stands where the blank belongs: as ValueOf,
// with tabs around the value taken for blanks too.
Str TabValueOf(std::string_view line, std::size_t sepPos) {
  std::string_view v = Copy(line, sepPos + 1, kMaxLine);
  std::size_t semi = Pos(";", v);
  if (semi > 0) v = v.substr(0, semi - 1);
  while (!v.empty() && IsBlankOrTab(v.front())) v.remove_prefix(1);
  while (!v.empty() && IsBlankOrTab(v.back())) v.remove_suffix(1);
  return Str(v);
}

// Sets every entry of the current section whose key the line key holds;
// whether one was set.
bool SetEntries(std::string_view section, std::string_view lineKey, const Str& value,
                const Str* sections, const Str* keys, Str* values, std::uint16_t lastIndex) {
  bool set = false;
  for (std::size_t i = 0; i <= lastIndex; ++i) {
    if (!(sections[i] == section)) continue;
    if (Pos(keys[i].view(), lineKey) == 0) continue;
    values[i] = value;
    set = true;
  }
  return set;
}

bool KnownSection(std::string_view section, const Str* sections, std::uint16_t lastIndex) {
  for (std::size_t i = 0; i <= lastIndex; ++i) {
    if (sections[i] == section) return true;
  }
  return false;
}

// The first entry whose key the word holds, whatever its section; -1 none.
int OwnerOf(std::string_view word, const Str* keys, std::uint16_t lastIndex) {
  for (std::size_t i = 0; i <= lastIndex; ++i) {
    if (Pos(keys[i].view(), word) > 0) return static_cast<int>(i);
  }
  return -1;
}

void AddNotice(LineNotices& n, std::uint32_t line, LineFault fault, std::string_view word,
               int entry) {
  if (n.count == kMaxLineNotices) {
    ++n.more;
    return;
  }
  LineNotice& item = n.items[n.count++];
  item.line = line;
  item.fault = fault;
  item.word = word;
  item.entry = static_cast<std::int16_t>(entry);
}

// Why a line that set nothing did so, if the sysop should hear of it.  A
// line under a section that is not known says nothing more: its header had
// the notice.
void JudgeLine(std::string_view l, std::uint32_t lineNo, std::string_view section,
               const Str* sections, const Str* keys, std::uint16_t lastIndex,
               LineNotices& notices) {
  if (l.front() == '[') {
    std::size_t end = 0;
    while (end < l.size() && !IsBlankOrTab(l[end])) ++end;
    AddNotice(notices, lineNo, LineFault::kNotAHeader, l.substr(0, end), -1);
    return;
  }
  if (!section.empty() && !KnownSection(section, sections, lastIndex)) return;
  // The key as the sysop meant it: up to a blank, a tab or a comment.
  std::size_t end = 0;
  while (end < l.size() && !IsBlankOrTab(l[end]) && l[end] != ';') ++end;
  if (end == 0) return;
  const std::string_view written = l.substr(0, end);
  const Str word = UpperCaseDe(written);
  const int owner = OwnerOf(word.view(), keys, lastIndex);
  if (owner >= 0 && sections[owner] == section) {
    // A known key with nothing after it: an empty value, as the sysop meant.
    return;
  }
  if (owner >= 0) {
    AddNotice(notices, lineNo, LineFault::kOutsideSection, written, owner);
  } else {
    AddNotice(notices, lineNo, LineFault::kUnknownKey, written,
              NearestEntry(word.view(), keys, lastIndex));
  }
}

// One pass over the open file: every line that matches an entry sets its
// value.  The lines are converted to code page 437 first when `convert`;
// otherwise the pass judges whether they should have been.  Closes the file.
Utf8Verdict ReadLines(TextFile& file, const ErrorStop& stop, std::string_view path,
                      const Str* sections, const Str* keys, Str* values, std::uint16_t lastIndex,
                      std::string_view separator, bool convert, LineNotices* notices) {
  Utf8Verdict verdict;
  Str section;
  bool first = true;
  std::uint32_t lineNo = 0;
  for (;;) {
    std::string_view raw;
    bool got = false;
    // The read failing halfway through a file that did open is a disk fault
    // like any other: the run ends with its number.
    if (int err = TextReadLine(file, &raw, &got); err != 0) RuntimeErrorStop(stop, err, path);
    if (!got) break;
    ++lineNo;
    const bool lineCut = raw.size() == kMaxLine;  // the reader cuts lines here
    if (first && StartsWith(raw, kByteOrderMark)) {
      raw.remove_prefix(kByteOrderMark.size());
    }
    first = false;
    if (!convert) Judge(raw, lineCut, verdict);

    Str line = Trimmed(raw);  // lines are cut at 255 by the reader
    if (convert) ToCp437(line, lineCut);
    std::string_view l = line.view();
    if (l.empty() || IsComment(l)) continue;
    const bool header = IsHeader(l);
    if (header) {
      section = UpperCaseDe(l.substr(1, l.size() - 2));
      if (notices != nullptr && !KnownSection(section.view(), sections, lastIndex)) {
        AddNotice(*notices, lineNo, LineFault::kUnknownSection, l,
                  NearestEntry(section.view(), sections, lastIndex));
      }
    }

    // A header goes on through the key test like any other line; without a
    // separator in it, it sets nothing.
    std::size_t p = Pos(separator, l);
    Str lineKey;
    if (p > 1) lineKey = UpperCaseDe(l.substr(0, p - 1));
    bool set = !lineKey.empty() && SetEntries(section.view(), lineKey.view(), ValueOf(l, p),
                                              sections, keys, values, lastIndex);
    if (header) continue;
    if (set) {
      // Read as it always has been, but the sysop hears of the tab.
      const std::size_t tab = lineKey.view().find('\t');
      if (notices != nullptr && tab != std::string_view::npos) {
        AddNotice(*notices, lineNo, LineFault::kTabInKey, l.substr(0, tab), -1);
      }
      continue;
    }

    // "LINES<tab>4": a tab before the first blank ends the key as well, on a
    // line that would set nothing otherwise (a line that sets something reads
    // as it always has).
    if (separator == " ") {
      std::size_t t = 0;
      while (t < l.size() && !IsBlankOrTab(l[t])) ++t;
      if (t > 0 && t < l.size() && l[t] == '\t') {
        set = SetEntries(section.view(), UpperCaseDe(l.substr(0, t)).view(), TabValueOf(l, t + 1),
                         sections, keys, values, lastIndex);
      }
    }
    if (!set && notices != nullptr) {
      JudgeLine(l, lineNo, section.view(), sections, keys, lastIndex, *notices);
    }
  }

  if (int err = TextClose(file); err != 0) RuntimeErrorStop(stop, err, path);
  return verdict;
}

}  // namespace

void ReadSettingsFile(TextFile& file, Platform& sys, const ErrorStop& stop, std::string_view path,
                      Str* sections, Str* keys, Str* values, std::uint16_t lastIndex,
                      std::string_view separator, LineNotices* notices) {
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
  if (!ReadLines(file, stop, path, sections, keys, values, lastIndex, separator, false, notices)
           .Convert()) {
    return;
  }
  if (TextOpen(file, sys, path) != 0) return;
  for (std::size_t i = 0; i <= lastIndex; ++i) values[i].Clear();
  if (notices != nullptr) *notices = LineNotices{};
  ReadLines(file, stop, path, sections, keys, values, lastIndex, separator, true, notices);
}

int NearestEntry(std::string_view word, const Str* names, std::uint16_t lastIndex) {
  // Names and slips are short; a longer word is near nothing.
  constexpr std::size_t kLongest = 32;
  if (word.size() > kLongest) return -1;
  int best = -1;
  std::size_t bestDistance = 0;
  for (std::size_t i = 0; i <= lastIndex; ++i) {
    std::string_view name = names[i].view();
    if (name.empty() || name.size() > kLongest) continue;
    // Edits (a letter changed, left out, added, or two swapped) from word to
    // name, row by row over the last three rows.
    std::size_t rows[3][kLongest + 1];
    for (std::size_t j = 0; j <= name.size(); ++j) rows[0][j] = j;
    for (std::size_t a = 1; a <= word.size(); ++a) {
      std::size_t* row = rows[a % 3];
      const std::size_t* up = rows[(a + 2) % 3];
      const std::size_t* up2 = rows[(a + 1) % 3];
      row[0] = a;
      for (std::size_t b = 1; b <= name.size(); ++b) {
        std::size_t cost = word[a - 1] == name[b - 1] ? 0 : 1;
        std::size_t d = std::min({up[b] + 1, row[b - 1] + 1, up[b - 1] + cost});
        if (a > 1 && b > 1 && word[a - 1] == name[b - 2] && word[a - 2] == name[b - 1]) {
          d = std::min(d, up2[b - 2] + 1);
        }
        row[b] = d;
      }
    }
    const std::size_t distance = rows[word.size() % 3][name.size()];
    // One slip in a short name, two in a longer one; never the whole word.
    const std::size_t allowed = name.size() <= 4 ? 1 : 2;
    if (distance == 0 || distance > allowed || distance >= word.size()) continue;
    if (best < 0 || distance < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace mivok
