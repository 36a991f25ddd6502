// Finding, reading and checking MIVOK.CFG at the start of the run.
//
// MIVOK.CFG is looked for in the current directory, then in the directory
// named by MIVOKCFG.  Its settings become the run's settings; from them
// come the line count, the three session flags, the forms to write and the
// log file names, and the two directories are checked.  Every fault ends the run here with its
// own message and exit code (2, 3 or 99), leaving the foreground light grey.
#include "errors/messages.h"
#include "platform/platform.h"
#include "settings/report_day.h"
#include "settings/settings.h"
#include "text/helpers.h"

namespace mivok {

namespace {

// Directory searches for the settings file: any file, hidden, system and
// read-only ones too, but no directory and no volume label.
constexpr std::uint8_t kFileMask = 39;
constexpr int kExitNoFile = 2;
constexpr int kExitBadDirectory = 3;
constexpr int kExitBadLines = 99;
constexpr std::size_t kShownDirChars = 74;

struct SettingName {
  const char* section;
  const char* key;
};

// Index order is SettingIndex's.  Every key MIVOK.CFG may hold has its entry
// here: a line that matches none is named to the sysop as not understood.
constexpr SettingName kSettingNames[kSettingCount] = {
    {"INIT", "LOGFILENAME"},
    {"INIT", "LOGFILEPATH"},
    {"INFO", "BBSNAME"},
    {"INIT", "OUTPATH"},
    {"INIT", "LINES"},
    {"INIT", "INFNAME"},
    {"INIT", "OUTFNAME"},
    {"ERROR", "PASSWORD"},
    {"ERROR", "MAINSESSION"},
    {"ERROR", "SOMEBYTES"},
    {"DESCRIPTIONS", "OUTINFO"},
    {"DESCRIPTIONS", "ININFO"},
    {"DESCRIPTIONS", "START"},
    {"DESCRIPTIONS", "SYSTEM"},
    {"DESCRIPTIONS", "NUMBER"},
    {"DESCRIPTIONS", "BPS"},
    {"DESCRIPTIONS", "SENT"},
    {"DESCRIPTIONS", "RECV"},
    {"FORMATS", "ANSI"},
    {"FORMATS", "ASCII"},
    {"FORMATS", "HTML"},
    // No key of [LOGS] occurs in another: LOG1 would take a LOG10 line.
    {"LOGS", "TYPE"},
    {"LOGS", "LOG1"},
    {"LOGS", "LOG2"},
    {"LOGS", "LOG3"},
    {"LOGS", "LOG4"},
    {"LOGS", "LOG5"},
    {"LOGS", "LOG6"},
    {"LOGS", "LOG7"},
    {"LOGS", "LOG8"},
    {"LOGS", "LOG9"},
    // Nor one of [HISTORY].
    {"HISTORY", "DATABASE"},
    {"HISTORY", "WEEKFILE"},
    {"HISTORY", "MONTHFILE"},
    {"HISTORY", "SILENTDAYS"},
    {"HISTORY", "TIMEOUT"},
    {"HISTORY", "WEEKINFO"},
    {"HISTORY", "MONTHINFO"},
    {"HISTORY", "LINKINFO"},
    {"HISTORY", "DAYINFO"},
    {"HISTORY", "HOURINFO"},
    {"HISTORY", "SILENTINFO"},
    {"INIT", "LANGUAGE"},
};

// The console's texts, German and English side by side.
constexpr Phrase kLoading{"  Lade CFG Einstellungen...", "  Loading CFG settings...  "};
constexpr Phrase kNoticeStart{"  Hinweis: ", "  Note: "};
constexpr Phrase kUnknown{" unbekannt", " unknown"};
constexpr Phrase kSectionMeant{"] gemeint?)", "]?)"};
constexpr Phrase kSectionMeantStart{" ([", " (did you mean ["};
constexpr Phrase kKeyMeantStart{" (", " (did you mean "};
constexpr Phrase kKeyMeant{" gemeint?)", "?)"};
constexpr Phrase kTextAfter{"Text nach ", "text after "};
constexpr Phrase kNotAHeader{": kein Abschnittskopf", ": not a section header"};
constexpr Phrase kBelongsIn{" geh\x94rt in [", " belongs in ["};
constexpr Phrase kTabAfter{"Tab nach ", "tab after "};
constexpr Phrase kValueAfterBlank{": der Wert beginnt erst nach dem Leerzeichen",
                                  ": the value starts only after the blank"};
constexpr Phrase kMoreLines{" weitere Zeilen nicht verstanden", " more lines not understood"};
constexpr Phrase kLanguageUnknown{" unbekannt (DE oder EN)", " unknown (DE or EN)"};
constexpr Phrase kLinesError{" Fehler! (", " Error! ("};
constexpr Phrase kLinesSetting{", Lines-Angabe)", ", Lines setting)"};
constexpr Phrase kDirectoryError{"  Fehler bei Verzeichnis-Angabe in ",
                                 "  Error in a directory setting of "};
constexpr Phrase kEmptyDirectory{" ist leer oder fehlt (f\x81r das Wurzelverzeichnis / angeben)",
                                 " is empty or missing (write / for the root directory)"};

// Moves to column 1 of the row above the cursor (ignored on the top row).
void UpOneRow(Console& con) {
  ConGoTo(con, ConWhereY(con) - 1, 1);
}

constexpr std::size_t kNoticeWidth = 79;

// What is wrong with the line, after "file:line: ".
Str LineFaultText(const LineNotice& n, Language language) {
  Str t;
  const SettingName* meant = n.entry >= 0 ? &kSettingNames[n.entry] : nullptr;
  switch (n.fault) {
    case LineFault::kUnknownSection:
      t = n.word.view();
      t.Append(kUnknown(language));
      if (meant != nullptr) {
        t.Append(kSectionMeantStart(language));
        t.Append(meant->section);
        t.Append(kSectionMeant(language));
      }
      return t;
    case LineFault::kNotAHeader:
      t = kTextAfter(language);
      t.Append(n.word.view());
      t.Append(kNotAHeader(language));
      return t;
    case LineFault::kUnknownKey:
      t = n.word.view();
      t.Append(kUnknown(language));
      if (meant != nullptr) {
        t.Append(kKeyMeantStart(language));
        t.Append(meant->key);
        t.Append(kKeyMeant(language));
      }
      return t;
    case LineFault::kOutsideSection:
      t = n.word.view();
      t.Append(kBelongsIn(language));
      t.Append(meant->section);
      t.Append("]");
      return t;
    case LineFault::kTabInKey:
      t = kTabAfter(language);
      t.Append(n.word.view());
      t.Append(kValueAfterBlank(language));
      return t;
  }
  return t;
}

// "  Hinweis: " + file + where + text, the file cut in its middle so the row
// keeps to the screen's width.
void NoticeRow(Console& con, std::string_view file, std::string_view where, std::string_view text) {
  constexpr std::size_t kLeastOfFile = 20;
  const std::string_view start = kNoticeStart(con.language);
  std::size_t used = start.size() + where.size() + text.size();
  std::size_t room = used + kLeastOfFile < kNoticeWidth ? kNoticeWidth - used : kLeastOfFile;
  Str row(start);
  row.Append(MiddleCut(SystemPath(file).view(), room).view());
  row.Append(where);
  row.Append(text);
  ConWrite(con, row.view().substr(0, kNoticeWidth));
  ConLineEnd(con);
}

[[noreturn]] void NotFound(Platform& sys, std::string_view path) {
  Str detail("(");
  detail.Append(SystemPath(path).view());
  detail.Append(")");
  ShowError(sys, kExitNoFile, detail.view());
  std::abort();  // ShowError does not return for a code other than 0
}

// The file the command line names, or MIVOK.CFG in the directory it names.
void FindGivenFile(Platform& sys, std::string_view given, Settings& s) {
  s.configGiven = true;
  // A directory may be given with its trailing separators, of either kind.
  std::string_view name = given;
  while (!name.empty() && (name.back() == '\\' || name.back() == '/')) name.remove_suffix(1);
  const Str dir = WithBackslash(name);
  std::uint8_t attributes = 0;
  if (name.empty() || (sys.FindFirst(name, kFileMask | kAttrDirectory, &attributes) &&
                       (attributes & kAttrDirectory) != 0)) {
    s.configDir = dir;
    s.configPath = dir;
    s.configPath.Append("MIVOK.CFG");
    if (!sys.FindFirst(s.configPath.view(), kFileMask, nullptr)) NotFound(sys, s.configPath.view());
    return;
  }
  if (!sys.FindFirst(given, kFileMask, nullptr)) NotFound(sys, given);
  s.configPath = given;
  std::size_t cut = given.find_last_of("\\/");
  s.configDir = cut == std::string_view::npos ? WithBackslash(sys.CurrentDirectory().view())
                                              : WithBackslash(given.substr(0, cut + 1));
}

void FindConfigFile(Platform& sys, Settings& s) {
  if (sys.FindFirst("MIVOK.CFG", kFileMask, nullptr)) {
    s.configDir = WithBackslash(sys.CurrentDirectory().view());
  } else {
    s.configDir = WithBackslash(sys.GetEnv("MIVOKCFG").view());
    Str path = s.configDir;
    path.Append("MIVOK.CFG");
    if (!sys.FindFirst(path.view(), kFileMask, nullptr)) ShowError(sys, kExitNoFile, "(MIVOK.CFG)");
  }
  s.configPath = s.configDir;
  s.configPath.Append("MIVOK.CFG");
}

bool ValueIs(const Settings& s, SettingIndex i, std::string_view word) {
  return UpperCaseDe(s.values[i].view()) == word;
}

bool NamesLogs(const Settings& s) {
  for (int i = 0; i < kNamedLogCount; ++i)
    if (!s.values[kLog1 + i].empty()) return true;
  return false;
}

// The log file names hold at most 100 entries; a negative LINES would be
// read as a huge unsigned count, so the run stops for anything outside
// 1..100 just as for 0 or text that is no number.  Where [LOGS] names the
// logs, LINES may be left out: there are no numbered logs then.
void SetLineCount(Platform& sys, Settings& s) {
  if (s.values[kLines].empty() && NamesLogs(s)) {
    s.lineCount = 0;
    return;
  }
  std::int32_t n = ReadInteger(s.values[kLines].view());
  if (n < 1 || n > kMaxLogFiles) {
    Console& con = sys.console();
    ConLineFeed(con);
    ConWrite(con, kLinesError(con.language));
    ConWrite(con, SettingsFileName(s).view());
    ConWrite(con, kLinesSetting(con.language));
    ConLineFeed(con);
    ConLineEnd(con);
    ShowSettingsNotices(con, s);
    EndRun(sys, kExitBadLines);
  }
  s.lineCount = static_cast<std::uint16_t>(n);
}

// Each line's log name is LOGFILENAME with its first "%_" replaced by the
// line number.  Without a marker the one name stands for one shared log: it
// is read once, as log 1, and the other entries stay empty (an empty name
// cannot be opened, so the driver skips it silently).
void SetLogFileNames(Settings& s) {
  std::string_view pattern = s.values[kLogFileName].view();
  std::size_t marker = Pos("%_", pattern);
  for (int i = 1; i <= kMaxLogFiles; ++i) s.logFileNames[i].Clear();
  if (marker == 0) {
    s.logFileNames[1] = pattern;
    return;
  }
  for (int i = 1; i <= s.lineCount; ++i) {
    Str& name = s.logFileNames[i];
    name = pattern.substr(0, marker - 1);
    name.Append(DecimalText(i).view());
    name.Append(pattern.substr(marker + 1));
  }
}

// A drive root ("C:\", "\") and a path of one or two characters pass as they
// are; anything longer must name an existing directory.  An empty value is
// the root only where the system reads it so.
bool DirectoryAccepted(Platform& sys, std::string_view value, std::uint8_t mask) {
  if (value.empty() && !sys.EmptyPathIsRoot()) return false;
  Str p = WithBackslash(value);
  if (p.size() <= 3) return true;
  std::uint8_t attributes = 0;
  if (!sys.FindFirst(p.view().substr(0, p.size() - 1), mask, &attributes)) return false;
  return (attributes & kAttrDirectory) != 0;
}

// "  Fehler bei Verzeichnis-Angabe in MIVOK.CFG (OutPath)... ", the value
// and an empty line; what names the value is `name`.
void CheckDirectory(Platform& sys, const Settings& s, SettingIndex which, std::uint8_t mask,
                    std::string_view name) {
  const std::string_view value = s.values[which].view();
  if (DirectoryAccepted(sys, value, mask)) return;
  Console& con = sys.console();
  UpOneRow(con);  // over "  Lade CFG Einstellungen..."
  ConWrite(con, kDirectoryError(con.language));
  ConWrite(con, SettingsFileName(s).view());
  ConWrite(con, " (");
  ConWrite(con, name);
  ConWrite(con, ")... ");
  ConLineEnd(con);
  ConWrite(con, "  > ");
  if (value.empty()) {
    ConWrite(con, kSettingNames[which].key);
    ConWrite(con, kEmptyDirectory(con.language));
  } else {
    ConWrite(con, value.substr(0, kShownDirChars));
  }
  ConLineEnd(con);
  ConLineEnd(con);
  ShowSettingsNotices(con, s);
  EndRun(sys, kExitBadDirectory);
}

// LANGUAGE, where it names a language, speaks for the console from here on;
// what was written in the other language is written again.
void SetLanguage(Console& con, const SettingsRequest& request, Settings& s) {
  if (Trimmed(s.values[kLanguage].view()).empty()) return;
  if (!LanguageOfSetting(s.values[kLanguage].view(), &s.language)) {
    s.languageUnknown = true;
    return;
  }
  s.languageGiven = true;
  if (s.language == con.language) return;
  con.language = s.language;
  UpOneRow(con);  // "  Lade CFG Einstellungen..."
  ConWrite(con, kLoading(con.language));
  ConLineEnd(con);
  if (request.languageChanged != nullptr) request.languageChanged(request.context);
}

void SetTodayStamp(Platform& sys, const ReportDay& day, Settings& s) {
  s.todayStamp = DayStamp(ReportDate(day, sys));
}

}  // namespace

Settings LoadSettings(Platform& sys, const ErrorStop& stop, TextFile& file,
                      std::uint8_t dirCheckMask, const ReportDay& day,
                      const SettingsRequest& request) {
  Console& con = sys.console();
  ConLineFeed(con);
  ConWrite(con, kLoading(con.language));
  ConLineEnd(con);

  Settings s;
  if (request.configFile.empty()) {
    FindConfigFile(sys, s);
  } else {
    FindGivenFile(sys, request.configFile, s);
  }

  Str sections[kSettingCount];
  Str keys[kSettingCount];
  for (int i = 0; i < kSettingCount; ++i) {
    sections[i] = kSettingNames[i].section;
    keys[i] = kSettingNames[i].key;
  }
  ReadSettingsFile(file, sys, stop, s.configPath.view(), sections, keys, s.values,
                   kSettingCount - 1, " ", &s.lineNotices);
  SetLanguage(con, request, s);

  s.passwordFlag = !ValueIs(s, kPassword, "NO");
  s.mainSessionFlag = !ValueIs(s, kMainSession, "NO");
  s.someBytesFlag = ValueIs(s, kSomeBytes, "YES");
  s.ansiForm = ValueIs(s, kAnsiForm, "YES");
  s.asciiForm = ValueIs(s, kAsciiForm, "YES");
  s.htmlForm = ValueIs(s, kHtmlForm, "YES");
  s.history = !Trimmed(s.values[kDatabase].view()).empty();
  s.silentDays = ReadInteger(s.values[kSilentDays].view());
  if (!s.values[kTimeout].empty()) s.historyWait = ReadInteger(s.values[kTimeout].view());

  SetLineCount(sys, s);
  SetLogFileNames(s);

  CheckDirectory(sys, s, kLogFilePath, dirCheckMask, "LogFilePath");
  if (!request.outputDir.empty()) s.values[kOutPath] = request.outputDir;
  CheckDirectory(sys, s, kOutPath, dirCheckMask,
                 request.outputDir.empty() ? "OutPath" : "--output-dir");

  SetTodayStamp(sys, day, s);

  // The driver's next line goes over "  Lade CFG Einstellungen...".
  UpOneRow(con);
  return s;
}

int ShowSettingsNotices(Console& con, const Settings& s) {
  const LineNotices& n = s.lineNotices;
  for (int i = 0; i < n.count; ++i) {
    Str where(":");
    where.Append(DecimalText(n.items[i].line).view());
    where.Append(": ");
    NoticeRow(con, s.configPath.view(), where.view(),
              LineFaultText(n.items[i], con.language).view());
  }
  if (n.more > 0) {
    Str text(DecimalText(n.more).view());
    text.Append(kMoreLines(con.language));
    NoticeRow(con, s.configPath.view(), ": ", text.view());
  }
  if (s.languageUnknown) {
    // "LANGUAGE FR unbekannt (DE oder EN)", the value cut to a word's length.
    Str text("LANGUAGE ");
    text.Append(Printable(Trimmed(s.values[kLanguage].view()).view().substr(0, 16)).view());
    text.Append(kLanguageUnknown(con.language));
    NoticeRow(con, s.configPath.view(), ": ", text.view());
  }
  return n.count + (n.more > 0 ? 1 : 0) + (s.languageUnknown ? 1 : 0);
}

Str SettingsFileName(const Settings& s) {
  // Cut in its middle so that the messages that name it keep to one row.
  constexpr std::size_t kShownPath = 40;
  return s.configGiven ? MiddleCut(SystemPath(s.configPath.view()).view(), kShownPath)
                       : Str("MIVOK.CFG");
}

std::string_view SettingSection(int index) {
  return kSettingNames[index].section;
}

std::string_view SettingKey(int index) {
  return kSettingNames[index].key;
}

}  // namespace mivok
