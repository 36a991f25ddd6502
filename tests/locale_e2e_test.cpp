// The console's language and characters as the locale and MIVOK.CFG choose
// them: German for de*, C, POSIX and no locale, English for any other
// language, LANGUAGE in MIVOK.CFG over both; UTF-8 where the locale's
// character set is UTF-8, plain ASCII where it is not.  The bulletins never
// change with either.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "harness.h"
#include "text/helpers.h"

namespace mivok_e2e {
namespace {

// The texts the screens below are made of, German and English (code page
// 437: \x81 ü, \x94 ö).
struct Texts {
  std::string maker, built, at, done, notice, belongs, errorTwo, dirError, empty, badDate;
};
const Texts kGerman = {"Tagesbericht der Mail-Sitzungen",
                       " Erstellt am ",
                       " um ",
                       "  Verarbeitung abgeschlossen!",
                       "  Hinweis: ",
                       " geh\x94rt in [INIT]",
                       "  Fehler 2 :  Datei nicht gefunden (MIVOK.CFG)",
                       "  Fehler bei Verzeichnis-Angabe in MIVOK.CFG (OutPath)...",
                       "  > OUTPATH ist leer oder fehlt (f\x81r das Wurzelverzeichnis / angeben)",
                       "kein g\x81ltiges Datum (JJJJ-MM-TT): 1.1.2026"};
const Texts kEnglish = {"Daily report of mail sessions",
                        " Built on ",
                        " at ",
                        "  Processing done!",
                        "  Note: ",
                        " belongs in [INIT]",
                        "  Error 2 :  File not found (MIVOK.CFG)",
                        "  Error in a directory setting of MIVOK.CFG (OutPath)...",
                        "  > OUTPATH is empty or missing (write / for the root directory)",
                        "not a valid date (YYYY-MM-DD): 1.1.2026"};

// A code page 437 text as the console writes it: in UTF-8, or with the
// letters spelt out in ASCII.
std::string Shown(const std::string& cp437, bool utf8) {
  if (!utf8) return AsciiShown(cp437);
  std::string s;
  for (char c : cp437) {
    switch (static_cast<unsigned char>(c)) {
      case 0x81:
        s += "\xC3\xBC";
        break;
      case 0x94:
        s += "\xC3\xB6";
        break;
      default:
        s += c;
    }
  }
  return s;
}

// The banner's two rows and the row the settings' line feed passed over; the
// build line holds the build's date and time as the compiler writes them.
void ExpectBanner(const std::vector<std::string>& rows, const Texts& t) {
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], " mivok 1.12 BETA   " + t.maker);
  EXPECT_TRUE(std::regex_match(rows[1], std::regex(t.built + "[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}" +
                                                   t.at + "[0-9]{2}:[0-9]{2}:[0-9]{2}")))
      << rows[1];
  EXPECT_EQ(rows[2], "");
}

// A BBS whose settings file works (or has an empty OUTPATH), with [INFO]
// INFNAME as a line a run names (the key belongs in [INIT]) and the extra
// lines of a case.
struct Bbs {
  TempDir dir;
  explicit Bbs(const std::string& extra, bool emptyOutPath = false) {
    MakeDir(dir / "logs");
    MakeDir(dir / "out");
    WriteFile(dir / "logs/LINE1.LOG", "");
    WriteFile(dir / "MIVOK.CFG", "[INIT]\r\nLOGFILENAME LINE%_.LOG\r\nLOGFILEPATH " + dir / "logs" +
                                     "\r\nOUTPATH " + (emptyOutPath ? "" : dir / "out") +
                                     "\r\nLINES 1\r\nINFNAME IN.BBS\r\nOUTFNAME OUT.BBS\r\n" +
                                     extra + "[INFO]\r\nINFNAME X.BBS\r\n");
  }
  // The row that names the [INFO] INFNAME line, the last of the file.
  std::string NoticeRow(const Texts& t, int line) const {
    return Row(t.notice, ":" + std::to_string(line) + ": ", "INFNAME" + t.belongs);
  }
  // A notice on the settings file: its path cut in the middle where the row
  // would pass 79 columns (counted in code page 437 characters).
  std::string Row(const std::string& start, const std::string& where,
                  const std::string& text) const {
    const std::size_t used = start.size() + where.size() + text.size();
    const std::size_t room = used + 20 < 79 ? 79 - used : 20;
    return start + std::string(mivok::MiddleCut(dir / "MIVOK.CFG", room).view()) + where + text;
  }
};

