// The figures of a week and a month from a small history made by hand: per
// link (one node with and without its domain is one link), per day, per hour,
// the failed calls and the links that went silent, each worked out here from
// the sessions written.
#include "history/period.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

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

// The summaries the period's figures are read from against the sessions
// they were made of: a history with what could set them apart (failed
// sessions, sessions without an end or past midnight, a session without an
// address, a link whose name changes within a day and from day to day, a
// node with and without its domain, a day written twice), each period's
// figures worked out here from the sessions alone.
struct Raw {
  int day;
  bool inbound;
  int start;
  int end;  // -1: no end in the log
  const char* address;
  const char* name;
  std::int64_t sent, received;
  StoredEnd ending;
  bool listed;
};

// Busiest first: more sessions, then more bytes, then the address.
bool Before(const LinkFigures& a, const LinkFigures& b) {
  if (a.sessions() != b.sessions()) return a.sessions() > b.sessions();
  if (a.sent + a.received != b.sent + b.received) return a.sent + a.received > b.sent + b.received;
  return a.address < b.address;
}

std::string Node(const std::string& address) {
  return address.substr(0, address.find('@'));
}

struct DayLogs {
  int day;
  int failedCalls;
  int unended;
};

PeriodFigures FromSessions(const std::vector<Raw>& all, const std::vector<DayLogs>& logs, int last,
                           int count, int silentDays) {
  PeriodFigures f;
  f.lastDay = last;
  f.firstDay = last - count + 1;
  f.silentWindow = silentDays > 0 ? silentDays : count;
  for (int d = f.firstDay; d <= last; ++d) f.days.push_back({d, 0, 0, 0});
  std::map<std::string, LinkFigures> links;
  std::map<std::string, SilentLink> before;
  std::map<std::string, int> lastAt;  // day * 1440 + start of the last session seen
  std::map<std::string, bool> inWindow;
  const int windowFirst = last - f.silentWindow + 1;
  for (const Raw& r : all) {
    const std::string node = Node(r.address);
    const int at = r.day * 1440 + r.start;
    const bool failed = r.ending != StoredEnd::kNormal;
    if (r.day >= f.firstDay && r.day <= last) {
      LinkFigures& l = links[node];
      l.address = node;
      (r.inbound ? l.inbound : l.outbound) += 1;
      l.sent += r.sent;
      l.received += r.received;
      l.failed += failed ? 1 : 0;
      if (l.systemName.empty() || at > l.lastDay * 1440 + l.lastMinute) {
        l.systemName = r.name;
        l.lastDay = r.day;
        l.lastMinute = r.start;
      }
      DayFigures& d = f.days[static_cast<std::size_t>(r.day - f.firstDay)];
      d.sessions += 1;
      d.bytes += r.sent + r.received;
      d.failed += failed ? 1 : 0;
      f.hours[r.start / 60] += 1;
    }
    if (node.empty()) continue;
    if (r.day >= windowFirst && r.day <= last) inWindow[node] = true;
    if (r.day >= windowFirst - kSilentLookBack && r.day < windowFirst &&
        (before.count(node) == 0 || at > lastAt[node])) {
      before[node] = SilentLink{node, r.name, r.day};
      lastAt[node] = at;
    }
  }
  for (auto& [node, l] : links) f.links.push_back(l);
  std::sort(f.links.begin(), f.links.end(), Before);
  for (auto& [node, s] : before) {
    if (inWindow.count(node) == 0) f.silent.push_back(s);
  }
  std::stable_sort(f.silent.begin(), f.silent.end(),
                   [](const SilentLink& a, const SilentLink& b) { return a.lastDay > b.lastDay; });
  for (const DayLogs& l : logs) {
    if (l.day >= f.firstDay && l.day <= last) {
      f.failedCalls += l.failedCalls;
      f.unended += l.unended;
    }
  }
  return f;
}

void ExpectSame(const PeriodFigures& got, const PeriodFigures& want) {
  EXPECT_EQ(got.firstDay, want.firstDay);
  EXPECT_EQ(got.silentWindow, want.silentWindow);
  ASSERT_EQ(got.links.size(), want.links.size());
  for (std::size_t i = 0; i < want.links.size(); ++i) {
    const LinkFigures& g = got.links[i];
    const LinkFigures& w = want.links[i];
    SCOPED_TRACE("link " + w.address);
    EXPECT_EQ(g.address, w.address);
    EXPECT_EQ(g.systemName, w.systemName);
    EXPECT_EQ(g.inbound, w.inbound);
    EXPECT_EQ(g.outbound, w.outbound);
    EXPECT_EQ(g.sent, w.sent);
    EXPECT_EQ(g.received, w.received);
    EXPECT_EQ(g.failed, w.failed);
    EXPECT_EQ(g.lastDay, w.lastDay);
    EXPECT_EQ(g.lastMinute, w.lastMinute);
  }
  ASSERT_EQ(got.days.size(), want.days.size());
  for (std::size_t i = 0; i < want.days.size(); ++i) {
    SCOPED_TRACE("day " + std::to_string(want.days[i].day - D));
    EXPECT_EQ(got.days[i].day, want.days[i].day);
    EXPECT_EQ(got.days[i].sessions, want.days[i].sessions);
    EXPECT_EQ(got.days[i].bytes, want.days[i].bytes);
    EXPECT_EQ(got.days[i].failed, want.days[i].failed);
  }
  for (int h = 0; h < 24; ++h) EXPECT_EQ(got.hours[h], want.hours[h]) << "hour " << h;
  ASSERT_EQ(got.silent.size(), want.silent.size());
  for (std::size_t i = 0; i < want.silent.size(); ++i) {
    EXPECT_EQ(got.silent[i].address, want.silent[i].address);
    EXPECT_EQ(got.silent[i].systemName, want.silent[i].systemName);
    EXPECT_EQ(got.silent[i].lastDay, want.silent[i].lastDay);
  }
  EXPECT_EQ(got.failedCalls, want.failedCalls);
  EXPECT_EQ(got.unended, want.unended);
}

