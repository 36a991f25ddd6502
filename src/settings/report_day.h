// Which day a run reports on, and the little calendar arithmetic it needs.
//
// A run reports on today by the system date unless the command line names the
// day before or a given date; the logs' date stamp is built from the chosen
// day exactly as from the system date.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "text/text.h"

namespace mivok {

struct ReportDay {
  enum Kind : std::uint8_t { kToday, kYesterday, kGiven };
  Kind kind = kToday;
  Date date;  // for kGiven only
};

// Whether the year, month and day name a day of the (proleptic Gregorian)
// calendar, years 1 to 9999.
bool IsCalendarDate(const Date& d);

// The day before d (d must be a calendar date after 1 January of year 1).
Date DayBefore(const Date& d);

// The day after d (d must be a calendar date).
Date DayAfter(const Date& d);

// The day as columns 3-8 of the logs' lines give it: "07 Dec".
Text<6> DayStamp(const Date& d);

// The date of the day reported on, asking the platform for today's.
Date ReportDate(const ReportDay& day, Platform& sys);

}  // namespace mivok
