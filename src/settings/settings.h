// Reading MIVOK.CFG and turning it into the checked settings of the run.
//
// ReadSettingsFile reads any sectioned settings file into a caller's table of
// (section, key) -> value; LoadSettings finds MIVOK.CFG (current directory,
// then MIVOKCFG), reads its 18 settings, derives the line count, the three
// flags, the log file names and today's date stamp, and checks the two
// directories.  A configuration fault ends the run with its own message.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/text.h"

namespace mivok {

struct Run;

constexpr int kSettingsTableSize = 31;  // entries 0..30, of which 0..17 are used
constexpr int kSettingCount = 18;
constexpr int kMaxLogFiles = 100;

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
};

struct SettingsTables {
  Str sections[kSettingsTableSize];
  Str keys[kSettingsTableSize];
  Str values[kSettingsTableSize];
};

// Reads the sectioned file at path.  For entries 0..lastIndex: upper-cases
// sections and keys in place and fills values (empty when no line matches).
// A file that cannot be opened leaves all three tables untouched.
void ReadSettingsFile(Run& run, std::string_view path, Str* sections, Str* keys, Str* values,
                      std::uint16_t lastIndex, std::string_view separator);

// Finds, reads and checks MIVOK.CFG; fills the run's settings.  Returns only
// when every check has passed.
void LoadSettings(Run& run);

}  // namespace mivok
