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

// Index order is SettingIndex's.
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
};

// Moves to column 1 of the row above the cursor (ignored on the top row).
void UpOneRow(Console& con) {
  ConGoTo(con, ConWhereY(con) - 1, 1);
}

void FindConfigFile(Platform& sys, Settings& s) {
  if (sys.FindFirst("MIVOK.CFG", kFileMask, nullptr)) {
    s.configDir = WithBackslash(sys.CurrentDirectory().view());
    return;
  }
  s.configDir = WithBackslash(sys.GetEnv("MIVOKCFG").view());
  Str path = s.configDir;
  path.Append("MIVOK.CFG");
  if (!sys.FindFirst(path.view(), kFileMask, nullptr)) ShowError(sys, kExitNoFile, "(MIVOK.CFG)");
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
    ConWrite(con, " Fehler! (MIVOK.CFG, Lines-Angabe)");
    ConLineFeed(con);
    ConLineEnd(con);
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
// are; anything longer must name an existing directory.
bool DirectoryAccepted(Platform& sys, std::string_view value, std::uint8_t mask) {
  Str p = WithBackslash(value);
  if (p.size() <= 3) return true;
  std::uint8_t attributes = 0;
  if (!sys.FindFirst(p.view().substr(0, p.size() - 1), mask, &attributes)) return false;
  return (attributes & kAttrDirectory) != 0;
}

void CheckDirectory(Platform& sys, std::string_view value, std::uint8_t mask, const char* message) {
  if (DirectoryAccepted(sys, value, mask)) return;
  Console& con = sys.console();
  UpOneRow(con);  // over "  Lade CFG Einstellungen..."
  ConWrite(con, message);
  ConLineEnd(con);
  ConWrite(con, "  > ");
  ConWrite(con, value.substr(0, kShownDirChars));
  ConLineEnd(con);
  ConLineEnd(con);
  EndRun(sys, kExitBadDirectory);
}

void SetTodayStamp(Platform& sys, const ReportDay& day, Settings& s) {
  s.todayStamp = DayStamp(ReportDate(day, sys));
}

}  // namespace

Settings LoadSettings(Platform& sys, const ErrorStop& stop, TextFile& file,
                      std::uint8_t dirCheckMask, const ReportDay& day) {
  Console& con = sys.console();
  ConLineFeed(con);
  ConWrite(con, "  Lade CFG Einstellungen...");
  ConLineEnd(con);

  Settings s;
  FindConfigFile(sys, s);

  Str sections[kSettingCount];
  Str keys[kSettingCount];
  for (int i = 0; i < kSettingCount; ++i) {
    sections[i] = kSettingNames[i].section;
    keys[i] = kSettingNames[i].key;
  }
  Str path = s.configDir;
  path.Append("MIVOK.CFG");
  ReadSettingsFile(file, sys, stop, path.view(), sections, keys, s.values, kSettingCount - 1, " ");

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

  CheckDirectory(sys, s.values[kLogFilePath].view(), dirCheckMask,
                 "  Fehler bei Verzeichnis-Angabe in MIVOK.CFG (LogFilePath)... ");
  CheckDirectory(sys, s.values[kOutPath].view(), dirCheckMask,
                 "  Fehler bei Verzeichnis-Angabe in MIVOK.CFG (OutPath)... ");

  SetTodayStamp(sys, day, s);

  // The driver's next line goes over "  Lade CFG Einstellungen...".
  UpOneRow(con);
  return s;
}

}  // namespace mivok
