// Which day a run reports on, and the little calendar arithmetic it needs.
//
// A run reports on today by the system date unless the command line names the
// day before or a given date; the logs' date stamp is built from the chosen
// day exactly as from the system date.  The texts of the bulletins (BBSNAME,
// ININFO, OUTINFO) may name that day with the placeholder %D.
#pragma once

#include <cstdint>
#include <string_view>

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

// The day as the bulletins show it: "17.12.2026", the year in four digits
// at least ("02.01.0999").
Text<16> ShownDay(const Date& d);

// A bulletin text of the settings with the report day put in: every "%D"
// becomes ShownDay(day), and "%%" one "%" (so "%%D" shows "%D").  A text
// without "%D" comes back exactly as written, any "%" and "%%" in it
// included, so that a text written before the placeholder existed shows as
// it always did.  What grows past 255 characters is cut there; the page cuts
// the result to the room it has for the text, as any text.
Str WithReportDay(std::string_view text, const Date& day);

}  // namespace mivok