struct Case {
  const char* what;
  // Set beside LC_ALL, LC_MESSAGES, LC_CTYPE and LANG, which are all unset.
  const char* env[2];
  const char* language;  // MIVOK.CFG's LANGUAGE ("": none)
  const Texts* texts;
  bool utf8;
};

const Case kCases[] = {
    {"de_DE.UTF-8", {"LANG=de_DE.UTF-8"}, "", &kGerman, true},
    {"en_US.UTF-8", {"LANG=en_US.UTF-8"}, "", &kEnglish, true},
    {"C", {"LANG=C"}, "", &kGerman, false},
    {"POSIX", {"LC_ALL=POSIX"}, "", &kGerman, false},
    {"C.UTF-8", {"LANG=C.UTF-8"}, "", &kGerman, true},
    {"no locale at all", {}, "", &kGerman, false},
    {"another language, another character set", {"LANG=fr_FR.ISO-8859-1"}, "", &kEnglish, false},
    {"LC_ALL before LANG", {"LC_ALL=en_GB.UTF-8", "LANG=de_DE.UTF-8"}, "", &kEnglish, true},
    {"LC_ALL before LC_MESSAGES",
     {"LC_ALL=de_AT.UTF-8", "LC_MESSAGES=en_US.UTF-8"},
     "",
     &kGerman,
     true},
    {"an empty LC_ALL counts as unset", {"LC_ALL=", "LANG=en_US"}, "", &kEnglish, false},
    // The language from LC_MESSAGES, the characters from LANG.
    {"LC_MESSAGES before LANG", {"LC_MESSAGES=de_DE", "LANG=en_US.UTF-8"}, "", &kGerman, true},
    {"LANGUAGE EN over a German locale", {"LANG=de_DE.UTF-8"}, "LANGUAGE EN", &kEnglish, true},
    {"LANGUAGE de over an English locale", {"LANG=en_US"}, "LANGUAGE de", &kGerman, false},
    {"LANGUAGE as the locale says", {"LANG=en_US.UTF-8"}, "LANGUAGE EN", &kEnglish, true},
};

std::vector<std::string> EnvOf(const Case& c) {
  std::vector<std::string> env = {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG"};
  for (const char* e : c.env) {
    if (e != nullptr) env.push_back(e);
  }
  return env;
}

// A run that ends well, with a notice: the whole screen in the language and
// characters of the case, the bulletins those of a run without locale.
TEST(LocaleE2E, ARunSpeaksTheChosenLanguageInTheLocalesCharacters) {
  Bbs reference("");
  ASSERT_EQ(RunIn(MivokBin(), reference.dir.path(), {}, {"--date", "2026-12-16"}).exitCode, 0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    for (const std::string& bin : {MivokBin(), Mivok2Bin()}) {
      SCOPED_TRACE(bin);
      const std::string extra = *c.language ? std::string(c.language) + "\r\n" : "";
      Bbs bbs(extra);
      const int noticeLine = *c.language ? 10 : 9;
      const ProcResult r = RunIn(bin, bbs.dir.path(), EnvOf(c), {"--date", "2026-12-16"});
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_EQ(r.err, "");
      const std::vector<std::string> rows = ScreenRows(r.out);
      ExpectBanner(rows, *c.texts);
      EXPECT_EQ(std::vector<std::string>(rows.begin() + 3, rows.end()),
                (std::vector<std::string>{c.texts->done,
                                          Shown(bbs.NoticeRow(*c.texts, noticeLine), c.utf8)}))
          << r.out;
      for (const char* name : {"IN.BBS", "OUT.BBS"}) {
        EXPECT_EQ(ReadFile(bbs.dir / ("out/" + std::string(name))),
                  ReadFile(reference.dir / ("out/" + std::string(name))))
            << name;
      }
    }
  }
}

// The errors: a settings file that is not there speaks the locale's
// language (nothing has been read); an empty OUTPATH, found after the file
// was read, speaks the language LANGUAGE names; a wrong option on the error
// output follows the locale.
TEST(LocaleE2E, ErrorsSpeakTheChosenLanguageInTheLocalesCharacters) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Texts& locale = *c.language ? (c.texts == &kGerman ? kEnglish : kGerman) : *c.texts;
    const bool keyDiffers = *c.language && std::string(c.what) != "LANGUAGE as the locale says";
    const Texts& before = keyDiffers ? locale : *c.texts;

    TempDir none;
    ProcResult r = RunIn(MivokBin(), none.path(), EnvOf(c));
    EXPECT_EQ(r.exitCode, 2) << r.out;
    std::vector<std::string> rows = ScreenRows(r.out);
    ExpectBanner(rows, before);
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 3, rows.end()),
              std::vector<std::string>{before.errorTwo})
        << r.out;

    const std::string extra = *c.language ? std::string(c.language) + "\r\n" : "";
    Bbs bbs(extra, true);
    r = RunIn(MivokBin(), bbs.dir.path(), EnvOf(c));
    EXPECT_EQ(r.exitCode, 3) << r.out;
    rows = ScreenRows(r.out);
    ExpectBanner(rows, *c.texts);
    const int noticeLine = *c.language ? 10 : 9;
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 3, rows.end()),
              (std::vector<std::string>{c.texts->dirError, Shown(c.texts->empty, c.utf8), "",
                                        Shown(bbs.NoticeRow(*c.texts, noticeLine), c.utf8)}))
        << r.out;
    EXPECT_FALSE(FileExists(bbs.dir / "out/IN.BBS"));

    r = RunIn(MivokBin(), bbs.dir.path(), EnvOf(c), {"--date", "1.1.2026"});
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "mivok: " + Shown(before.badDate, c.utf8) + "\nTry 'mivok --help'.\n");
  }
}

