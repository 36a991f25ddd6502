// Which language a locale or a setting names.
#include "text/language.h"

#include "text/helpers.h"

namespace mivok {

namespace {

// The locale's language: the part before "_", "." and "@".
std::string_view LanguagePart(std::string_view locale) {
  // Without any of the three marks the search gives npos, and substr then returns the whole text.
  return locale.substr(0, locale.find_first_of("_.@"));
}

}  // namespace

Language LocaleLanguage(std::string_view lcAll, std::string_view lcMessages,
                        std::string_view lang) {
  // The first text that is not empty decides alone: "en_US" in lcAll wins over "de_DE" in lang.
  const std::string_view locale = !lcAll.empty() ? lcAll : !lcMessages.empty() ? lcMessages : lang;
  const std::string_view part = LanguagePart(locale);
  // Upper and lower case matter here. No locale at all means German, and so does "C.UTF-8", which
  // is cut to "C".
  if (part.empty() || part == "C" || part == "POSIX" || part == "de") return Language::kGerman;
  return Language::kEnglish;
}

bool LanguageOfSetting(std::string_view value, Language* language) {
  const Str word = UpperCaseDe(Trimmed(value).view());
  if (word.view() == "DE") {
    *language = Language::kGerman;
  } else if (word.view() == "EN") {
    *language = Language::kEnglish;
  } else {
    // The caller's language stays untouched for an unknown word.
    return false;
  }
  return true;
}

}  // namespace mivok
