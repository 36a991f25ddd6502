// The logs of a run, in the order they are read.
//
// First LOGFILENAME's numbered logs 1..LINES in LOGFILEPATH, as they always
// were; then the logs that [LOGS] names one by one, LOG1 to LOG9 (a name
// without a directory is looked for in LOGFILEPATH).  Each log is read by
// the reader of its kind: the kind [LOGS] TYPE gives for all of them, or the
// one a LOGn line names as its last word ("LOG1 binkd.log.1 BINKD"), or else
// the kind found from the log's own lines.
#pragma once

#include <cstddef>

#include "logscan/logscan.h"
#include "settings/settings.h"
#include "text/text.h"

namespace mivok {

class HistorySink;
class LogScanner;
struct Run;

constexpr int kMaxRunLogs = kMaxLogFiles + kNamedLogCount;

struct RunLog {
  Str path;   // as the run builds it (the open cuts it to the variant's length)
  Str label;  // how notices name it: "2" (of LOGFILENAME), "LOG1"
  LogKind kind = kKindFromLines;
  bool absent = false;  // no log to read: a LOGn left empty, a number without a name
};

// How many log numbers the run has: LINES, then one for each LOGn.
int RunLogCount(const Settings& s);
// The run's log of number i, 1..RunLogCount.
RunLog RunLogAt(const Settings& s, int i);
// Reads the run's logs in order through scanner and ends its reading; with
// a history, each session, failed call and session without end is counted
// to the log it came from.  A log that cannot be opened is skipped, its
// error kept in run.logErrors when noteErrors.  Returns how many were read.
int ScanRunLogs(Run& run, LogScanner& scanner, HistorySink* history, bool noteErrors);
// Whether [LOGS] TYPE names a kind (empty names none and is fine too).
bool LogTypeKnown(const Settings& s);

}  // namespace mivok
