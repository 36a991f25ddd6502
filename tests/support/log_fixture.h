// Test fixture for the log analysis: a log scanner on the platform's screen,
// session tables ready (a sink in between keeps every session value handed
// on), a directory for hand-written logs, and a builder for
// log lines in the front-end's layout (flag in columns 1-2, the date in 3-8,
// the time in 10-17, the message from column 24).
//
// LogTest runs on the in-memory platform (logs in C:\LOGS); a system's own
// tests use LogTestOn<HostPlatform>, whose logs are real files in a
// temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "errors/messages.h"
#include "logscan/logscan.h"
#include "platform/platform_memory.h"
#include "support/temp_dir.h"
#include "tables/tables.h"
#include "text/text_file.h"

namespace mivok::test {

// One log line with its CR LF.  A SEND/RECV message starts with a blank so
// that its marker stands at column 25.
inline std::string L(const std::string& time, const std::string& msg,
                     const std::string& date = "16 Dec", const std::string& flag = "+ ") {
  return flag + date + " " + time + " FD   " + msg + "\r\n";
}

// A session record's six fields as texts.
struct Row {
  std::string startTime, systemName, address, speed, sent, received;
  bool operator==(const Row&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{" << r.startTime << "|" << r.systemName << "|" << r.address << "|" << r.speed
            << "|" << r.sent << "|" << r.received << "}";
}

using Rows = std::vector<Row>;

inline Rows RowsOf(const SessionTable& t) {
  std::vector<Row> rows;
  for (int k = 1; k <= TableCount(t); ++k) {
    const SessionRecord& r = RecordAt(t, k);
    rows.push_back({std::string(r.startTime.view()), std::string(r.systemName.view()),
                    std::string(r.address.view()), std::string(r.speed.view()),
                    std::string(r.sent.view()), std::string(r.received.view())});
  }
  return rows;
}

// Keeps every session handed on, then passes it on to the run's sink.
struct KeepingSink : SessionSink {
  explicit KeepingSink(SessionSink& next) : next(next) {}
  void Take(const Session& s) override {
    taken.push_back(s);
    next.Take(s);
  }
  SessionSink& next;
  std::vector<Session> taken;
};

// mivok's log paths are cut to 79 characters, mivok2's to 255.
constexpr std::size_t kMivokPathMax = 79;
constexpr std::size_t kMivok2PathMax = 255;

template <class P>
class LogTestOn : public ::testing::Test {
 protected:
  static constexpr int kProgressRow = 7;
  static constexpr bool kInMemory = std::is_same_v<P, MemoryPlatform>;

  void SetUp() override {
    ReserveSessionTables(tables, sys);
    ClearSessionTables(tables);
    ResetSessionTables(tables);
    rules.todayStamp = "16 Dec";
    rules.passwordFlag = true;
    rules.mainSessionFlag = true;
    rules.someBytesFlag = false;
    NewScanner();
    if constexpr (kInMemory) {
      dir = "C:\\LOGS";
      sys.AddDirectory(dir);
    } else {
      temp.emplace("mivok-logscan");
      dir = temp->path();
    }
  }
  void TearDown() override { ReleaseSessionTables(tables, sys); }

  // A scanner with the rules as they are now, its session states fresh.
  void NewScanner() {
    scanner.reset();
    tableSink = std::make_unique<TableSink>(tables, rules);
    sink = std::make_unique<KeepingSink>(*tableSink);
    scanner = std::make_unique<LogScanner>(sys.console(), stop, *sink, rules, kProgressRow);
  }

  // Opens the log as the driver does.
  bool Open(const std::string& path, std::size_t pathMax = kMivokPathMax) {
    return OpenLogShared(sys, *file, path, pathMax);
  }
  void Parse() { scanner->ParseLogFile(*file); }

  // The path of a name in the log directory.
  std::string In(const std::string& name) const { return dir + (kInMemory ? "\\" : "/") + name; }
  // Writes a log file of that path.
  void WriteLog(const std::string& path, const std::string& content) {
    if constexpr (kInMemory) {
      sys.AddFile(path, content);
    } else {
      WriteFile(path, content);
    }
  }
  // Writes the next log file and gives its path.
  std::string NewLog(const std::string& content) {
    std::string p = In("line" + std::to_string(++logs) + ".log");
    WriteLog(p, content);
    return p;
  }

  // Writes the log, opens it as the driver does and parses it.
  void ParseLog(const std::string& content) {
    std::string p = NewLog(content);
    ASSERT_TRUE(Open(p));
    Parse();
    EXPECT_FALSE(TextIsOpen(*file));
  }

  // Back to the state of a run's start, for table-driven cases: empty
  // tables and a new scanner with the rules as they are now.
  void FreshRun() {
    ClearSessionTables(tables);
    ResetSessionTables(tables);
    NewScanner();
  }

  Rows Inbound() const { return RowsOf(tables.inbound); }
  const std::vector<Session>& Taken() const { return sink->taken; }
  Rows Outbound() const { return RowsOf(tables.outbound); }

  P sys;
  ErrorStop stop{&sys};
  SessionTables tables;
  ScanRules rules;
  std::unique_ptr<TextFile> file = std::make_unique<TextFile>();
  std::unique_ptr<TableSink> tableSink;
  std::unique_ptr<KeepingSink> sink;  // every session handed on, in order
  std::unique_ptr<LogScanner> scanner;
  std::optional<TempDir> temp;
  std::string dir;
  int logs = 0;
};

using LogTest = LogTestOn<MemoryPlatform>;

// One whole inbound session, line by line, for the log-opening tests.
inline const std::string kStart = L("08:15:30", "Incoming call at 14400 bps");
inline const std::string kName = L("08:15:31", "Name: Nordlicht BBS");
inline const std::string kSend = L("08:15:40", " SEND C:\\OUT\\A.PKT (2048 bytes)");
inline const std::string kEnd = L("08:16:05", "End of mail session");
inline const std::string kSummary = L("08:16:06", "Incoming session for 2:240/5853");

}  // namespace mivok::test
