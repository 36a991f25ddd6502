// Which language a locale and MIVOK.CFG's LANGUAGE name.
#include "text/language.h"

#include <gtest/gtest.h>

namespace mivok {
namespace {

// Feeds tables of inputs to LocaleLanguage and LanguageOfSetting and checks the language chosen,
// then that a Phrase gives the matching form. The locale values are passed as arguments, so the
// machine's own environment plays no part.
constexpr Language kDe = Language::kGerman;
constexpr Language kEn = Language::kEnglish;

TEST(LocaleLanguageTest, TheFirstSetVariableNamesTheLanguage) {
  const struct {
    // An empty string counts as not set and the next variable decides: "", "de_CH", "en_GB" gives
    // German from lcMessages.
    const char *lcAll, *lcMessages, *lang;
    Language language;
  } cases[] = {
      {"", "", "", kDe},  // no locale at all
      {"", "", "C", kDe},
      {"", "", "POSIX", kDe},
      {"", "", "C.UTF-8", kDe},
      {"", "", "de", kDe},
      {"", "", "de_DE.UTF-8", kDe},
      {"", "", "de_AT@euro", kDe},
      {"", "", "de.UTF-8", kDe},
      {"", "", "en_US.UTF-8", kEn},
      {"", "", "fr_FR", kEn},
      {"", "", "dk_DK", kEn},    // "d" alone is no German
      {"", "", "dea", kEn},      // nor is a longer word that starts with "de"
      {"", "", "Deutsch", kEn},  // locale names are lower case
      {"", "", "c", kEn},
      {"en_US.UTF-8", "", "de_DE.UTF-8", kEn},
      {"de_DE", "en_US", "en_US", kDe},
      {"", "en_GB", "de_DE", kEn},
      {"", "de_CH", "en_GB", kDe},
      {"C", "en_GB", "en_GB", kDe},
      {"", "", "en", kEn},
  };
  for (const auto& c : cases) {
    // The bars show which of the three values were empty when a row fails.
    EXPECT_EQ(LocaleLanguage(c.lcAll, c.lcMessages, c.lang), c.language)
        << c.lcAll << "|" << c.lcMessages << "|" << c.lang;
  }
}

TEST(LanguageOfSettingTest, DeOrEnInAnyCase) {
  const struct {
    const char* value;
    bool known;
    // Not looked at in rows where known is false.
    Language language;
  } cases[] = {{"DE", true, kDe},   {"de", true, kDe},     {"  En  ", true, kEn},
               {"EN", true, kEn},   {"", false, kDe},      {"E", false, kDe},
               {"ENG", false, kDe}, {"DE EN", false, kDe}, {"GERMAN", false, kDe}};
  for (const auto& c : cases) {
    // Both starting values are needed: if "ENG" wrongly stored German, a start from German alone
    // would not show it.
    for (Language before : {kDe, kEn}) {
      Language l = before;
      EXPECT_EQ(LanguageOfSetting(c.value, &l), c.known) << c.value;
      EXPECT_EQ(l, c.known ? c.language : before) << c.value;
    }
  }
}

TEST(PhraseTest, EachLanguageItsOwnForm) {
  // Being constexpr, this also requires that a Phrase can be built at compile time.
  constexpr Phrase p{"Hinweis", "Note"};
  EXPECT_EQ(p(kDe), "Hinweis");
  EXPECT_EQ(p(kEn), "Note");
}

}  // namespace
}  // namespace mivok
