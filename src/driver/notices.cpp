// Notices for logs that could not be opened, for a run without any log and
// for bulletins written into rather than replaced.
#include "driver/notices.h"

#include "bulletin/bulletin.h"
#include "driver/run.h"
#include "driver/run_logs.h"
#include "logscan/logscan.h"
#include "text/helpers.h"

namespace mivok {

namespace {

// The notices' texts, German and English side by side.
constexpr Phrase kNoticeStart{"  Hinweis: ", "  Note: "};
constexpr Phrase kPathLonger{"Pfad l\x84nger als ", "path longer than "};
constexpr Phrase kCharacters{" Zeichen", " characters"};
constexpr Phrase kMissing{"fehlt", "missing"};
constexpr Phrase kUnreadable{"nicht lesbar", "not readable"};
constexpr Phrase kUnreadableError{"nicht lesbar, Fehler ", "not readable, error "};
// The settings file is named as the other messages name it (MIVOK.CFG when
// the usual search found it), between these texts.
constexpr Phrase kNoLogRead{"Kein Logfile konnte gelesen werden (",
                            "No logfile could be read (check "};
constexpr Phrase kNoLogReadEnd{
    " pr\x81"
    "fen).",
    ")."};
constexpr Phrase kTypeUnknown{"Logart unbekannt (", "Kind of log unknown ("};
constexpr Phrase kTypeKey{", Type ", ", Type "};
constexpr Phrase kTypeFromLines{"), aus den Zeilen bestimmt", "), told by its lines"};
constexpr Phrase kSession{"Sitzung", "session"};
constexpr Phrase kSessions{"Sitzungen", "sessions"};
constexpr Phrase kUnended{" des Tages ohne Ende in den Logs, nicht gelistet",
                          " of the day without an end in the logs, not listed"};
constexpr Phrase kCall{"Anruf", "call"};
constexpr Phrase kCalls{"Anrufe", "calls"};
constexpr Phrase kNotConnected{" des Tages ohne Verbindung", " of the day that never connected"};
constexpr Phrase kWrittenInPlace{
    "ge\x94"
    "ffnet, direkt \x81"
    "berschrieben: ",
    "held open, written over in place: "};

// Why the log could not be opened, in a few words.
Str Reason(const Run& run, std::size_t pathLength, int error) {
  const Language language = run.con->language;
  Str r;
  if (pathLength > run.variant.logPathMax) {
    // mivok takes only the first 79 characters of a log's path.
    r = kPathLonger(language);
    r.Append(DecimalText(static_cast<std::int64_t>(run.variant.logPathMax)).view());
    r.Append(kCharacters(language));
    return r;
  }
  switch (error) {
    case kErrFileNotFound:
    case kErrPathNotFound:
      return Str(kMissing(language));
    case kErrAccessDenied:
      return Str(kUnreadable(language));
    default:
      r = kUnreadableError(language);
      r.Append(DecimalText(error).view());
      return r;
  }
}

}  // namespace

std::string_view NoticeStart(Language language) {
  return kNoticeStart(language);
}

std::string_view WrittenInPlaceText(Language language) {
  return kWrittenInPlace(language);
}

void ShowNotice(Run& run, std::string_view text) {
  Str line(kNoticeStart(run.con->language));
  line.Append(text);
  Console& con = *run.con;
  ConWrite(con, line.view().substr(0, kNoticeWidth));
  ConLineEnd(con);
  run.noticeShown = true;
}

void ShowLogNotices(Run& run) {
  const Settings& settings = run.settings;
  for (int i = 1; i <= RunLogCount(settings); ++i) {
    if (run.logErrors[i] == 0) continue;
    const RunLog log = RunLogAt(settings, i);
    const Str& path = log.path;
    // "Logfile 2 fehlt: " and as much of the path as the row has room for.
    Str text("Logfile ");
    text.Append(log.label.view());
    text.Append(" ");
    text.Append(Reason(run, path.size(), run.logErrors[i]).view());
    text.Append(": ");
    std::size_t room = kNoticeWidth - NoticeStart(run.con->language).size() - text.size();
    text.Append(MiddleCut(SystemPath(path.view()).view(), room).view());
    ShowNotice(run, text.view());
  }
  if (run.logsRead == 0) {
    Str text(kNoLogRead(run.con->language));
    text.Append(SettingsFileName(run.settings).view());
    text.Append(kNoLogReadEnd(run.con->language));
    ShowNotice(run, text.view());
  }
}

namespace {

// "1 Sitzung", "2 Sitzungen": the count with its noun.
Str Counted(std::uint32_t n, const Phrase& one, const Phrase& many, Language language) {
  Str text = DecimalText(n);
  text.Append(' ');
  text.Append(n == 1 ? one(language) : many(language));
  return text;
}

}  // namespace

void ShowScanNotices(Run& run, const ScanCounts& counts) {
  const Language language = run.con->language;
  if (run.logTypeUnknown) {
    Str text(kTypeUnknown(language));
    text.Append(SettingsFileName(run.settings).view());
    text.Append(kTypeKey(language));
    text.Append(run.settings.values[kLogType].view());
    text.Append(kTypeFromLines(language));
    ShowNotice(run, text.view());
  }
  if (counts.unended != 0) {
    Str text = Counted(counts.unended, kSession, kSessions, language);
    text.Append(kUnended(language));
    ShowNotice(run, text.view());
  }
  if (counts.failedCalls != 0) {
    Str text = Counted(counts.failedCalls, kCall, kCalls, language);
    text.Append(kNotConnected(language));
    ShowNotice(run, text.view());
  }
}

void ShowWrittenInPlace(Run& run, const BulletinsWritten& written) {
  const Language language = run.con->language;
  for (int i = 0; i < written.inPlaceCount; ++i) {
    Str text(kWrittenInPlace(language));
    std::size_t room = kNoticeWidth - NoticeStart(language).size() - text.size();
    text.Append(MiddleCut(SystemPath(written.inPlace[i].view()).view(), room).view());
    ShowNotice(run, text.view());
  }
}

}  // namespace mivok