// A LANGUAGE that names no language is named; the locale's language stays.
TEST(LocaleE2E, AnUnknownLanguageIsNamedAndTheLocaleStays) {
  const struct {
    const char* locale;
    const char* start;
    const char* text;
  } cases[] = {{"LANG=de_DE.UTF-8", "  Hinweis: ", "LANGUAGE FR unbekannt (DE oder EN)"},
               {"LANG=en_US.UTF-8", "  Note: ", "LANGUAGE FR unknown (DE or EN)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    Bbs bbs("LANGUAGE FR\r\n");
    const ProcResult r =
        RunIn(MivokBin(), bbs.dir.path(), {"LC_ALL", c.locale}, {"--date", "2026-12-16"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const std::vector<std::string> rows = ScreenRows(r.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), bbs.Row(c.start, ": ", c.text)) << r.out;
  }
}

// --check names the settings file on its first row, cut in the middle to
// keep the row within 79 columns in either language.
TEST(LocaleE2E, CheckNamesALongSettingsFileWithinTheRow) {
  Bbs bbs("");
  std::string deep = bbs.dir / "etc";
  while (deep.size() < 100) deep += "/einstellungen";
  MakeDir(deep);
  WriteFile(deep + "/mivok.cfg", ReadFile(bbs.dir / "MIVOK.CFG"));
  const std::string cfg = deep + "/mivok.cfg";
  const struct {
    const char* locale;
    std::string start;
  } cases[] = {{"LANG=de_DE.UTF-8", "  Einstellungen aus "},
               {"LANG=en_US.UTF-8", "  Settings from "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const ProcResult r =
        RunIn(MivokBin(), bbs.dir.path(), {"LC_ALL", c.locale}, {"--check", "-c", cfg});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    const std::vector<std::string> rows = ScreenRows(r.out);
    ASSERT_GE(rows.size(), 4u) << r.out;
    const std::string row =
        c.start + std::string(mivok::MiddleCut(cfg, 79 - c.start.size() - 1).view()) + ":";
    EXPECT_EQ(row.size(), 79u);
    EXPECT_EQ(rows[3], row);
  }
}

// --import without a history: the closing row and why, in either language.
TEST(LocaleE2E, ImportWithoutAHistorySaysWhyInEitherLanguage) {
  const struct {
    const char* locale;
    const Texts* texts;
    const char* why;
  } cases[] = {{"LANG=de_DE.UTF-8", &kGerman, "--import braucht [HISTORY] DATABASE in MIVOK.CFG"},
               {"LANG=en_US.UTF-8", &kEnglish, "--import needs [HISTORY] DATABASE in MIVOK.CFG"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    Bbs bbs("");
    const ProcResult r = RunIn(MivokBin(), bbs.dir.path(), {"LC_ALL", c.locale}, {"--import"});
    EXPECT_EQ(r.exitCode, 97) << r.out;
    const std::vector<std::string> rows = ScreenRows(r.out);
    ExpectBanner(rows, *c.texts);
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 3, rows.end()),
              (std::vector<std::string>{c.texts->done, c.texts->notice + c.why}))
        << r.out;
  }
}

}  // namespace
}  // namespace mivok_e2e
