// The day a run reports on and the calendar steps behind it.
#include "settings/report_day.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/platform_memory.h"

namespace mivok {
namespace {

bool operator==(const Date& a, const Date& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

TEST(ReportDayTest, DayBeforeCrossesMonthsYearsAndLeapDays) {
  struct Case {
    Date day, before;
  } cases[] = {
      {{2026, 12, 16}, {2026, 12, 15}},
      {{2026, 1, 1}, {2025, 12, 31}},
      {{2026, 3, 1}, {2026, 2, 28}},
      {{2024, 3, 1}, {2024, 2, 29}},
      {{2000, 3, 1}, {2000, 2, 29}},
      {{1900, 3, 1}, {1900, 2, 28}},
      {{2026, 5, 1}, {2026, 4, 30}},
      {{2026, 8, 1}, {2026, 7, 31}},
      // A leap year's March has 31 days like any other.
      {{2024, 4, 1}, {2024, 3, 31}},
      {{2024, 2, 1}, {2024, 1, 31}},
  };
  for (const Case& c : cases) {
    Date b = DayBefore(c.day);
    EXPECT_TRUE(b == c.before) << c.day.year << "-" << c.day.month << "-" << c.day.day << " gave "
                               << b.year << "-" << b.month << "-" << b.day;
  }
}

// The day after, and each day's stamp as the logs' columns 3-8 give it: the
// next day's lines may still end a session of the day.
TEST(ReportDayTest, DayAfterAndItsStamp) {
  struct Case {
    Date day, after;
    const char* stamp;
  } cases[] = {
      {{2026, 12, 16}, {2026, 12, 17}, "17 Dec"}, {{2026, 12, 31}, {2027, 1, 1}, "01 Jan"},
      {{2026, 2, 28}, {2026, 3, 1}, "01 Mar"},    {{2024, 2, 28}, {2024, 2, 29}, "29 Feb"},
      {{2024, 2, 29}, {2024, 3, 1}, "01 Mar"},    {{2026, 4, 30}, {2026, 5, 1}, "01 May"},
      {{2026, 7, 31}, {2026, 8, 1}, "01 Aug"},    {{2026, 9, 9}, {2026, 9, 10}, "10 Sep"},
  };
  for (const Case& c : cases) {
    const Date a = DayAfter(c.day);
    EXPECT_TRUE(a == c.after) << c.day.year << "-" << c.day.month << "-" << c.day.day;
    EXPECT_EQ(DayStamp(a).view(), c.stamp);
    EXPECT_TRUE(DayBefore(a) == c.day);
  }
  // No calendar date has no day after it, and no month name in its stamp.
  EXPECT_TRUE(DayAfter({2026, 13, 5}) == (Date{2026, 13, 5}));
  EXPECT_EQ(DayStamp({2026, 0, 7}).view(), "07 ");
}

TEST(ReportDayTest, CalendarDates) {
  EXPECT_TRUE(IsCalendarDate({2024, 2, 29}));
  EXPECT_TRUE(IsCalendarDate({2000, 2, 29}));
  EXPECT_FALSE(IsCalendarDate({1900, 2, 29}));
  EXPECT_FALSE(IsCalendarDate({2026, 2, 29}));
  EXPECT_FALSE(IsCalendarDate({2026, 6, 31}));
  EXPECT_TRUE(IsCalendarDate({2026, 12, 31}));
  // The leap-year rule touches February only.
  EXPECT_TRUE(IsCalendarDate({2024, 1, 31}));
  EXPECT_TRUE(IsCalendarDate({2024, 3, 31}));
  EXPECT_FALSE(IsCalendarDate({2024, 4, 31}));
  EXPECT_FALSE(IsCalendarDate({2026, 13, 1}));
  EXPECT_FALSE(IsCalendarDate({2026, 0, 1}));
  EXPECT_FALSE(IsCalendarDate({2026, 1, 0}));
  EXPECT_FALSE(IsCalendarDate({0, 1, 1}));
}

TEST(ReportDayTest, ReportDateAsksThePlatformOnlyForTodayAndYesterday) {
  MemoryPlatform sys;
  sys.today = {2027, 1, 1};
  ReportDay day;
  EXPECT_TRUE(ReportDate(day, sys) == (Date{2027, 1, 1}));
  day.kind = ReportDay::kYesterday;
  EXPECT_TRUE(ReportDate(day, sys) == (Date{2026, 12, 31}));
  day.kind = ReportDay::kGiven;
  day.date = {2025, 7, 4};
  EXPECT_TRUE(ReportDate(day, sys) == (Date{2025, 7, 4}));
}

TEST(ReportDayTest, TheShownDayHasTwoDigitsForDayAndMonthAndFourForTheYear) {
  EXPECT_EQ(ShownDay({2026, 12, 17}).view(), "17.12.2026");
  EXPECT_EQ(ShownDay({2027, 1, 5}).view(), "05.01.2027");
  EXPECT_EQ(ShownDay({999, 1, 2}).view(), "02.01.0999");
  EXPECT_EQ(ShownDay({45, 11, 30}).view(), "30.11.0045");
  EXPECT_EQ(ShownDay({7, 3, 9}).view(), "09.03.0007");
  EXPECT_EQ(ShownDay({1000, 10, 10}).view(), "10.10.1000");
  EXPECT_EQ(ShownDay({9999, 12, 31}).view(), "31.12.9999");
}

TEST(ReportDayTest, ThePlaceholderTakesTheDayAndOnlyATextWithItChanges) {
  const Date day{2026, 12, 17};
  const std::string x50(50, 'x');
  const std::string x250(250, 'x');
  const struct {
    std::string text, shown;
  } cases[] = {
      {"%D", "17.12.2026"},
      {"%D Eingang", "17.12.2026 Eingang"},
      {"Eingang am %D (Mailbox)", "Eingang am 17.12.2026 (Mailbox)"},
      {"Eingang %D", "Eingang 17.12.2026"},
      {"%D bis %D", "17.12.2026 bis 17.12.2026"},
      {"%D%D", "17.12.202617.12.2026"},
      // Beside a day, "%%" is one percent sign, also right before a D.
      {"100%% am %D", "100% am 17.12.2026"},
      {"%D: %%D heisst Tag", "17.12.2026: %D heisst Tag"},
      {"%%%D", "%17.12.2026"},
      {"%D %", "17.12.2026 %"},
      {"%D 50% x", "17.12.2026 50% x"},
      // Without a day the text stays as written, percent signs and all.
      {"", ""},
      {"Eingang", "Eingang"},
      {"%", "%"},
      {"50% Eingang", "50% Eingang"},
      {"100%% Mail", "100%% Mail"},
      {"%%D", "%%D"},
      {"%d %x %T %", "%d %x %T %"},
      {"Eingang %", "Eingang %"},
      // A text that grows past 255 characters keeps its first 255.
      {x250 + "%D", x250 + "17.12"},
      {x50 + "%D" + x50, x50 + "17.12.2026" + x50},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithReportDay(c.text, day).view(), c.shown) << c.text;
  }
}

}  // namespace
}  // namespace mivok
