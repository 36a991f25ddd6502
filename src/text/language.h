// The two languages of the console: German, as the program always spoke, and
// English.
//
// Every console text is a Phrase, its German and English forms side by side;
// each module keeps its phrases in one table, so a text and its translation
// are read and changed together.  The language is chosen once at start (the
// locale, then MIVOK.CFG's LANGUAGE) and travels with the console; the
// bulletins never change with it.
#pragma once

#include <cstdint>
#include <string_view>

namespace mivok {

enum class Language : std::uint8_t { kGerman, kEnglish };

struct Phrase {
  std::string_view de;
  std::string_view en;
  constexpr std::string_view operator()(Language language) const {
    return language == Language::kEnglish ? en : de;
  }
};

// The language a locale speaks: the first of LC_ALL, LC_MESSAGES and LANG
// that is set and not empty decides, as the C library does for messages.
// German for a name that starts with "de" (alone or before "_", ".", "@"),
// for "C" and "POSIX" (with or without a character set) and when none is
// set; English for every other language.
Language LocaleLanguage(std::string_view lcAll, std::string_view lcMessages, std::string_view lang);

// MIVOK.CFG's LANGUAGE value: "DE" or "EN" (any case, blanks around them
// ignored).  False for anything else, *language untouched.
bool LanguageOfSetting(std::string_view value, Language* language);

}  // namespace mivok
