// The day a run reports on: today, the day before, or a given date.
#include "settings/report_day.h"

#include "text/helpers.h"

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

Date DayAfter(const Date& d) {
  if (d.month < 1 || d.month > 12) return d;  // no calendar date: nothing after it
  if (d.day < DaysInMonth(d.year, d.month)) return Date{d.year, d.month, d.day + 1};
  if (d.month < 12) return Date{d.year, d.month + 1, 1};
  return Date{d.year + 1, 1, 1};
}

Text<6> DayStamp(const Date& d) {
  static constexpr const char* kMonthNames[13] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  Text<6> stamp = TwoDigits(static_cast<std::uint16_t>(d.day)).view();
  stamp.Append(" ");
  if (d.month >= 1 && d.month <= 12) stamp.Append(kMonthNames[d.month]);
  return stamp;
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

Text<16> ShownDay(const Date& d) {
  Text<16> shown = TwoDigits(static_cast<std::uint16_t>(d.day)).view();
  shown.Append('.');
  shown.Append(TwoDigits(static_cast<std::uint16_t>(d.month)).view());
  shown.Append('.');
  for (int place = 1000; place > 1 && d.year < place; place /= 10) shown.Append('0');
  shown.Append(DecimalText(d.year).view());
  return shown;
}

namespace {

// Whether a "%D" stands in the text, read from the left with "%%" as one
// character (so the "%D" of "%%D" is no placeholder).  The character after
// a "%" is never the start of a placeholder: either it is the "D", or the
// second "%" of "%%", or no "%" at all.
bool HoldsDayPlaceholder(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (text[i + 1] == 'D') return true;
    ++i;
  }
  return false;
}

}  // namespace

Str WithReportDay(std::string_view text, const Date& day) {
  if (!HoldsDayPlaceholder(text)) return Str(text);
  const Text<16> shown = ShownDay(day);
  Str out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (text[i] == '%' && next == 'D') {
      out.Append(shown.view());
      ++i;
    } else if (text[i] == '%' && next == '%') {
      out.Append('%');
      ++i;
    } else {
      out.Append(text[i]);
    }
  }
  return out;
}

}  // namespace mivok
