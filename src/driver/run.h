// Everything one run of the program holds, in one plain record.
//
// The tables, the settings, the two session states, the log's text file and
// the screen conventions live here for the whole run; every part of the
// program takes the run by reference.  The record is large (the text buffer,
// mivok2's fixed tables) and is meant to live in static storage.
#pragma once

#include <cstdint>

#include "driver/tables.h"
#include "driver/variant.h"
#include "logscan/logscan.h"
#include "platform/platform.h"
#include "settings/report_day.h"
#include "settings/settings.h"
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
  const Variant* variant = &kMivok;

  // Session tables (mivok2 points their chunks at the fixed arrays).
  SessionTable inbound;
  SessionTable outbound;
  SessionRecord fixedInbound[kTableCapacity];
  SessionRecord fixedOutbound[kTableCapacity];

  // Screen conventions.
  SavedColors savedColors;
  std::int16_t progressRow = 0;
  bool consoleFailed = false;  // the screen itself failed: report on the error output
  bool noticeShown = false;    // a notice follows the closing line: a quiet run shows all

  // Settings.
  SettingsTables settings;
  std::uint16_t lineCount = 0;
  bool passwordFlag = true;
  bool mainSessionFlag = true;
  bool someBytesFlag = false;
  Str logFileNames[kMaxLogFiles + 1];  // 1..100
  ReportDay reportDay;                 // the day reported on; the stamp below is built from it
  Text<6> todayStamp;
  Str configDir;

  // Log analysis.
  SessionState inboundState;
  SessionState outboundState;
  TextFile logFile;
};

// Prepares a fresh run on a platform.
void InitRun(Run& run, Platform& sys, const Variant& variant);

// The whole run; returns the exit code of a normal end (0).  Fatal ends leave
// through Platform::Exit.
int RunProgram(Run& run);

// The build's date and time, as the banner and the version text show them.
Str BuildStamp();

// A program's entry: the command line, then the real platform, the real
// screen, one run.
int ProgramMain(const Variant& variant, int argc, char** argv);

}  // namespace mivok