StoredDay DayOf(int day, const std::vector<Raw>& raw, int failedCalls, int unended) {
  StoredDay d;
  d.day = day;
  d.logs.push_back({"binkd.log", failedCalls, unended});
  for (const Raw& r : raw) {
    if (r.day != day) continue;
    StoredSession s;
    s.inbound = r.inbound;
    s.startMinute = static_cast<std::int16_t>(r.start);
    s.endMinute = static_cast<std::int16_t>(r.end);
    s.address = r.address;
    s.systemName = r.name;
    s.sent = r.sent;
    s.received = r.received;
    s.end = r.ending;
    s.listed = r.listed;
    d.sessions.push_back(s);
  }
  return d;
}

TEST(PeriodSummaryTest, EveryPeriodReadsWhatItsSessionsSay) {
  constexpr StoredEnd ok = StoredEnd::kNormal;
  constexpr StoredEnd error = StoredEnd::kError;
  constexpr StoredEnd password = StoredEnd::kPasswordViolation;
  // In the order of each day's list: not that of the times.
  const std::vector<Raw> sessions = {
      {D, true, 23 * 60 + 58, 24 * 60 + 3, "2:240/1@fidonet", "Alpha III", 100, 5, ok, true},
      {D, false, 8 * 60, -1, "2:240/1", "Alpha II", 7, 9, error, false},
      {D, true, 8 * 60 + 1, 8 * 60 + 2, "2:240/1", "Alpha IIa", 1, 1, ok, true},
      {D, true, 0, 2, "", "", 0, 0, error, false},
      {D, true, 12 * 60 + 30, 12 * 60 + 31, "2:240/2", "Beta", 3000, 40, ok, false},
      {D - 1, false, 23 * 60 + 59, 24 * 60 + 10, "2:240/2", "Beta", 1, 1, password, true},
      {D - 1, true, 60, 70, "2:240/3@othernet", "Gamma", 5, 5, ok, true},
      {D - 2, true, 5 * 60, -1, "2:240/1", "Alpha", 10, 10, ok, true},
      {D - 2, true, 5 * 60 + 1, 5 * 60 + 9, "2:240/4", "Delta", 2, 2, ok, true},
      {D - 6, false, 59, 61, "2:240/5", "Epsilon", 1, 2, ok, true},
      {D - 7, false, 61, 62, "2:240/6", "Zeta", 3, 4, ok, true},
      {D - 10, true, 10, 11, "2:240/3@othernet", "Gamma old", 6, 7, ok, true},
      {D - 29, true, 22 * 60, 22 * 60 + 1, "2:240/7", "Eta", 8, 9, error, true},
      {D - 31, true, 22 * 60, 22 * 60 + 1, "2:240/8", "Theta", 8, 9, ok, true},
      {D - 59, true, 1, 2, "2:240/9", "Iota", 1, 1, ok, true},
      {D - 60, true, 1, 2, "2:240/10", "Kappa", 1, 1, ok, true},
  };
  const std::vector<DayLogs> logs = {{D, 2, 1}, {D - 2, 3, 0}, {D - 7, 0, 4}};

  test::TempDir dir("mivok-period");
  HistoryStore store;
  ASSERT_EQ(store.Open(dir / "h.db", 1000), HistoryStatus::kOk);
  // D-2 as a first run wrote it, with a link and failed calls the second
  // writing no longer has.
  const std::vector<Raw> early = {
      {D - 2, true, 4 * 60, 4 * 60 + 1, "2:240/11", "Lambda", 500, 500, error, true},
      {D - 2, true, 5 * 60, -1, "2:240/1", "Alpha early", 999, 999, ok, true},
  };
  ASSERT_EQ(store.WriteDay(DayOf(D - 2, early, 50, 50)), HistoryStatus::kOk);
  std::map<int, bool> days;
  for (const Raw& r : sessions) days[r.day] = true;
  for (const DayLogs& l : logs) days[l.day] = true;
  for (const auto& [day, unused] : days) {
    int failedCalls = 0, unended = 0;
    for (const DayLogs& l : logs) {
      if (l.day == day) failedCalls = l.failedCalls, unended = l.unended;
    }
    ASSERT_EQ(store.WriteDay(DayOf(day, sessions, failedCalls, unended)), HistoryStatus::kOk);
  }

  const struct {
    int last, count, silentDays;
  } periods[] = {{D, 7, 0}, {D, 30, 0}, {D, 7, 3}, {D, 30, 1}, {D - 1, 7, 0}, {D - 2, 1, 0}};
  for (const auto& p : periods) {
    SCOPED_TRACE("period of " + std::to_string(p.count) + " days to D" +
                 std::to_string(p.last - D) + ", window " + std::to_string(p.silentDays));
    PeriodFigures got;
    ASSERT_EQ(ReadPeriod(store, p.last, p.count, p.silentDays, &got), HistoryStatus::kOk);
    ExpectSame(got, FromSessions(sessions, logs, p.last, p.count, p.silentDays));
  }
}

}  // namespace
}  // namespace mivok
#endif
