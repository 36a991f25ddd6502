// Reading MIVOK.CFG and turning it into the checked settings of the run.
//
// ReadSettingsFile reads any sectioned settings file into a caller's table of
// (section, key) -> value; LoadSettings finds MIVOK.CFG (current directory,
// then MIVOKCFG), reads its settings, derives the line count, the three
// flags, the log file names and today's date stamp, and checks the two
// directories.  A configuration fault ends the run with its own message.
#pragma once

#include <cstdint>
#include <string_view>

#include "settings/report_day.h"
#include "text/language.h"
#include "text/text.h"

namespace mivok {

class Platform;
struct Console;
struct ErrorStop;
struct TextFile;

constexpr int kSettingCount = 43;
constexpr int kMaxLogFiles = 100;
// [LOGS] LOG1 .. LOG9: logs named one by one, read after LOGFILENAME's.
constexpr int kNamedLogCount = 9;

// Index of each setting in the tables.
enum SettingIndex : int {
  kLogFileName = 0,
  kLogFilePath = 1,
  kBbsName = 2,
  kOutPath = 3,
  kLines = 4,
  kInfName = 5,
  kOutfName = 6,
  kPassword = 7,
  kMainSession = 8,
  kSomeBytes = 9,
  kOutInfo = 10,
  kInInfo = 11,
  kStartHeading = 12,
  kSystemHeading = 13,
  kNumberHeading = 14,
  kBpsHeading = 15,
  kSentHeading = 16,
  kRecvHeading = 17,
  // [FORMATS]: the forms written besides the AVATAR bulletins.
  kAnsiForm = 18,
  kAsciiForm = 19,
  kHtmlForm = 20,
  // [LOGS]: the kind of every log, and logs named one by one (kLog1 + i for
  // LOG1 + i), each with the kind as a last word when it is to be stated.
  kLogType = 21,
  kLog1 = 22,
  // [HISTORY]: the database of past days and the week and month bulletins.
  kDatabase = 31,
  kWeekFile = 32,
  kMonthFile = 33,
  kSilentDays = 34,
  kTimeout = 35,
  kWeekInfo = 36,
  kMonthInfo = 37,
  kLinkInfo = 38,
  kDayInfo = 39,
  kHourInfo = 40,
  kSilentInfo = 41,
  // [INIT] LANGUAGE: the console's language, DE or EN, over the locale's.
  kLanguage = 42,
};
static_assert(kLog1 + kNamedLogCount == kDatabase);
static_assert(kLanguage + 1 == kSettingCount);

// A line of a settings file that set nothing although it is no comment, no
// empty line and no header of a known section: what the sysop should hear of.
enum class LineFault : std::uint8_t {
  kUnknownSection,  // a header that names no section of the table
  kNotAHeader,      // "[" but more after the "]": the section stays the one before
  kUnknownKey,      // a key that matches no entry at all
  kOutsideSection,  // the key of an entry of another section (or before any header)
  kTabInKey,        // set, but a tab before the first blank: the value starts after the blank
};

struct LineNotice {
  std::uint32_t line = 0;  // 1-based
  LineFault fault = LineFault::kUnknownKey;
  Text<24> word;            // the key or "[section]" as the line has it, cut
  std::int16_t entry = -1;  // the entry meant: the nearest one, or the key's own; -1 none
};

// The notices of one reading, in the order of the lines; past the room, only
// counted.
constexpr int kMaxLineNotices = 8;
struct LineNotices {
  LineNotice items[kMaxLineNotices];
  int count = 0;
  int more = 0;  // notices beyond kMaxLineNotices
};

// The checked settings of a run and what follows from them.
struct Settings {
  Str values[kSettingCount];    // by SettingIndex, as the file gave them
  std::uint16_t lineCount = 0;  // numbered log files to read, 1..100 (0: only [LOGS]'s)
  bool passwordFlag = true;     // a password violation drops the session
  bool mainSessionFlag = true;  // an error during the session drops it
  bool someBytesFlag = false;   // a dropped session with bytes is listed after all
  bool ansiForm = false;        // [FORMATS]: forms written besides the bulletins
  bool asciiForm = false;
  bool htmlForm = false;
  bool history = false;                // [HISTORY] DATABASE names a database
  std::int32_t silentDays = 0;         // SILENTDAYS; 0: the period
  std::int32_t historyWait = 10;       // TIMEOUT: seconds a locked database is waited for
  Str logFileNames[kMaxLogFiles + 1];  // 1..lineCount
  Text<6> todayStamp;                  // "16 Dec", as columns 3-8 of today's lines show it
  Str configDir;                       // where MIVOK.CFG was found, with its backslash
  Str configPath;                      // the settings file read
  bool configGiven = false;            // named on the command line, not found by the search
  LineNotices lineNotices;             // its lines that set nothing
  // LANGUAGE: the language it names, and whether it names none that is known.
  bool languageGiven = false;
  Language language = Language::kGerman;
  bool languageUnknown = false;
};

// The notice rows for the settings file's lines that set nothing, one row
// each ("  Hinweis: " and the file, the line, the key and what is wrong),
// and for a LANGUAGE that names no language, at most 79 columns, in the
// console's language.  Returns how many rows were written.
int ShowSettingsNotices(Console& con, const Settings& s);

// The entry whose key (or, for a section, whose section) is nearest to word
// as a sysop's slip: one or two letters wrong, missing, extra or swapped.
// -1 when none is that near.
int NearestEntry(std::string_view word, const Str* names, std::uint16_t lastIndex);

// Reads the sectioned file at path through `file` (whose buffer is the
// caller's).  For entries 0..lastIndex: upper-cases sections and keys in place
// and fills values (empty when no line matches).  A file that cannot be opened
// leaves all three tables untouched; a read that fails halfway stops the run.
// A file in UTF-8 whose every character exists in code page 437 is read as
// code page 437; a byte order mark at its start is dropped.  With the
// separator " ", a tab before the line's first blank separates key and value
// too, where the line would otherwise set nothing.  Where `notices` is given,
// it receives the lines that set nothing and why: the table's entries are the
// keys the file may hold.
void ReadSettingsFile(TextFile& file, Platform& sys, const ErrorStop& stop, std::string_view path,
                      Str* sections, Str* keys, Str* values, std::uint16_t lastIndex,
                      std::string_view separator, LineNotices* notices = nullptr);

// What the command line says of the settings.
struct SettingsRequest {
  // The settings file, or a directory holding MIVOK.CFG; empty: MIVOK.CFG in
  // the current directory, else in the directory MIVOKCFG names.
  std::string_view configFile;
  // The bulletins' directory in place of OUTPATH; empty: OUTPATH.
  std::string_view outputDir;
  // Called once LANGUAGE has changed the console's language, before any
  // check of the settings speaks: the caller writes again what it wrote in
  // the other language (the cursor stands two rows under its last one).
  void (*languageChanged)(void* context) = nullptr;
  void* context = nullptr;
};

// Finds, reads and checks MIVOK.CFG, reading through `file`.  A LANGUAGE
// in it sets the console's language from then on.  Directories are
// looked up with the attribute mask dirCheckMask; today's stamp is that of
// `day`.  Returns only when every check has passed; a fault ends the run with
// its own message.
Settings LoadSettings(Platform& sys, const ErrorStop& stop, TextFile& file,
                      std::uint8_t dirCheckMask, const ReportDay& day = {},
                      const SettingsRequest& request = {});

// How messages name the settings file: "MIVOK.CFG" when the usual search
// found it, else the path given (cut in its middle to 40 characters).
Str SettingsFileName(const Settings& s);

// The section and key of a setting, by its index.
std::string_view SettingSection(int index);
std::string_view SettingKey(int index);

}  // namespace mivok
