// Writing the day into the history and the period bulletins out of it.
#include "driver/history_run.h"

#include "driver/notices.h"
#include "driver/run.h"
#include "history/period_bulletin.h"
#include "text/helpers.h"

namespace mivok {

namespace {

// Serves both periods: file and title pick the week's or the month's own settings, while the
// captions, headings and forms are shared by the two.
PeriodLayout PeriodLayoutOf(const Settings& s, SettingIndex file, SettingIndex title, bool month,
                            int dayCount, const Date& lastDay) {
  const Str* v = s.values;
  PeriodLayout l;
  l.directory = WithBackslash(v[kOutPath].view());
  l.fileName = v[file];
  // The name as the day's bulletins show it: its %D is the run's day, the
  // period's last.
  l.bbsName = WithReportDay(v[kBbsName].view(), lastDay);
  l.title = v[title];
  l.linkCaption = v[kLinkInfo];
  l.dayCaption = v[kDayInfo];
  l.hourCaption = v[kHourInfo];
  l.silentCaption = v[kSilentInfo];
  l.systemHeading = v[kSystemHeading];
  l.addressHeading = v[kNumberHeading];
  l.sentHeading = v[kSentHeading];
  l.receivedHeading = v[kRecvHeading];
  l.month = month;
  l.forms = {s.ansiForm, s.asciiForm, s.htmlForm};
  // Comes after the settings are copied in, so it works on the filled layout; a field assigned
  // below it would overwrite what it decided.
  ApplyPeriodDefaults(l, dayCount);
  return l;
}

// Minutes after midnight of "HH:MM:SS"; -1 when it is no time.
int MinuteOf(std::string_view t) {
  // The length test comes first because the checks below index up to t[4]. Only "HH:MM" is looked
  // at, so seconds may be missing or malformed: "23:59" and "23:59:xx" both give 1439.
  if (t.size() < 5 || t[2] != ':') return -1;
  for (std::size_t i : {0u, 1u, 3u, 4u}) {
    if (t[i] < '0' || t[i] > '9') return -1;
  }
  const int h = (t[0] - '0') * 10 + (t[1] - '0');
  const int m = (t[3] - '0') * 10 + (t[4] - '0');
  if (h > 23 || m > 59) return -1;
  return h * 60 + m;
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new SessionEnd value; until it gets a case, such a value is stored as kNormal.
StoredEnd EndOf(SessionEnd end) {
  switch (end) {
    case SessionEnd::kError:
      return StoredEnd::kError;
    case SessionEnd::kPasswordViolation:
      return StoredEnd::kPasswordViolation;
    case SessionEnd::kNormal:
      break;
  }
  return StoredEnd::kNormal;
}

}  // namespace

StoredSession StoredOf(const Session& s, bool listed, int log) {
  StoredSession r;
  r.inbound = s.direction == Direction::kInbound;
  const int start = MinuteOf(s.startTime.view());
  // An unreadable start is stored as 0 and cannot be told from a real midnight, whereas an
  // unreadable end stays -1.
  r.startMinute = static_cast<std::int16_t>(start < 0 ? 0 : start);
  const int end = MinuteOf(s.endTime.view());
  // An end on the following day counts on past midnight, so end minus start stays the duration:
  // 23:50 to 00:10 is stored as 1430 and 1450. The largest value, 1439 + 1440 = 2879, fits 16
  // bits.
  r.endMinute = static_cast<std::int16_t>(end < 0 ? -1 : end + (s.endsLater ? 1440 : 0));
  r.end = EndOf(s.end);
  r.listed = listed;
  r.systemName = s.systemName.view();
  r.address = s.address.view();
  r.speed = s.speed.view();
  r.sent = static_cast<std::int64_t>(s.sent);
  r.received = static_cast<std::int64_t>(s.received);
  r.filesSent = s.filesSent;
  r.filesReceived = s.filesReceived;
  r.mailer = s.mailer.view();
  r.host = s.host.view();
  r.log = log;
  return r;
}

void HistorySink::BeginLog(std::string_view path) {
  // The new entry becomes the current log: CountInLog adds to the last element and Take stores its
  // index, so this must be called before a log's sessions arrive.
  day_.logs.push_back(StoredLog{std::string(SystemPath(path).view()), 0, 0});
}

void HistorySink::CountInLog(std::uint32_t failedCalls, std::uint32_t unended) {
  // Counts that come before the first BeginLog are dropped, since back() on an empty vector is
  // undefined.
  if (day_.logs.empty()) return;
  day_.logs.back().failedCalls += static_cast<std::int32_t>(failedCalls);
  day_.logs.back().unended += static_cast<std::int32_t>(unended);
}

void HistorySink::Take(const Session& s) {
  // A session handed on again (a further summary line of the front-end) is
  // one session.
  if (!s.repeated) {
    // The index of the current log, from zero. The cast comes before the subtraction, so a session
    // taken before any BeginLog gets -1 instead of a wrapped unsigned value.
    day_.sessions.push_back(StoredOf(s, Listed(s, rules_), static_cast<int>(day_.logs.size()) - 1));
  }
  // Outside the condition on purpose: the next sink gets repeated sessions too.
  next_.Take(s);
}

HistoryOutcome RecordHistory(Run& run, const StoredDay& day) {
  const Settings& s = run.settings;
  HistoryOutcome outcome;
  HistoryStore store;
  const std::string path(SystemPath(s.values[kDatabase].view()).view());
  const int waitMs = s.historyWait > 0 ? s.historyWait * 1000 : 0;
  outcome.status = store.Open(path, waitMs);
  // The day goes in before any period is read, so the figures below are drawn from a database that
  // already holds it.
  if (outcome.status == HistoryStatus::kOk) outcome.status = store.WriteDay(day);
  if (outcome.status != HistoryStatus::kOk) {
    // Copied here because the store is local and gone once the function returns.
    outcome.detail = store.detail();
    return outcome;
  }

  const struct {
    SettingIndex file;
    SettingIndex title;
    bool month;
    int days;
  } periods[2] = {{kWeekFile, kWeekInfo, false, 7}, {kMonthFile, kMonthInfo, true, 30}};
  for (const auto& p : periods) {
    if (s.values[p.file].empty()) continue;
    PeriodFigures figures;
    // A failure here ends the loop, so a failed week also skips the month; names already collected
    // in writtenInPlace stay in the outcome.
    outcome.status = ReadPeriod(store, day.day, p.days, s.silentDays, &figures);
    if (outcome.status != HistoryStatus::kOk) {
      outcome.detail = store.detail();
      return outcome;
    }
    // Room for the bulletin itself and one name per form; only the first n entries are filled.
    Str inPlace[1 + kFormKinds];
    const PeriodLayout layout =
        PeriodLayoutOf(s, p.file, p.title, p.month, p.days, DateOfDayNumber(day.day));
    const int n = WritePeriodBulletin(*run.sys, run.stop, layout, figures, inPlace, 1 + kFormKinds);
    for (int i = 0; i < n; ++i) outcome.writtenInPlace.push_back(inPlace[i]);
  }
  return outcome;
}

int ShowHistoryNotices(Run& run, const HistoryOutcome& outcome) {
  // German and English side by side.
  constexpr Phrase kHistory{"Verlauf ", "History "};
  constexpr Phrase kNotWritten{", nicht geschrieben: ", ", not written: "};
  const Language language = run.con->language;
  const std::size_t start = NoticeStart(language).size();
  // These notices are shown whatever the status, and they leave the exit code alone.
  for (const Str& name : outcome.writtenInPlace) {
    Str text(WrittenInPlaceText(language));
    // The arithmetic is unsigned: the notice's start and the fixed text must together stay within
    // kNoticeWidth, or room wraps to a huge number.
    const std::size_t room = kNoticeWidth - start - text.size();
    text.Append(MiddleCut(SystemPath(name.view()).view(), room).view());
    ShowNotice(run, text.view());
  }
  if (outcome.status == HistoryStatus::kOk) return 0;
  Str text;
  if (outcome.status == HistoryStatus::kNoSupport) {
    text = "[HISTORY]: ";
    text.Append(HistoryStatusText(outcome.status, language));
    ShowNotice(run, text.view());
    return kExitNoHistory;
  }
  // "Verlauf gesperrt, nicht geschrieben: /home/bbs/mivok.db"
  text = kHistory(language);
  text.Append(HistoryStatusText(outcome.status, language));
  text.Append(kNotWritten(language));
  // Measured after all the fixed words are in, so only the path is shortened to fit.
  const std::size_t room = kNoticeWidth - start - text.size();
  text.Append(MiddleCut(SystemPath(run.settings.values[kDatabase].view()).view(), room).view());
  ShowNotice(run, text.view());
  if (!outcome.detail.empty()) {
    text = "SQLite: ";
    text.Append(outcome.detail);
    ShowNotice(run, text.view());
  }
  return kExitNoHistory;
}

}  // namespace mivok
