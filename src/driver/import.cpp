// Reading every day of the logs into the history.
#include "driver/import.h"

#include <set>

#include "driver/history_run.h"
#include "driver/notices.h"
#include "driver/run.h"
#include "driver/run_logs.h"
#include "logscan/logscan.h"
#include "settings/report_day.h"
#include "text/helpers.h"
#include "text/text_file.h"

namespace mivok {

namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The day of a line's columns 3-8 ("30 Nov"), of the year that puts it on
// or before the report day; false for a line without a date there.
bool DayOfLine(std::string_view line, const Date& reportDay, int* day) {
  if (line.size() < 8 || line[4] != ' ') return false;
  const char d1 = line[2], d2 = line[3];
  if (d1 < '0' || d1 > '3' || d2 < '0' || d2 > '9') return false;
  int month = 0;
  for (int m = 0; m < 12; ++m) {
    if (line.substr(5, 3) == kMonths[m]) month = m + 1;
  }
  if (month == 0) return false;
  Date d{reportDay.year, month, (d1 - '0') * 10 + (d2 - '0')};
  if (month > reportDay.month || (month == reportDay.month && d.day > reportDay.day)) --d.year;
  if (!IsCalendarDate(d)) return false;
  *day = DayNumber(d);
  return true;
}

// The import's texts, German and English side by side.
constexpr Phrase kDay{"Tag ", "Day "};
constexpr Phrase kDone{"Verarbeitung abgeschlossen!                           ",
                       "Processing done!                                      "};
constexpr Phrase kNeedsHistory{"--import braucht [HISTORY] DATABASE in MIVOK.CFG",
                               "--import needs [HISTORY] DATABASE in MIVOK.CFG"};
constexpr Phrase kOneDay{" Tag, ", " day, "};
constexpr Phrase kDays{" Tage, ", " days, "};
constexpr Phrase kOneSession{" Sitzung", " session"};
constexpr Phrase kSessions{" Sitzungen", " sessions"};
constexpr Phrase kOneDayKept{" Tag schon im Verlauf", " day already in the history"};
constexpr Phrase kDaysKept{" Tage schon im Verlauf", " days already in the history"};

// A sink that lists nothing: the import writes no bulletin.
class NoTables final : public SessionSink {
 public:
  void Take(const Session&) override {}
};

// The progress after the driver's "Verarbeite Logfiles..." (its progress
// mark stands in column 25).
void ShowProgress(Run& run, int done, int days, int day) {
  Console& con = *run.con;
  ConGoTo(con, run.progressRow, 30);
  Str text(kDay(con.language));
  text.Append(DecimalText(done).view());
  text.Append("/");
  text.Append(DecimalText(days).view());
  text.Append(": ");
  const Date d = DateOfDayNumber(day);
  text.Append(TwoDigits(static_cast<std::uint16_t>(d.day)).view());
  text.Append(".");
  text.Append(TwoDigits(static_cast<std::uint16_t>(d.month)).view());
  text.Append(".");
  text.Append(DecimalText(d.year).view());
  text.Append("   ");
  ConWrite(con, text.view());
  ConFlush(con);
}

}  // namespace

int ImportLogs(Run& run) {
  Platform& sys = *run.sys;
  Console& con = *run.con;
  const Settings& settings = run.settings;
  if (!settings.history) {
    ConGoTo(con, run.progressRow, 3);
    ConWrite(con, kDone(con.language));
    ConLineEnd(con);
    ShowNotice(run, kNeedsHistory(con.language));
    return kExitNoHistory;
  }
  const Date reportDay = ReportDate(run.reportDay, sys);

  // The days the logs hold.
  std::set<int> days;
  for (int i = 1; i <= RunLogCount(settings); ++i) {
    const RunLog log = RunLogAt(settings, i);
    if (log.absent && i > settings.lineCount) continue;
    int error = 0;
    if (!OpenLogShared(sys, run.logFile, log.path.view(), run.variant.logPathMax, &error)) {
      if (!log.absent) run.logErrors[i] = static_cast<std::int16_t>(error);
      continue;
    }
    ++run.logsRead;
    for (;;) {
      std::string_view line;
      bool got = false;
      const int err = TextReadLine(run.logFile, &line, &got);
      if (err != 0) RuntimeErrorStop(run.stop, err, run.logFile.name.view());
      if (!got) break;
      int day = 0;
      if (DayOfLine(line, reportDay, &day)) days.insert(day);
    }
    const int err = TextClose(run.logFile);
    if (err != 0) RuntimeErrorStop(run.stop, err, run.logFile.name.view());
  }

  HistoryOutcome outcome;
  HistoryStore store;
  const std::string path(SystemPath(settings.values[kDatabase].view()).view());
  outcome.status = store.Open(path, settings.historyWait > 0 ? settings.historyWait * 1000 : 0);
  int written = 0, kept = 0;
  long sessions = 0;
  int done = 0;
  for (int day : days) {
    if (outcome.status != HistoryStatus::kOk) break;
    ++done;
    bool held = false;
    outcome.status = store.HoldsDay(day, &held);
    if (outcome.status != HistoryStatus::kOk) break;
    if (held) {
      ++kept;
      continue;
    }
    // The closing line will cover it: a report without a terminal keeps none.
    ShowProgress(run, done, static_cast<int>(days.size()), day);
    const Date date = DateOfDayNumber(day);
    ScanRules rules;
    rules.todayStamp = DayStamp(date);
    rules.nextDayStamp = DayStamp(DayAfter(date));
    rules.day = date;
    rules.passwordFlag = settings.passwordFlag;
    rules.mainSessionFlag = settings.mainSessionFlag;
    rules.someBytesFlag = settings.someBytesFlag;
    StoredDay stored;
    stored.day = day;
    NoTables none;
    HistorySink sink(none, rules, stored);
    LogScanner scanner(con, run.stop, sink, rules, run.progressRow);
    // The logs that could not be opened were named by the first pass.
    ScanRunLogs(run, scanner, &sink, false);
    outcome.status = store.WriteDay(stored);
    if (outcome.status != HistoryStatus::kOk) break;
    ++written;
    sessions += static_cast<long>(stored.sessions.size());
  }
  if (outcome.status != HistoryStatus::kOk) outcome.detail = store.detail();

  // Over "Verarbeite Logfiles..." and the progress after it.
  ConGoTo(con, run.progressRow, 3);
  ConWrite(con, kDone(con.language));
  ConLineEnd(con);
  // "  Import: 31 Tage, 5120 Sitzungen; 2 Tage schon im Verlauf"
  Str summary("  Import: ");
  summary.Append(DecimalText(written).view());
  summary.Append(written == 1 ? kOneDay(con.language) : kDays(con.language));
  summary.Append(DecimalText(sessions).view());
  summary.Append(sessions == 1 ? kOneSession(con.language) : kSessions(con.language));
  if (kept > 0) {
    summary.Append("; ");
    summary.Append(DecimalText(kept).view());
    summary.Append(kept == 1 ? kOneDayKept(con.language) : kDaysKept(con.language));
  }
  ConWrite(con, summary.view());
  ConLineEnd(con);
  ShowLogNotices(run);
  return ShowHistoryNotices(run, outcome);
}

}  // namespace mivok
