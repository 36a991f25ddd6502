// Finding, reading and checking MIVOK.CFG at the start of the run.
//
// MIVOK.CFG is looked for in the current directory, then in the directory
// named by MIVOKCFG.  Its 18 settings become the run's settings; from them
// come the line count, the three session flags and the log file names, and
// the two directories are checked.  Every fault ends the run here with its
// own message and exit code (2, 3 or 99), leaving the foreground light grey.
#include "driver/messages.h"
#include "driver/run.h"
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
    {"INIT", "LOGFILENAME"},   {"INIT", "LOGFILEPATH"},     {"INFO", "BBSNAME"},
    {"INIT", "OUTPATH"},       {"INIT", "LINES"},           {"INIT", "INFNAME"},
    {"INIT", "OUTFNAME"},      {"ERROR", "PASSWORD"},       {"ERROR", "MAINSESSION"},
    {"ERROR", "SOMEBYTES"},    {"DESCRIPTIONS", "OUTINFO"}, {"DESCRIPTIONS", "ININFO"},
    {"DESCRIPTIONS", "START"}, {"DESCRIPTIONS", "SYSTEM"},  {"DESCRIPTIONS", "NUMBER"},
    {"DESCRIPTIONS", "BPS"},   {"DESCRIPTIONS", "SENT"},    {"DESCRIPTIONS", "RECV"},
};

constexpr const char* kMonthNames[13] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Moves to column 1 of the row above the cursor (ignored on the top row).
void UpOneRow(Console& con) {
  ConGotoXY(con, 1, ConWhereY(con) - 1);
}

void FindConfigFile(Run& run) {
  Platform& sys = *run.sys;
  if (sys.FindFirst("MIVOK.CFG", kFileMask, nullptr)) {
    run.configDir = WithBackslash(sys.CurrentDirectory().view());
    return;
  }
  run.configDir = WithBackslash(sys.GetEnv("MIVOKCFG").view());
  Str path = run.configDir;
  path.Append("MIVOK.CFG");
  if (!sys.FindFirst(path.view(), kFileMask, nullptr)) ShowError(run, kExitNoFile, "(MIVOK.CFG)");
}

bool ValueIs(const Run& run, SettingIndex i, std::string_view word) {
  return UpperCaseDe(run.settings.values[i].view()) == word;
}

// The log file names hold at most 100 entries; a negative LINES would be
// read as a huge unsigned count, so the run stops for anything outside
// 1..100 just as for 0 or text that is no number.
void SetLineCount(Run& run) {
  std::int32_t n = ReadInteger(run.settings.values[kLines].view());
  if (n < 1 || n > kMaxLogFiles) {
    Console& con = *run.con;
    ConLineFeed(con);
    ConWrite(con, " Fehler! (MIVOK.CFG, Lines-Angabe)");
    ConLineFeed(con);
    ConLineEnd(con);
    EndRun(*run.sys, kExitBadLines);
  }
  run.lineCount = static_cast<std::uint16_t>(n);
}

// Each line's log name is LOGFILENAME with its first "%_" replaced by the
// line number.  Without a marker the one name stands for one shared log: it
// is read once, as log 1, and the other entries stay empty (an empty name
// cannot be opened, so the driver skips it silently).
void SetLogFileNames(Run& run) {
  std::string_view pattern = run.settings.values[kLogFileName].view();
  std::size_t marker = Pos("%_", pattern);
  for (int i = 1; i <= kMaxLogFiles; ++i) run.logFileNames[i].Clear();
  if (marker == 0) {
    run.logFileNames[1] = pattern;
    return;
  }
  for (int i = 1; i <= run.lineCount; ++i) {
    Str& name = run.logFileNames[i];
    name = pattern.substr(0, marker - 1);
    name.Append(DecimalText(i).view());
    name.Append(pattern.substr(marker + 1));
  }
}

// A drive root ("C:\", "\") and a path of one or two characters pass as they
// are; anything longer must name an existing directory.
bool DirectoryAccepted(Run& run, std::string_view value) {
  Str p = WithBackslash(value);
  if (p.size() <= 3) return true;
  std::uint8_t attributes = 0;
  if (!run.sys->FindFirst(p.view().substr(0, p.size() - 1), run.variant->dirCheckMask, &attributes))
    return false;
  return (attributes & kAttrDirectory) != 0;
}

void CheckDirectory(Run& run, SettingIndex i, const char* message) {
  std::string_view value = run.settings.values[i].view();
  if (DirectoryAccepted(run, value)) return;
  Console& con = *run.con;
  UpOneRow(con);  // over "  Lade CFG Einstellungen..."
  ConWrite(con, message);
  ConLineEnd(con);
  ConWrite(con, "  > ");
  ConWrite(con, value.substr(0, kShownDirChars));
  ConLineEnd(con);
  ConLineEnd(con);
  EndRun(*run.sys, kExitBadDirectory);
}

void SetTodayStamp(Run& run) {
  Date d = ReportDate(run.reportDay, *run.sys);
  Text<6>& stamp = run.todayStamp;
  stamp = TwoDigits(static_cast<std::uint16_t>(d.day)).view();
  stamp.Append(" ");
  if (d.month >= 1 && d.month <= 12) stamp.Append(kMonthNames[d.month]);
}

}  // namespace

void LoadSettings(Run& run) {
  Console& con = *run.con;
  ConLineFeed(con);
  ConWrite(con, "  Lade CFG Einstellungen...");
  ConLineEnd(con);

  FindConfigFile(run);

  SettingsTables& t = run.settings;
  for (int i = 0; i < kSettingCount; ++i) {
    t.sections[i] = kSettingNames[i].section;
    t.keys[i] = kSettingNames[i].key;
  }
  Str path = run.configDir;
  path.Append("MIVOK.CFG");
  ReadSettingsFile(run, path.view(), t.sections, t.keys, t.values, kSettingCount - 1, " ");

  run.passwordFlag = !ValueIs(run, kPassword, "NO");
  run.mainSessionFlag = !ValueIs(run, kMainSession, "NO");
  run.someBytesFlag = ValueIs(run, kSomeBytes, "YES");

  SetLineCount(run);
  SetLogFileNames(run);

  CheckDirectory(run, kLogFilePath,
                 "  Fehler bei Verzeichnis-Angabe in MIVOK.CFG (LogFilePath)... ");
  CheckDirectory(run, kOutPath, "  Fehler bei Verzeichnis-Angabe in MIVOK.CFG (OutPath)... ");

  SetTodayStamp(run);

  // The driver's next line goes over "  Lade CFG Einstellungen...".
  UpOneRow(con);
}

}  // namespace mivok
