// The figures of a period (the week or the month up to the report day), as
// the period bulletins show them, read from the history.
//
// Per link (the remote's address, without its @domain): sessions in and
// out, bytes each way, failed sessions and the last time it was seen, the
// busiest first.  Per day of the period: sessions, bytes and failed
// sessions, every day there even when it had none.  Per hour of the day:
// the sessions begun in it over the whole period.  And the links that went
// silent: seen in the 30 days before a window at the period's end, not in
// the window.  Every session counts, listed in the day's bulletins or not;
// a failed session is one that ended with an error or a password
// violation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/store.h"

namespace mivok {

// How far back silent links are looked for, before the window.
constexpr int kSilentLookBack = 30;

struct LinkFigures {
  std::string address;     // code page 437, without "@domain"
  std::string systemName;  // the name it gave last
  std::int32_t inbound = 0;
  std::int32_t outbound = 0;
  std::int64_t sent = 0;
  std::int64_t received = 0;
  std::int32_t failed = 0;
  int lastDay = 0;     // DayNumber
  int lastMinute = 0;  // of the last session's start on that day
  std::int32_t sessions() const { return inbound + outbound; }
};

struct DayFigures {
  int day = 0;
  std::int32_t sessions = 0;
  std::int64_t bytes = 0;  // sent and received
  std::int32_t failed = 0;
};

struct SilentLink {
  std::string address;
  std::string systemName;
  int lastDay = 0;
};

struct PeriodFigures {
  int firstDay = 0;  // DayNumbers, both included
  int lastDay = 0;
  std::vector<LinkFigures> links;  // busiest first
  std::vector<DayFigures> days;    // firstDay..lastDay
  std::int32_t hours[24] = {};
  int silentWindow = 0;  // days at the end of the period the silent links were missing from
  std::vector<SilentLink> silent;  // the most recently seen first
  std::int32_t failedCalls = 0;    // calls that never connected
  std::int32_t unended = 0;        // sessions without an end in the logs
};

// The dayCount days up to lastDay.  The window of the silent links is
// silentDays long, or the period when silentDays is 0 or less.
HistoryStatus ReadPeriod(const HistoryStore& store, int lastDay, int dayCount, int silentDays,
                         PeriodFigures* figures);

}  // namespace mivok
