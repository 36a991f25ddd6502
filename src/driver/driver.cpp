// The run from start to end: tables, banner, settings, logs, bulletins.
#include "bulletin/bulletin.h"
#include "driver/file_roles.h"
#include "driver/history_run.h"
#include "driver/import.h"
#include "driver/notices.h"
#include "driver/run.h"
#include "driver/run_logs.h"
#include "logscan/logscan.h"
#include "platform/replace_set.h"
#include "text/helpers.h"
#include "text/text_file.h"

namespace mivok {

namespace {

// The run's texts, German and English side by side.
// Three blanks, then who made it; shares the banner's row.
constexpr Phrase kMakersLine{"   Tagesbericht der Mail-Sitzungen",
                             "   Daily report of mail sessions"};
constexpr Phrase kBuilt{"Erstellt am ", "Built on "};
constexpr Phrase kAt{" um ", " at "};
// The progress marks follow in column 25.
constexpr Phrase kProcessing{"  Verarbeite Logfiles...    ", "  Reading logfiles...       "};
constexpr Phrase kDone{"Verarbeitung abgeschlossen!                           ",
                       "Processing done!                                      "};
constexpr Phrase kNoneWritten{"Keine Bulletins geschrieben!                          ",
                              "No bulletins written!                                 "};
constexpr Phrase kBulletinsKept{"Die Bulletins bleiben, wie sie waren.",
                                "The bulletins stay as they were."};
constexpr Phrase kSettingsFrom{"  Einstellungen aus ", "  Settings from "};
constexpr Phrase kLogsReadable{"  Logfiles lesbar: ", "  Logfiles readable: "};
constexpr Phrase kOf{" von ", " of "};
constexpr Phrase kCheckClean{
    "  Pr\x81"
    "fung ohne Befund: ein Lauf schriebe die Bulletins.",
    "  Check clean: a run would write the bulletins."};
constexpr Phrase kCheckNotices{
    "  Pr\x81"
    "fung mit Hinweisen (siehe oben).",
    "  Check with notices (see above)."};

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

// The banner's row: the program's name and version, then who made it.
void WriteBanner(Console& con) {
  ConSetForeground(con, 15);
  ConWrite(con, " ");
  ConWrite(con, kProgramTitle);
  ConWrite(con, " BETA");
  ConSetForeground(con, 14);
  ConWrite(con, kMakersLine(con.language));
  ConLineEnd(con);
  ConSetForeground(con, 7);
}

void WriteBuildLine(Console& con) {
  Str line(" ");
  line.Append(BuildStamp(con.language).view());
  ConWrite(con, line.view());
  ConLineEnd(con);
}

// LANGUAGE changed the language after the banner was written: the banner
// and the build line, three and four rows above the cursor, again in the
// new one (each row cleared first: the texts differ in length).
void RewriteBanner(void* context) {
  Console& con = *static_cast<Run*>(context)->con;
  const int row = ConWhereY(con);
  // A screen too small to still hold the banner.
  if (row - 4 < 1) return;
  const std::uint8_t attr = con.attr;
  const int width = con.width < 80 ? con.width - 1 : 79;
  for (int r = row - 4; r <= row - 3; ++r) {
    ConGoTo(con, r, 1);
    for (int c = 0; c < width; ++c) ConWriteChar(con, ' ');
  }
  ConGoTo(con, row - 4, 1);
  WriteBanner(con);
  WriteBuildLine(con);
  ConGoTo(con, row, 1);
  con.attr = attr;
}

BulletinLayout LayoutOf(const Settings& s, const Date& day) {
  const Str* v = s.values;
  BulletinLayout layout;
  layout.directory = v[kOutPath];
  layout.inboundName = v[kInfName];
  layout.outboundName = v[kOutfName];
  // The day goes in before the page cuts the texts to their room.
  layout.bbsName = WithReportDay(v[kBbsName].view(), day);
  layout.inboundTitle = WithReportDay(v[kInInfo].view(), day);
  layout.outboundTitle = WithReportDay(v[kOutInfo].view(), day);
  layout.startHeading = v[kStartHeading];
  layout.systemHeading = v[kSystemHeading];
  layout.addressHeading = v[kNumberHeading];
  layout.speedHeading = v[kBpsHeading];
  layout.sentHeading = v[kSentHeading];
  layout.receivedHeading = v[kRecvHeading];
  layout.forms.ansi = s.ansiForm;
  layout.forms.ascii = s.asciiForm;
  layout.forms.html = s.htmlForm;
  layout.day = day;
  return layout;
}

ScanRules RulesOf(const Settings& s, const Date& day) {
  ScanRules rules;
  rules.todayStamp = s.todayStamp;
  rules.day = day;
  rules.nextDayStamp = DayStamp(DayAfter(day));
  rules.passwordFlag = s.passwordFlag;
  rules.mainSessionFlag = s.mainSessionFlag;
  rules.someBytesFlag = s.someBytesFlag;
  return rules;
}

// No log could be read: empty bulletins would only replace the last good
// ones, so none are written, and the notices say why.
int EndWithoutLogs(Run& run) {
  Console& con = *run.con;
  ConGoTo(con, ConWhereY(con) - 1, 3);
  ConWrite(con, kNoneWritten(con.language));
  ConLineEnd(con);
  ShowSettingsNotices(con, run.settings);
  ShowLogNotices(run);
  ShowNotice(run, kBulletinsKept(con.language));
  ReleaseSessionTables(run.tables, *run.sys);
  RestoreColors(run);
  ConFlush(con);
  return kExitNoLogRead;
}

// One row of at most 79 columns.
void Row(Console& con, std::string_view text) {
  ConWrite(con, text.substr(0, 79));
  ConLineEnd(con);
}

// --check: the settings in effect and the file they came from, each log
// opened and closed again, the notices a run would give; nothing written.
int CheckOnly(Run& run) {
  Console& con = *run.con;
  Platform& sys = *run.sys;
  const Settings& s = run.settings;
  // Over "  Lade CFG Einstellungen...".
  const Language language = con.language;
  Str line(kSettingsFrom(language));
  line.Append(MiddleCut(SystemPath(s.configPath.view()).view(), 79 - line.size() - 1).view());
  line.Append(":");
  Row(con, line.view());
  for (int i = 0; i < kSettingCount; ++i) {
    line = "    [";
    line.Append(SettingSection(i));
    line.Append("] ");
    line.Append(SettingKey(i));
    while (line.size() < 32) line.Append(' ');
    // The settings in effect: those the file gives a value.
    if (s.values[i].empty()) continue;
    line.Append(i == kOutPath || i == kLogFilePath ? SystemPath(s.values[i].view()).view()
                                                   : s.values[i].view());
    if (i == kOutPath && !run.outputDir.empty()) line.Append("  (--output-dir)");
    Row(con, line.view());
  }

  // Each log the run would read, opened as the run opens it and closed.
  if (!LogTypeKnown(s)) run.logTypeUnknown = true;
  int named = 0;
  for (int i = 1; i <= RunLogCount(s); ++i) {
    const RunLog log = RunLogAt(s, i);
    if (log.absent && i > s.lineCount) continue;
    if (!log.absent) ++named;
    int error = 0;
    if (OpenLogShared(sys, run.logFile, log.path.view(), run.variant.logPathMax, &error)) {
      if (int err = TextClose(run.logFile); err != 0) {
        RuntimeErrorStop(run.stop, err, log.path.view());
      }
      ++run.logsRead;
    } else if (!log.absent) {
      run.logErrors[i] = static_cast<std::int16_t>(error);
    }
  }
  line = kLogsReadable(language);
  line.Append(DecimalText(run.logsRead).view());
  line.Append(kOf(language));
  line.Append(DecimalText(named).view());
  Row(con, line.view());

  const bool settingsNoticed = ShowSettingsNotices(con, s) > 0;
  ShowLogNotices(run);
  ShowScanNotices(run, ScanCounts{});
  const bool clean = !settingsNoticed && !run.noticeShown;
  if (!clean) run.noticeShown = true;
  Row(con, clean ? kCheckClean(language) : kCheckNotices(language));
  ReleaseSessionTables(run.tables, sys);
  RestoreColors(run);
  ConFlush(con);
  if (run.logsRead == 0) return kExitNoLogRead;
  return clean ? 0 : kExitCheckNotices;
}

}  // namespace

Str BuildStamp(Language language) {
  Str line(kBuilt(language));
  line.Append(__DATE__);
  line.Append(kAt(language));
  line.Append(__TIME__);
  return line;
}

void InitRun(Run& run, Platform& sys, const Variant& variant) {
  run.sys = &sys;
  run.con = &sys.console();
  run.variant = variant;
  run.stop.sys = &sys;
  run.stop.programName = variant.programName;
  run.stop.toErrorOutput = variant.errorStopToStderr;
  run.stop.consoleFailed = false;
  run.con->language = LanguageOfEnvironment(sys);
}

Language LanguageOfEnvironment(Platform& sys) {
  return LocaleLanguage(sys.GetEnv("LC_ALL").view(), sys.GetEnv("LC_MESSAGES").view(),
                        sys.GetEnv("LANG").view());
}

int RunProgram(Run& run) {
  Console& con = *run.con;
  Platform& sys = *run.sys;
  if (run.variant.fixedTables) {
    UseFixedSessionTables(run.tables, run.fixedRecords);
  } else {
    ReserveSessionTables(run.tables, sys);
  }
  ClearSessionTables(run.tables);
  SaveColors(run);
  ConGoTo(con, ConWhereY(con), 1);

  ConSetForeground(con, 15);
  ConLineFeed(con);
  WriteBanner(con);
  WriteBuildLine(con);

  SettingsRequest request;
  request.configFile = run.configFile.view();
  request.outputDir = run.outputDir.view();
  request.languageChanged = RewriteBanner;
  request.context = &run;
  run.settings =
      LoadSettings(sys, run.stop, run.logFile, run.variant.dirCheckMask, run.reportDay, request);
  const Settings& settings = run.settings;
  CheckOutputsAreNotInputs(sys, run.stop, settings, run.variant.logPathMax);
  if (run.checkOnly) return CheckOnly(run);
  // A run killed while it put its bulletins in place left a journal: the
  // old set goes back before anything else is done.
  {
    LongPath failed;
    const Str outDir = WithBackslash(settings.values[kOutPath].view());
    const int err = RecoverInterruptedCommits(sys, outDir.view(), &failed);
    if (err != kErrNone) RuntimeErrorStop(run.stop, err, failed.view());
  }

  ConWrite(con, kProcessing(con.language));
  ConLineEnd(con);
  // Let the sysop see where the run stands before the logs are read.
  ConFlush(con);
  run.progressRow = static_cast<std::int16_t>(ConWhereY(con) - 1);
  ResetSessionTables(run.tables);
  if (run.import) {
    const int code = ImportLogs(run);
    ReleaseSessionTables(run.tables, sys);
    RestoreColors(run);
    ConFlush(con);
    return code;
  }

  // The day of the sessions' values and of the web form's title.
  const Date day = ReportDate(run.reportDay, sys);
  const ScanRules rules = RulesOf(settings, day);
  if (!LogTypeKnown(settings)) run.logTypeUnknown = true;
  TableSink tableSink(run.tables, rules);
  // With a history every session of the day is kept for it on the way.
  StoredDay stored;
  stored.day = DayNumber(day);
  HistorySink historySink(tableSink, rules, stored);
  SessionSink& sink = settings.history ? static_cast<SessionSink&>(historySink) : tableSink;
  LogScanner scanner(con, run.stop, sink, rules, run.progressRow);
  run.logsRead += ScanRunLogs(run, scanner, settings.history ? &historySink : nullptr, true);

  if (run.logsRead == 0) return EndWithoutLogs(run);

  const BulletinsWritten written =
      WriteBulletins(sys, con, run.stop, LayoutOf(settings, day), run.tables, run.progressRow);
  // The day's bulletins are in place: whatever the database does now cannot
  // cost the sysop the day's report.
  HistoryOutcome history;
  if (settings.history) history = RecordHistory(run, stored);

  ConGoTo(con, ConWhereY(con) - 1, 3);
  ConWrite(con, kDone(con.language));
  ConLineEnd(con);
  if (ShowSettingsNotices(con, settings) > 0) run.noticeShown = true;
  ShowLogNotices(run);
  ShowScanNotices(run, scanner.counts());
  if (run.tables.inbound.dropped != 0 || run.tables.outbound.dropped != 0) run.noticeShown = true;
  ReportDroppedSessions(run.tables, con);
  ShowWrittenInPlace(run, written);
  const int code = settings.history ? ShowHistoryNotices(run, history) : 0;

  ReleaseSessionTables(run.tables, sys);
  RestoreColors(run);
  ConFlush(con);
  return code;
}

}  // namespace mivok
