// binkd's reader on any input: the bytes, split at lines "=====" into up to
// three logs read one after the other (as a rotated log is), on the
// in-memory platform, once with the kind stated and once found from the
// lines.  Besides "no crash": memory stays within the reader's bound (the
// fuzzer's RSS limit), every session handed on began on a line of the day
// that the input holds with one of binkd's start texts, and the tables list
// no session that was not handed on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "errors/messages.h"
#include "logscan/binkd_reader.h"
#include "logscan/logscan.h"
#include "platform/platform_memory.h"
#include "tables/tables.h"
#include "text/text_file.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Checks each session against the input, then lists it as the run would.
struct CheckingSink : mivok::SessionSink {
  std::string_view input;
  mivok::SessionSink* next = nullptr;
  int taken = 0;
  void Take(const mivok::Session& s) override {
    ++taken;
    Check(s.day.day == 5 && s.day.month == 3);
    Check(s.speed.view() == "IP");
    Check(s.sent >= 0 && s.received >= 0);
    // "05 Mar HH:MM:SS [": a line of the day at the session's start time.
    const std::string start = "05 Mar " + std::string(s.startTime.view()) + " [";
    bool found = false;
    for (std::size_t p = input.find(start); p != std::string_view::npos;
         p = input.find(start, p + 1)) {
      const std::size_t eol = input.find_first_of("\r\n", p);
      const std::string_view line = input.substr(p, eol == std::string_view::npos ? eol : eol - p);
      if (line.find("session with ") != std::string_view::npos) found = true;
    }
    Check(found);
    next->Take(s);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> logs(1);
  for (std::size_t p = 0; p < input.size();) {
    std::size_t eol = input.find('\n', p);
    std::string_view line = input.substr(p, eol == std::string_view::npos ? eol : eol + 1 - p);
    if (line.substr(0, 5) == "=====" && logs.size() < 3) {
      logs.emplace_back();
    } else {
      logs.back() += line;
    }
    p += line.size();
  }

  mivok::LogKind binkd = 0;
  Check(mivok::LogKindNamed("BINKD", &binkd));
  for (mivok::LogKind kind : {binkd, mivok::kKindFromLines}) {
    mivok::MemoryPlatform sys;
    sys.AddDirectory("C:\\LOGS");
    mivok::ErrorStop stop{&sys};
    mivok::SessionTables tables;
    mivok::ReserveSessionTables(tables, sys);
    mivok::ClearSessionTables(tables);
    mivok::ResetSessionTables(tables);
    mivok::ScanRules rules;
    rules.todayStamp = "05 Mar";
    rules.nextDayStamp = "06 Mar";
    rules.day = mivok::Date{2026, 3, 5};
    rules.someBytesFlag = true;
    mivok::TableSink tableSink(tables, rules);
    CheckingSink sink;
    sink.input = input;
    sink.next = &tableSink;
    auto file = std::make_unique<mivok::TextFile>();
    {
      mivok::LogScanner scanner(sys.console(), stop, sink, rules, 5);
      for (std::size_t i = 0; i < logs.size(); ++i) {
        const std::string path = "C:\\LOGS\\BINKD" + std::to_string(i) + ".LOG";
        sys.AddFile(path, logs[i]);
        Check(mivok::OpenLogShared(sys, *file, path, 255));
        scanner.ParseLogFile(*file, kind);
        Check(!mivok::TextIsOpen(*file));
      }
      scanner.Finish();
    }
    Check(mivok::TableCount(tables.inbound) + mivok::TableCount(tables.outbound) <= sink.taken);
    mivok::ReleaseSessionTables(tables, sys);
  }
  return 0;
}
