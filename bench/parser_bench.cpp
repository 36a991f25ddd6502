// Micro-benchmarks of the log reading path: the line reader alone, the parser
// over lines of other days (the bulk of every real log) and over whole
// sessions of today.  Files live in the temporary directory; the screen is
// the test platform's in-memory one.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "errors/messages.h"
#include "logscan/logscan.h"
#include "platform/host.h"
#include "tables/tables.h"
#include "text/text_file.h"

namespace mivok {
namespace {

namespace fs = std::filesystem;

std::string LogLine(const char* date, const char* time, const std::string& msg) {
  return std::string("+ ") + date + " " + time + " MAIL " + msg + "\r\n";
}

// About `bytes` of the front-end's chatter and sessions of an earlier day.
std::string OtherDays(std::size_t bytes, std::size_t* lines) {
  static const char* const kMessages[] = {"Incoming call at 14400 bps",
                                          "Name: Nordlicht Mailbox",
                                          "Address: 2:240/5301",
                                          " SEND 00FE0001.PKT (12345 bytes)",
                                          "End of mail session",
                                          "Incoming session for Nordlicht Mailbox",
                                          "RING",
                                          "Begin, front-end waiting for calls"};
  std::string s;
  *lines = 0;
  for (unsigned i = 0; s.size() < bytes; ++i) {
    s += LogLine("15 Dec", "10:11:12", kMessages[i % 8]);
    ++*lines;
  }
  return s;
}

std::string Sessions(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    s += LogLine("16 Dec", "08:15:30", "Incoming call at 14400 bps");
    s += LogLine("16 Dec", "08:15:31", "Name: Nordlicht Mailbox");
    s += LogLine("16 Dec", "08:15:31", "Address: 2:240/5301@fidonet");
    s += LogLine("16 Dec", "08:15:40", " SEND 00FE0001.PKT (12345 bytes)");
    s += LogLine("16 Dec", "08:15:50", " RECV 0000FFFE.MO1 (2048 bytes)");
    s += LogLine("16 Dec", "08:16:05", "End of mail session");
    s += LogLine("16 Dec", "08:16:06", "Incoming session for Nordlicht Mailbox");
  }
  return s;
}

fs::path WriteTemp(const std::string& name, const std::string& content) {
  fs::path p = fs::temp_directory_path() / name;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
  return p;
}

// A scanner ready to parse, as the driver makes it after loading the settings.
struct BenchRun {
  HostPlatform sys;  // real files: the reading is what is measured
  ErrorStop stop{&sys};
  SessionTables tables;
  std::unique_ptr<TextFile> file = std::make_unique<TextFile>();
  BenchRun() {
    ReserveSessionTables(tables, sys);
    ClearSessionTables(tables);
    ResetSessionTables(tables);
  }
  ~BenchRun() { ReleaseSessionTables(tables, sys); }
  void Parse(const fs::path& p) {
    ResetSessionTables(tables);
    ScanRules rules;
    rules.todayStamp = "16 Dec";
    TableSink sink(tables, rules);
    LogScanner scanner(sys.console(), stop, sink, rules, 5);
    if (!OpenLogShared(sys, *file, p.string(), 79)) std::abort();
    scanner.ParseLogFile(*file);
  }
};

// The block scan of the benchmark's argument: 0 the one chosen at start, the
// widest the processor runs, then each narrower one, the portable one last.
const TextScanner* ScannerOf(benchmark::State& state) {
  const TextScanner* s = TextScanners()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(TextScannerName(*s));
  return s;
}

void ForEachScanner(benchmark::internal::Benchmark* b) {
  b->ArgName("scan")->DenseRange(0, static_cast<int>(TextScanners().size()) - 1);
}

void BM_TextReadLine(benchmark::State& state) {
  std::size_t lines = 0;
  std::string content = OtherDays(8 << 20, &lines);
  fs::path p = WriteTemp("mivok_bench_reader.log", content);
  HostPlatform sys;  // real files: the reading is what is measured
  auto f = std::make_unique<TextFile>();
  f->scanner = ScannerOf(state);
  for (auto _ : state) {
    if (TextOpen(*f, sys, p.string()) != 0) std::abort();
    std::size_t n = 0;
    for (;;) {
      std::string_view line;
      bool got = false;
      if (TextReadLine(*f, &line, &got) != 0) std::abort();
      if (!got) break;
      benchmark::DoNotOptimize(line.data());
      ++n;
    }
    TextClose(*f);
    if (n != lines) std::abort();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * content.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines));
  fs::remove(p);
}
BENCHMARK(BM_TextReadLine)->Apply(ForEachScanner)->Unit(benchmark::kMillisecond);

// Lines of other days: read, counted for the progress mark, skipped.
void BM_ParseOtherDays(benchmark::State& state) {
  std::size_t lines = 0;
  std::string content = OtherDays(8 << 20, &lines);
  fs::path p = WriteTemp("mivok_bench_other_days.log", content);
  BenchRun b;
  b.file->scanner = ScannerOf(state);
  for (auto _ : state) b.Parse(p);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * content.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines));
  fs::remove(p);
}
BENCHMARK(BM_ParseOtherDays)->Apply(ForEachScanner)->Unit(benchmark::kMillisecond);

// Whole inbound sessions of today, each appended to the table.
void BM_ParseSessions(benchmark::State& state) {
  const int count = 500;  // within the 600 a table holds
  fs::path p = WriteTemp("mivok_bench_sessions.log", Sessions(count));
  BenchRun b;
  for (auto _ : state) {
    b.Parse(p);
    if (TableCount(b.tables.inbound) != count) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * count);
  fs::remove(p);
}
BENCHMARK(BM_ParseSessions)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mivok
