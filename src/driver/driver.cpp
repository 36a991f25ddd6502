// The run from start to end: tables, banner, settings, logs, bulletins.
#include "bulletin/bulletin.h"
#include "driver/messages.h"
#include "driver/run.h"
#include "text/helpers.h"

namespace mivok {

namespace {

// Three blanks, then who made it; shares the banner's row.
constexpr const char* kMakersLine = "   Tagesbericht der Mail-Sitzungen";

void SaveColors(Run& run) {
  std::uint8_t a = run.con->attr;
  run.savedColors.blink = static_cast<std::int16_t>(a & 128);
  run.savedColors.background = static_cast<std::int16_t>((a & 112) >> 4);
  run.savedColors.foreground = static_cast<std::int16_t>(a & 15);
}

void RestoreColors(Run& run) {
  ConSetBackground(*run.con, run.savedColors.background);
  ConSetForeground(*run.con, run.savedColors.foreground + run.savedColors.blink);
}

void WriteBuildLine(Console& con) {
  Str line(" ");
  line.Append(BuildStamp().view());
  ConWrite(con, line.view());
  ConLineEnd(con);
}

}  // namespace

Str BuildStamp() {
  Str line("Erstellt am ");
  line.Append(__DATE__);
  line.Append(" um ");
  line.Append(__TIME__);
  return line;
}

void InitRun(Run& run, Platform& sys, const Variant& variant) {
  run.sys = &sys;
  run.con = &sys.console();
  run.variant = &variant;
}

int RunProgram(Run& run) {
  Console& con = *run.con;
  ReserveSessionTables(run);
  ClearSessionTables(run);
  SaveColors(run);
  ConGotoXY(con, 1, ConWhereY(con));

  ConSetForeground(con, 15);
  ConLineFeed(con);
  ConWrite(con, " ");
  ConWrite(con, kProgramTitle);
  ConWrite(con, " BETA");
  ConSetForeground(con, 14);
  ConWrite(con, kMakersLine);
  ConLineEnd(con);
  ConSetForeground(con, 7);
  WriteBuildLine(con);

  LoadSettings(run);

  ConWrite(con, "  Verarbeite Logfiles...    ");
  ConLineEnd(con);
  // Let the sysop see where the run stands before the logs are read.
  ConFlush(con);
  run.progressRow = static_cast<std::int16_t>(ConWhereY(con) - 1);
  ResetSessionTables(run);

  Str logDir = WithBackslash(run.settings.values[kLogFilePath].view());
  for (int i = 1; i <= run.lineCount; ++i) {
    Str path = logDir;
    path.Append(run.logFileNames[i].view());
    if (OpenLogShared(run, run.logFile, path.view(), 0x40) == std::string_view("OK")) {
      ParseLogFile(run);
    }
  }

  WriteBulletins(run);

  ConGotoXY(con, 3, ConWhereY(con) - 1);
  ConWrite(con, "Verarbeitung abgeschlossen!                           ");
  ConLineEnd(con);
  ReportDroppedSessions(run);

  ReleaseSessionTables(run);
  RestoreColors(run);
  ConFlush(con);
  return 0;
}

}  // namespace mivok
