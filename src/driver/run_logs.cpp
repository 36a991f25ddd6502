// The run's logs from the settings: paths, labels for the notices, kinds.
#include "driver/run_logs.h"

#include "driver/history_run.h"
#include "driver/run.h"
#include "text/helpers.h"

namespace mivok {

namespace {

// A path that names its own directory: from the root, or with a drive.
bool HasDirectory(std::string_view path) {
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) return true;
  return path.size() >= 2 && path[1] == ':';
}

LogKind AllLogsKind(const Settings& s) {
  LogKind kind = kKindFromLines;
  if (!LogKindNamed(Trimmed(s.values[kLogType].view()).view(), &kind)) return kKindFromLines;
  return kind;
}

}  // namespace

int RunLogCount(const Settings& s) {
  return s.lineCount + kNamedLogCount;
}

bool LogTypeKnown(const Settings& s) {
  LogKind kind;
  return s.values[kLogType].empty() || LogKindNamed(s.values[kLogType].view(), &kind);
}

RunLog RunLogAt(const Settings& s, int i) {
  RunLog log;
  log.kind = AllLogsKind(s);
  const Str logDir = WithBackslash(s.values[kLogFilePath].view());
  if (i <= s.lineCount) {
    log.path = logDir;
    log.path.Append(s.logFileNames[i].view());
    log.label = DecimalText(i);
    // A line without a name (LOGFILENAME without "%_") has no log to miss.
    log.absent = s.logFileNames[i].empty();
    return log;
  }
  const int n = i - s.lineCount;  // LOGn
  log.label = "LOG";
  log.label.Append(DecimalText(n).view());
  std::string_view value = s.values[kLog1 + n - 1].view();
  // A last word that names a kind states the log's kind.
  if (std::size_t blank = value.rfind(' '); blank != std::string_view::npos) {
    LogKind kind;
    if (LogKindNamed(value.substr(blank + 1), &kind)) {
      log.kind = kind;
      value = value.substr(0, blank);
      while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    }
  }
  log.absent = value.empty();
  if (!HasDirectory(value)) log.path = logDir;
  log.path.Append(value);
  return log;
}

int ScanRunLogs(Run& run, LogScanner& scanner, HistorySink* history, bool noteErrors) {
  const Settings& settings = run.settings;
  int read = 0;
  // What a log adds to the scanner's counts goes to that log.
  auto countIn = [&](const ScanCounts& before) {
    if (history == nullptr) return;
    history->CountInLog(scanner.counts().failedCalls - before.failedCalls,
                        scanner.counts().unended - before.unended);
  };
  for (int i = 1; i <= RunLogCount(settings); ++i) {
    const RunLog log = RunLogAt(settings, i);
    // LOGFILENAME's numbers are tried as they always were; a LOGn left
    // empty names no log.
    if (log.absent && i > settings.lineCount) continue;
    int error = 0;
    if (!OpenLogShared(*run.sys, run.logFile, log.path.view(), run.variant.logPathMax, &error)) {
      if (noteErrors && !log.absent) run.logErrors[i] = static_cast<std::int16_t>(error);
      continue;
    }
    if (history != nullptr) history->BeginLog(log.path.view());
    const ScanCounts before = scanner.counts();
    scanner.ParseLogFile(run.logFile, log.kind);
    countIn(before);
    ++read;
  }
  // What stayed open at the end is of the last log read.
  const ScanCounts beforeFinish = scanner.counts();
  scanner.Finish();
  countIn(beforeFinish);
  return read;
}

}  // namespace mivok
