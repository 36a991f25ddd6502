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

constexpr std::string_view kNoticeStart = "  Hinweis: ";

// Why the log could not be opened, in a few words.
Str Reason(const Run& run, std::size_t pathLength, int error) {
  Str r;
  if (pathLength > run.variant.logPathMax) {
    // mivok takes only the first 79 characters of a log's path.
    r = "Pfad l\x84nger als ";
    r.Append(DecimalText(static_cast<std::int64_t>(run.variant.logPathMax)).view());
    r.Append(" Zeichen");
    return r;
  }
  switch (error) {
    case kErrFileNotFound:
    case kErrPathNotFound:
      return Str("fehlt");
    case kErrAccessDenied:
      return Str("nicht lesbar");
    default:
      r = "nicht lesbar, Fehler ";
      r.Append(DecimalText(error).view());
      return r;
  }
}

}  // namespace

void ShowNotice(Run& run, std::string_view text) {
  Str line(kNoticeStart);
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
    std::size_t room = kNoticeWidth - kNoticeStart.size() - text.size();
    text.Append(MiddleCut(SystemPath(path.view()).view(), room).view());
    ShowNotice(run, text.view());
  }
  if (run.logsRead == 0) {
    ShowNotice(run,
               "Kein Logfile konnte gelesen werden (MIVOK.CFG pr\x81"
               "fen).");
  }
}

namespace {

// "1 Sitzung", "2 Sitzungen": the count with its noun.
Str Counted(std::uint32_t n, std::string_view one, std::string_view many) {
  Str text = DecimalText(n);
  text.Append(' ');
  text.Append(n == 1 ? one : many);
  return text;
}

}  // namespace

void ShowScanNotices(Run& run, const ScanCounts& counts) {
  if (run.logTypeUnknown) {
    Str text("Logart unbekannt (MIVOK.CFG, Type ");
    text.Append(run.settings.values[kLogType].view());
    text.Append("), aus den Zeilen bestimmt");
    ShowNotice(run, text.view());
  }
  if (counts.unended != 0) {
    Str text = Counted(counts.unended, "Sitzung", "Sitzungen");
    text.Append(" des Tages ohne Ende in den Logs, nicht gelistet");
    ShowNotice(run, text.view());
  }
  if (counts.failedCalls != 0) {
    Str text = Counted(counts.failedCalls, "Anruf", "Anrufe");
    text.Append(" des Tages ohne Verbindung");
    ShowNotice(run, text.view());
  }
}

void ShowWrittenInPlace(Run& run, const BulletinsWritten& written) {
  for (int i = 0; i < written.inPlaceCount; ++i) {
    Str text(
        "ge\x94"
        "ffnet, direkt \x81"
        "berschrieben: ");
    std::size_t room = kNoticeWidth - kNoticeStart.size() - text.size();
    text.Append(MiddleCut(SystemPath(written.inPlace[i].view()).view(), room).view());
    ShowNotice(run, text.view());
  }
}

}  // namespace mivok
