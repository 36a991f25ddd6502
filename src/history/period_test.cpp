// The figures of a week and a month from a small history made by hand: per
// link (one node with and without its domain is one link), per day, per hour,
// the failed calls and the links that went silent, each worked out here from
// the sessions written.
#include "history/period.h"

#include <gtest/gtest.h>

#include <map>

#include "support/temp_dir.h"

#if MIVOK_HAVE_SQLITE

namespace mivok {
namespace {

constexpr int D = 20803;  // the report day, 16 Dec 2026

struct Made {
  int day;
  bool inbound;
  int start;  // minutes
  const char* address;
  const char* name;
  std::int64_t sent, received;
  StoredEnd end;
};

class PeriodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Made sessions[] = {
        {D, true, 10 * 60 + 5, "2:240/1@fidonet", "Alpha", 100, 200, StoredEnd::kNormal},
        {D - 1, false, 23 * 60 + 59, "2:240/1", "Alpha alt", 10, 0, StoredEnd::kError},
        {D - 7, true, 12 * 60, "2:240/1", "Alpha", 1000, 1000, StoredEnd::kNormal},
        {D - 3, true, 0, "2:240/2", "Beta", 0, 0, StoredEnd::kPasswordViolation},
        {D - 3, false, 30, "2:240/2", "Beta", 5, 5, StoredEnd::kNormal},
        {D - 10, true, 60, "2:240/3", "Gamma", 1, 1, StoredEnd::kNormal},
        {D - 40, false, 61, "2:240/4", "Delta", 1, 1, StoredEnd::kNormal},
    };
    std::map<int, StoredDay> days;
    for (const Made& m : sessions) {
      StoredDay& d = days[m.day];
      d.day = m.day;
      if (d.logs.empty()) d.logs.push_back({"binkd.log", 0, 0});
      StoredSession s;
      s.inbound = m.inbound;
      s.startMinute = static_cast<std::int16_t>(m.start);
      s.address = m.address;
      s.systemName = m.name;
      s.sent = m.sent;
      s.received = m.received;
      s.end = m.end;
      d.sessions.push_back(s);
    }
    days[D].logs[0].failedCalls = 2;
    days[D].logs[0].unended = 1;
    days[D - 8] = StoredDay{D - 8, {{"binkd.log", 5, 0}}, {}};
    ASSERT_EQ(store_.Open(dir_ / "h.db", 1000), HistoryStatus::kOk);
    for (auto& [day, d] : days) ASSERT_EQ(store_.WriteDay(d), HistoryStatus::kOk);
  }

  test::TempDir dir_{"mivok-period"};
  HistoryStore store_;
};

