// Test fixture for the log analysis: a log scanner on the test platform's
// screen, session tables ready, a temporary directory for hand-written logs,
// and a builder for log lines in the front-end's layout (flag in columns 1-2,
// the date in 3-8, the time in 10-17, the message from column 24).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "errors/messages.h"
#include "logscan/logscan.h"
#include "platform/test_platform.h"
#include "tables/tables.h"
#include "text/text_file.h"

namespace mivok {
namespace testing_logs {

// One log line with its CR LF.  A SEND/RECV message starts with a blank so
// that its marker stands at column 25.
inline std::string L(const std::string& time, const std::string& msg,
                     const std::string& date = "16 Dec", const std::string& flag = "+ ") {
  return flag + date + " " + time + " FD   " + msg + "\r\n";
}

struct Row {
  std::string startTime, systemName, address, speed, sent, received;
  bool operator==(const Row&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{" << r.startTime << "|" << r.systemName << "|" << r.address << "|" << r.speed
            << "|" << r.sent << "|" << r.received << "}";
}

inline std::vector<Row> Rows(const SessionTable& t) {
  std::vector<Row> rows;
  for (int k = 1; k <= TableCount(t); ++k) {
    const SessionRecord& r = RecordAt(t, k);
    rows.push_back({std::string(r.startTime.view()), std::string(r.systemName.view()),
                    std::string(r.address.view()), std::string(r.speed.view()),
                    std::string(r.sent.view()), std::string(r.received.view())});
  }
  return rows;
}

inline std::filesystem::path MakeTempDir() {
  // A fresh directory of this process's own: ctest runs several test
  // processes at once, and create_directory refuses a name that exists.
  static std::atomic<int> serial{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (;;) {
    auto dir = std::filesystem::temp_directory_path() /
               ("mivok-logscan-" + std::to_string(stamp) + "-" +
                std::to_string(std::random_device{}()) + "-" + std::to_string(serial++));
    if (std::filesystem::create_directory(dir)) return dir;
  }
}

inline void WriteFile(const std::filesystem::path& p, const std::string& content) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

// The test platform with switchable read and close failures and, when asked,
// DOS attribute bits kept in a table (as a system that has them would), with
// the open and the attribute calls recorded in order.
class LogTestPlatform : public TestPlatform {
 public:
  int OpenRead(std::string_view path, FileHandle* h) override {
    if (fakeAttributes) calls.push_back("open");
    return TestPlatform::OpenRead(path, h);
  }
  int GetAttributes(std::string_view path, std::uint16_t* a) override {
    if (!fakeAttributes) return TestPlatform::GetAttributes(path, a);
    calls.push_back("get");
    auto it = attributes.find(std::string(path));
    if (it == attributes.end()) return 2;
    *a = it->second;
    return 0;
  }
  int SetAttributes(std::string_view path, std::uint16_t a) override {
    if (!fakeAttributes) return TestPlatform::SetAttributes(path, a);
    calls.push_back("set " + std::to_string(a));
    auto it = attributes.find(std::string(path));
    if (it == attributes.end()) return 2;
    it->second = a;
    return 0;
  }
  int Read(FileHandle h, char* buf, std::size_t n, std::size_t* got) override {
    if (readError != 0) return readError;
    return TestPlatform::Read(h, buf, n, got);
  }
  int Close(FileHandle h) override {
    int err = TestPlatform::Close(h);
    return closeError != 0 ? closeError : err;
  }
  int readError = 0;
  int closeError = 0;
  bool fakeAttributes = false;
  std::map<std::string, std::uint16_t> attributes;
  std::vector<std::string> calls;
};

// mivok's log paths are cut to 79 characters, mivok2's to 255.
constexpr std::size_t kMivokPathMax = 79;
constexpr std::size_t kMivok2PathMax = 255;

class LogTest : public ::testing::Test {
 protected:
  static constexpr int kProgressRow = 7;

  void SetUp() override {
    ReserveSessionTables(tables, sys);
    ClearSessionTables(tables);
    ResetSessionTables(tables);
    rules.todayStamp = "16 Dec";
    rules.passwordFlag = true;
    rules.mainSessionFlag = true;
    rules.someBytesFlag = false;
    NewScanner();
    dir = MakeTempDir();
  }
  void TearDown() override {
    ReleaseSessionTables(tables, sys);
    std::filesystem::remove_all(dir);
  }

  // A scanner with the rules as they are now, its session states fresh.
  void NewScanner() {
    scanner = std::make_unique<LogScanner>(sys.console(), stop, tables, rules, kProgressRow);
  }

  // Opens the log as the driver does.
  bool Open(const std::string& path, std::size_t pathMax = kMivokPathMax) {
    return OpenLogShared(sys, *file, path, pathMax);
  }
  void Parse() { scanner->ParseLogFile(*file); }

  // Writes the next log file and gives its path.
  std::string NewLog(const std::string& content) {
    auto p = dir / ("line" + std::to_string(++logs) + ".log");
    WriteFile(p, content);
    return p.string();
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

  std::vector<Row> Inbound() const { return Rows(tables.inbound); }
  std::vector<Row> Outbound() const { return Rows(tables.outbound); }

  LogTestPlatform sys;
  ErrorStop stop{&sys};
  SessionTables tables;
  ScanRules rules;
  std::unique_ptr<TextFile> file = std::make_unique<TextFile>();
  std::unique_ptr<LogScanner> scanner;
  std::filesystem::path dir;
  int logs = 0;
};

// One whole inbound session, line by line, for the log-opening tests.
inline const std::string kStart = L("08:15:30", "Incoming call at 14400 bps");
inline const std::string kName = L("08:15:31", "Name: Nordlicht BBS");
inline const std::string kSend = L("08:15:40", " SEND C:\\OUT\\A.PKT (2048 bytes)");
inline const std::string kEnd = L("08:16:05", "End of mail session");
inline const std::string kSummary = L("08:16:06", "Incoming session for 2:240/5853");

}  // namespace testing_logs
}  // namespace mivok
