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
#include "errors/messages.h"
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

// The value after the separator: up to a ";" comment, blanks trimmed.
Str ValueOf(std::string_view line, std::size_t sepPos) {
  std::string_view v = Copy(line, sepPos + 1, kMaxLine);
  std::size_t semi = Pos(";", v);
  if (semi > 0) v = v.substr(0, semi - 1);
  return Trimmed(v);
}

}  // namespace

void ReadSettingsFile(TextFile& file, Platform& sys, const ErrorStop& stop, std::string_view path,
                      Str* sections, Str* keys, Str* values, std::uint16_t lastIndex,
                      std::string_view separator) {
  // A file that cannot be opened is no error here: the caller's tables stay
  // exactly as they were.
  if (TextOpen(file, sys, path) != 0) return;

  Str section;
  for (std::size_t i = 0; i <= lastIndex; ++i) {
    keys[i] = UpperCaseDe(keys[i].view());
    sections[i] = UpperCaseDe(sections[i].view());
    values[i].Clear();
  }

  for (;;) {
    std::string_view raw;
    bool got = false;
    // The read failing halfway through a file that did open is a disk fault
    // like any other: the run ends with its number.
    if (int err = TextReadLine(file, &raw, &got); err != 0) RuntimeErrorStop(stop, err, path);
    if (!got) break;

    Str line = Trimmed(raw);  // lines are cut at 255 by the reader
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
}

}  // namespace mivok