TEST_F(PeriodTest, AWeekCountsItsSevenDaysAndNamesTheLinksGoneSilent) {
  PeriodFigures f;
  ASSERT_EQ(ReadPeriod(store_, D, 7, 0, &f), HistoryStatus::kOk);
  EXPECT_EQ(f.firstDay, D - 6);
  EXPECT_EQ(f.lastDay, D);

  // Alpha: in on D, out on D-1 (an error); its session of D-7 is before the
  // week.  Beta: two sessions of D-3, one a password violation.  Both have
  // two sessions; Alpha moved more bytes, so it comes first.
  ASSERT_EQ(f.links.size(), 2u);
  const LinkFigures& a = f.links[0];
  EXPECT_EQ(a.address, "2:240/1");
  EXPECT_EQ(a.systemName, "Alpha");  // the name of its last session
  EXPECT_EQ(a.inbound, 1);
  EXPECT_EQ(a.outbound, 1);
  EXPECT_EQ(a.sent, 110);
  EXPECT_EQ(a.received, 200);
  EXPECT_EQ(a.failed, 1);
  EXPECT_EQ(a.lastDay, D);
  EXPECT_EQ(a.lastMinute, 10 * 60 + 5);
  const LinkFigures& b = f.links[1];
  EXPECT_EQ(b.address, "2:240/2");
  EXPECT_EQ(b.inbound + b.outbound, 2);
  EXPECT_EQ(b.sent + b.received, 10);
  EXPECT_EQ(b.failed, 1);
  EXPECT_EQ(b.lastDay, D - 3);
  EXPECT_EQ(b.lastMinute, 30);

  ASSERT_EQ(f.days.size(), 7u);
  for (const DayFigures& d : f.days) {
    SCOPED_TRACE(d.day - D);
    const int sessions = d.day == D ? 1 : d.day == D - 1 ? 1 : d.day == D - 3 ? 2 : 0;
    const std::int64_t bytes = d.day == D ? 300 : d.day == D - 1 ? 10 : d.day == D - 3 ? 10 : 0;
    const int failed = d.day == D - 1 || d.day == D - 3 ? 1 : 0;
    EXPECT_EQ(d.sessions, sessions);
    EXPECT_EQ(d.bytes, bytes);
    EXPECT_EQ(d.failed, failed);
  }
  EXPECT_EQ(f.days.front().day, D - 6);

  for (int h = 0; h < 24; ++h) {
    EXPECT_EQ(f.hours[h], h == 0 ? 2 : h == 10 || h == 23 ? 1 : 0) << h;
  }
  EXPECT_EQ(f.failedCalls, 2);  // those of D-8 are before the week
  EXPECT_EQ(f.unended, 1);

  // Gamma was seen on D-10, within the 30 days before the week; Delta on
  // D-40, before them.
  EXPECT_EQ(f.silentWindow, 7);
  ASSERT_EQ(f.silent.size(), 1u);
  EXPECT_EQ(f.silent[0].address, "2:240/3");
  EXPECT_EQ(f.silent[0].systemName, "Gamma");
  EXPECT_EQ(f.silent[0].lastDay, D - 10);
}

TEST_F(PeriodTest, AMonthTakesInWhatTheWeekLeftOut) {
  PeriodFigures f;
  ASSERT_EQ(ReadPeriod(store_, D, 30, 0, &f), HistoryStatus::kOk);
  EXPECT_EQ(f.days.size(), 30u);
  ASSERT_EQ(f.links.size(), 3u);
  EXPECT_EQ(f.links[0].address, "2:240/1");
  EXPECT_EQ(f.links[0].sessions(), 3);
  EXPECT_EQ(f.links[0].sent, 1110);
  EXPECT_EQ(f.links[1].address, "2:240/2");
  EXPECT_EQ(f.links[2].address, "2:240/3");
  EXPECT_EQ(f.failedCalls, 7);
  ASSERT_EQ(f.silent.size(), 1u);
  EXPECT_EQ(f.silent[0].address, "2:240/4");
  EXPECT_EQ(f.silent[0].lastDay, D - 40);
}

TEST_F(PeriodTest, SilentDaysSetTheWindowTheLinksAreMissingFrom) {
  // Missing from the last three days, seen in the 30 before them: Beta
  // (D-3) and Gamma (D-10), the more recent first; Alpha was seen on D.
  PeriodFigures f;
  ASSERT_EQ(ReadPeriod(store_, D, 7, 3, &f), HistoryStatus::kOk);
  EXPECT_EQ(f.silentWindow, 3);
  ASSERT_EQ(f.silent.size(), 2u);
  EXPECT_EQ(f.silent[0].address, "2:240/2");
  EXPECT_EQ(f.silent[0].lastDay, D - 3);
  EXPECT_EQ(f.silent[1].address, "2:240/3");
  // The week's own figures stay those of seven days.
  EXPECT_EQ(f.links.size(), 2u);
}

TEST_F(PeriodTest, AnEmptyPeriodHasItsDaysAndNothingElse) {
  PeriodFigures f;
  ASSERT_EQ(ReadPeriod(store_, D + 100, 7, 0, &f), HistoryStatus::kOk);
  EXPECT_TRUE(f.links.empty());
  EXPECT_EQ(f.days.size(), 7u);
  for (const DayFigures& d : f.days) EXPECT_EQ(d.sessions, 0);
  EXPECT_TRUE(f.silent.empty());
}

}  // namespace
}  // namespace mivok
#endif
