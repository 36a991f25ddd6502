// The history's part of a run: the day's sessions into the database, then
// the week and month bulletins out of it.
//
// It comes after the day's bulletins are in place, so nothing that goes
// wrong with the database can cost the sysop the day's report: a database
// that cannot be used gives a notice after the closing line, and the run
// ends with exit code 97 instead of 0.  A run without [HISTORY] never comes
// here.
#pragma once

#include <vector>

#include "history/store.h"
#include "logscan/session.h"

namespace mivok {

struct Run;

// The run's exit code when the history could not be written or read.
constexpr int kExitNoHistory = 97;

// What the history step did, for the notices.
struct HistoryOutcome {
  HistoryStatus status = HistoryStatus::kOk;
  std::string detail;  // SQLite's words
  std::vector<Str> writtenInPlace;
};

// Keeps every session of the day for the history (listed or not, each once)
// and hands it on to the tables' sink.
class HistorySink final : public SessionSink {
 public:
  HistorySink(SessionSink& next, const ListingRules& rules, StoredDay& day)
      : next_(next), rules_(rules), day_(day) {}
  // The sessions handed on from now come from this log.
  void BeginLog(std::string_view path);
  // Calls that never connected and sessions without an end, counted while
  // the current log was read (or after the last one).
  void CountInLog(std::uint32_t failedCalls, std::uint32_t unended);
  void Take(const Session& s) override;

 private:
  SessionSink& next_;
  ListingRules rules_;
  StoredDay& day_;
};

// A session value as the history keeps it.
StoredSession StoredOf(const Session& s, bool listed, int log);

// Writes the day into the database and the period bulletins from it.
HistoryOutcome RecordHistory(Run& run, const StoredDay& day);

// The notices of the history step; returns the exit code it asks for (0 or
// kExitNoHistory).
int ShowHistoryNotices(Run& run, const HistoryOutcome& outcome);

}  // namespace mivok
