// Everything one run of the program holds, in one plain record.
//
// The driver is the one part of the program that knows the whole run: it
// holds the settings, the session tables, the log's text file and the screen
// conventions, and hands each module below it just what that module needs.
// The record is large (the text buffer, mivok2's fixed tables) and is made
// once at start, never on the stack.
#pragma once

#include <cstdint>

#include "driver/variant.h"
#include "errors/messages.h"
#include "platform/platform.h"
#include "settings/report_day.h"
#include "settings/settings.h"
#include "tables/tables.h"
#include "text/text.h"
#include "text/text_file.h"

namespace mivok {

struct SavedColors {
  std::int16_t blink = 0;       // 0 or 128
  std::int16_t foreground = 7;  // 0..15
  std::int16_t background = 0;  // 0..7
};

struct Run {
  Platform* sys = nullptr;
  Console* con = nullptr;
  Variant variant = kMivok;
  ErrorStop stop;

  SessionTables tables;
  FixedSessionRecords fixedRecords;  // mivok2's tables

  // Screen conventions.
  SavedColors savedColors;
  std::int16_t progressRow = 0;
  bool noticeShown = false;     // a notice follows the closing line: a quiet run shows all
  bool logTypeUnknown = false;  // [LOGS] TYPE names no kind of log

  ReportDay reportDay;     // the day reported on; the settings' stamp is built from it
  Str configFile;          // -c: the settings file or its directory (empty: the usual search)
  Str outputDir;           // --output-dir: the bulletins' directory in place of OUTPATH
  bool checkOnly = false;  // --check: settings and logs checked, nothing written
  bool import = false;     // --import: the logs' days into the history, no bulletin
  Settings settings;
  TextFile logFile;  // the settings file, then each log in turn
  // The DOS error of each log that could not be opened (0 for one that was
  // read or has no name), by its number (run_logs.h), and how many were read.
  std::int16_t logErrors[kMaxLogFiles + kNamedLogCount + 1] = {};
  int logsRead = 0;
};

// Prepares a fresh run on a platform, the console speaking the language of
// the environment's locale.
void InitRun(Run& run, Platform& sys, const Variant& variant);

// The language the locale variables name (LC_ALL, LC_MESSAGES, LANG).
Language LanguageOfEnvironment(Platform& sys);

// The exit code of a run that could read none of its logs: the bulletins of
// the last good run stay as they are.
constexpr int kExitNoLogRead = 96;
// The exit code of --check when a run would go on but has something to say
// (a line of MIVOK.CFG not understood, a log missing).
constexpr int kExitCheckNotices = 1;

// The whole run; returns the exit code of an end after the logs: 0, or
// kExitNoLogRead (or, for --check, kExitCheckNotices).  Fatal ends leave
// through Platform::Exit.
int RunProgram(Run& run);

// The build's date and time, as the banner and the version text show them.
Str BuildStamp(Language language = Language::kGerman);

// A program's entry: the command line, then the real platform, the real
// screen, one run.
int ProgramMain(const Variant& variant, int argc, char** argv);

}  // namespace mivok
