// The log opening and the parser on real Windows files: a log the front-end
// holds open (and goes on writing) is read when its sharing lets others read
// and skipped without a word when it does not; a read-only, hidden, system
// log is read and keeps its attribute bits.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host.h"
#include "support/log_fixture.h"
#include "text/text_file.h"

namespace mivok {
namespace {

namespace fs = std::filesystem;
using test::L;
using test::Row;
// The log opening on the real system, logs in a temporary directory.
using HostLogTest = test::LogTestOn<HostPlatform>;
using Rows = std::vector<Row>;

using test::kEnd;
using test::kName;
using test::kSend;
using test::kStart;
using test::kSummary;
const Rows kNordlicht = {{"08:15", "Nordlicht BBS", "", "14k4", "2.0 Kb", "---"}};

// The front-end's own handle on a log: created with the given sharing,
// writing at the end, closed when the holder goes.
class FrontEnd {
 public:
  FrontEnd(const fs::path& p, DWORD share) {
    h_ = ::CreateFileW(p.wstring().c_str(), GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~FrontEnd() {
    if (ok()) ::CloseHandle(h_);
  }
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  bool Write(const std::string& bytes) {
    DWORD w = 0;
    return ::SetFilePointer(h_, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
           ::WriteFile(h_, bytes.data(), static_cast<DWORD>(bytes.size()), &w, nullptr) &&
           w == bytes.size();
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

std::string Screen(HostPlatform& sys) {
  std::string s;
  for (int r = 1; r <= 25; ++r) s += ConRowText(sys.console(), r) + "\n";
  return s;
}

TEST_F(HostLogTest, LogHeldByTheFrontEndIsReadOrSkippedByItsSharing) {
  struct Case {
    const char* what;
    DWORD share;
    bool opened;
    Rows rows;
  };
  const Case cases[] = {
      {"others may read and write", FILE_SHARE_READ | FILE_SHARE_WRITE, true, kNordlicht},
      {"others may only read", FILE_SHARE_READ, true, kNordlicht},
      {"others may do nothing", 0, false, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshRun();
    const fs::path p = In("held" + std::to_string(++n) + ".log");
    FrontEnd frontEnd(p, c.share);
    ASSERT_TRUE(frontEnd.ok());
    ASSERT_TRUE(frontEnd.Write(kStart + kName + kSend));
    const std::string screenBefore = Screen(sys);

    EXPECT_EQ(Open(p.string()), c.opened);
    if (TextIsOpen(*file)) {
      // The rest of the session reaches the file after the open.
      ASSERT_TRUE(frontEnd.Write(kEnd + kSummary));
      Parse();
      EXPECT_FALSE(TextIsOpen(*file));
    } else {
      // Skipped without a word on the screen.
      EXPECT_EQ(Screen(sys), screenBefore);
    }
    EXPECT_EQ(Inbound(), c.rows);
    // The front-end was not hindered and goes on writing.
    EXPECT_TRUE(frontEnd.Write(kStart));
  }
  // The run goes on with the next log.
  FreshRun();
  ParseLog(kStart + kName + kSend + kEnd + kSummary);
  EXPECT_EQ(Inbound(), kNordlicht);
}

TEST_F(HostLogTest, ReadOnlyHiddenSystemLogIsReadAndKeepsItsAttributes) {
  const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  struct Case {
    const char* what;
    bool heldExclusively;  // by the front-end, so the open fails
    bool opened;
    Rows rows;
  };
  const Case cases[] = {
      {"opened and read", false, true, kNordlicht},
      {"open refused", true, false, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshRun();
    const fs::path p = In("marked" + std::to_string(++n) + ".log");
    WriteLog(p.string(), kStart + kName + kSend + kEnd + kSummary);
    ASSERT_TRUE(::SetFileAttributesW(p.wstring().c_str(), kept));
    const DWORD before = ::GetFileAttributesW(p.wstring().c_str());
    ASSERT_EQ(before & kept, kept);
    {
      // Opening for reading only does not refuse a read-only file.
      HANDLE holder = INVALID_HANDLE_VALUE;
      if (c.heldExclusively) {
        holder = ::CreateFileW(p.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
      }
      EXPECT_EQ(Open(p.string()), c.opened);
      if (TextIsOpen(*file)) Parse();
      EXPECT_EQ(::GetFileAttributesW(p.wstring().c_str()), before);
      if (holder != INVALID_HANDLE_VALUE) ::CloseHandle(holder);
    }
    EXPECT_EQ(Inbound(), c.rows);
    EXPECT_EQ(::GetFileAttributesW(p.wstring().c_str()), before);
    // The fixture removes the directory: the bits must come off again.
    ::SetFileAttributesW(p.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

}  // namespace
}  // namespace mivok
