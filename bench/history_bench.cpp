// Micro-benchmarks of the history: writing a busy hub's day of 10 000
// sessions into the database, and making both period bulletins (the
// figures read and every page written) from a year of 3.6 million
// sessions.  The databases live in the temporary directory; the year is
// written once and kept between runs (it takes a minute to make).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "history/period.h"
#include "history/period_bulletin.h"
#include "history/store.h"

namespace mivok {
namespace {

namespace fs = std::filesystem;

constexpr int kSessionsPerDay = 10000;
constexpr int kLinks = 600;
constexpr int kLastDay = 20803;  // 16 Dec 2026

// A hub's day: 600 links, each with its name, mailer and host; sessions
// through the whole day, one in 20 failed.
StoredDay HubDay(int day) {
  StoredDay d;
  d.day = day;
  d.logs.push_back({"/var/log/binkd/binkd.log", 12, 3});
  d.sessions.reserve(kSessionsPerDay);
  for (int i = 0; i < kSessionsPerDay; ++i) {
    const int link = (i * 7919 + day) % kLinks;
    StoredSession s;
    s.inbound = i % 3 != 0;
    s.startMinute = static_cast<std::int16_t>(i * 1440 / kSessionsPerDay);
    s.endMinute = static_cast<std::int16_t>(s.startMinute + 2);
    s.end = i % 20 == 0 ? StoredEnd::kError : StoredEnd::kNormal;
    s.listed = s.end == StoredEnd::kNormal;
    s.address = "2:" + std::to_string(240 + link / 100) + "/" + std::to_string(link) + "@fidonet";
    s.systemName = "System of node " + std::to_string(link);
    s.speed = "IP";
    s.sent = (static_cast<std::int64_t>(i) * 104729) % 2000000;
    s.received = (static_cast<std::int64_t>(i) * 1299709) % 500000;
    s.filesSent = i % 4;
    s.filesReceived = i % 3;
    s.mailer = "binkd/1.1a-" + std::to_string(100 + link % 20) + "/Linux";
    s.host = "node" + std::to_string(link) + ".example.net";
    d.sessions.push_back(std::move(s));
  }
  return d;
}

void BM_WriteDay(benchmark::State& state) {
  const fs::path path = fs::temp_directory_path() / "mivok-bench-day.db";
  const StoredDay day = HubDay(kLastDay);
  int written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix);
    HistoryStore store;
    if (store.Open(path.string(), 1000) != HistoryStatus::kOk) state.SkipWithError("open");
    state.ResumeTiming();
    if (store.WriteDay(day) != HistoryStatus::kOk) state.SkipWithError("write");
    ++written;
  }
  state.counters["sessions"] = kSessionsPerDay;
  benchmark::DoNotOptimize(written);
}
BENCHMARK(BM_WriteDay)->Unit(benchmark::kMillisecond);

// A day written again over itself: what a run every half hour costs.
void BM_WriteDayAgain(benchmark::State& state) {
  const fs::path path = fs::temp_directory_path() / "mivok-bench-again.db";
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix);
  HistoryStore store;
  if (store.Open(path.string(), 1000) != HistoryStatus::kOk) state.SkipWithError("open");
  const StoredDay day = HubDay(kLastDay);
  store.WriteDay(day);
  for (auto _ : state) {
    if (store.WriteDay(day) != HistoryStatus::kOk) state.SkipWithError("write");
  }
}
BENCHMARK(BM_WriteDayAgain)->Unit(benchmark::kMillisecond);

// The year: 360 days of 10 000 sessions up to kLastDay, made once.
std::string Year() {
  const fs::path path = fs::temp_directory_path() / "mivok-bench-year.db";
  HistoryStore store;
  if (store.Open(path.string(), 1000) != HistoryStatus::kOk) return "";
  const int have = [&] {
    PeriodFigures f;
    ReadPeriod(store, kLastDay - 359, 1, 0, &f);
    return f.days.empty() ? 0 : f.days[0].sessions;
  }();
  if (have != kSessionsPerDay) {
    for (int d = kLastDay - 359; d <= kLastDay; ++d) store.WriteDay(HubDay(d));
  }
  return path.string();
}

struct NullLines final : PeriodLineSink {
  void Line(std::string_view l) override { bytes += l.size(); }
  std::size_t bytes = 0;
};
struct NullHtml final : FormOutput {
  void Write(std::string_view b) override { bytes += b.size(); }
  std::size_t bytes = 0;
};

void BM_PeriodBulletins(benchmark::State& state) {
  const std::string path = Year();
  HistoryStore store;
  if (path.empty() || store.Open(path, 1000) != HistoryStatus::kOk) {
    state.SkipWithError("no year");
    return;
  }
  PeriodLayout week, month;
  ApplyPeriodDefaults(week, 7);
  ApplyPeriodDefaults(month, 30);
  month.month = true;
  std::size_t links = 0;
  for (auto _ : state) {
    for (const auto& [layout, days] : {std::pair<const PeriodLayout&, int>{week, 7}, {month, 30}}) {
      PeriodFigures f;
      if (ReadPeriod(store, kLastDay, days, 0, &f) != HistoryStatus::kOk)
        state.SkipWithError("read");
      NullLines lines;
      WritePeriodPages(layout, f, lines);
      NullHtml html;
      WritePeriodHtml(layout, f, html);
      links = f.links.size();
      benchmark::DoNotOptimize(lines.bytes + html.bytes);
    }
  }
  state.counters["links"] = static_cast<double>(links);
  state.counters["db_bytes_per_session"] =
      static_cast<double>(fs::file_size(path)) / (360.0 * kSessionsPerDay);
}
BENCHMARK(BM_PeriodBulletins)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mivok
