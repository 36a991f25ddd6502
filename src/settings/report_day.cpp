// The day a run reports on: today, the day before, or a given date.
#include "settings/report_day.h"

namespace mivok {

namespace {

bool IsLeapYear(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
  constexpr int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m];
}

}  // namespace

bool IsCalendarDate(const Date& d) {
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12) return false;
  return d.day >= 1 && d.day <= DaysInMonth(d.year, d.month);
}

Date DayBefore(const Date& d) {
  if (d.day > 1) return Date{d.year, d.month, d.day - 1};
  if (d.month > 1) return Date{d.year, d.month - 1, DaysInMonth(d.year, d.month - 1)};
  return Date{d.year - 1, 12, 31};
}

Date ReportDate(const ReportDay& day, Platform& sys) {
  switch (day.kind) {
    case ReportDay::kGiven:
      return day.date;
    case ReportDay::kYesterday:
      return DayBefore(sys.Today());
    case ReportDay::kToday:
      break;
  }
  return sys.Today();
}

}  // namespace mivok
