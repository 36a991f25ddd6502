// The Win32 platform against real files: sharing with a front-end that holds
// the log open, attribute bits that must survive the log-opening dance,
// directory searches with the DOS attribute masks, code page 437 names and
// the DOS error numbers.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/host.h"
#include "platform/replace_set.h"
#include "platform/text_win32.h"

namespace mivok {
namespace {

std::wstring Wide(const std::string& s) {
  wchar_t buf[1024];
  EXPECT_TRUE(Cp437ToWide(s, buf, 1024));
  return buf;
}

class Win32PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmp = std::filesystem::temp_directory_path().string();
    while (!tmp.empty() && tmp.back() == '\\') tmp.pop_back();
    dir_ = tmp + "\\mivok-win32-" + std::to_string(::GetCurrentProcessId()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(::CreateDirectoryW(Wide(dir_).c_str(), nullptr));
  }
  void TearDown() override {
    for (HANDLE h : held_) ::CloseHandle(h);
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(Wide(dir_), ec)) {
      ::SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(Wide(dir_), ec);
  }

  std::string Path(const std::string& name) const { return dir_ + "\\" + name; }

  void MakeFile(const std::string& name, const std::string& bytes, DWORD attributes = 0) {
    HANDLE h = ::CreateFileW(Wide(Path(name)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD w = 0;
    ASSERT_TRUE(::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &w, nullptr));
    ::CloseHandle(h);
    if (attributes) {
      ASSERT_TRUE(::SetFileAttributesW(Wide(Path(name)).c_str(), attributes));
    }
  }

  // Opens the file as another program would and keeps it open for the test.
  HANDLE Hold(const std::string& name, DWORD access, DWORD share) {
    HANDLE h = ::CreateFileW(Wide(Path(name)).c_str(), access, share, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) held_.push_back(h);
    return h;
  }

  std::string ReadAll(FileHandle h) {
    std::string s;
    char buf[64];
    std::size_t got = 0;
    while (sys_.Read(h, buf, sizeof buf, &got) == 0 && got > 0) s.append(buf, got);
    return s;
  }

  HostPlatform sys_;
  std::string dir_;
  std::vector<HANDLE> held_;
};

TEST_F(Win32PlatformTest, LogHeldByTheFrontEndOpensUnlessItsSharingDeniesReading) {
  struct Case {
    const char* what;
    DWORD access;
    DWORD share;
    int expected;
  };
  const Case cases[] = {
      {"writing, others may read and write", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0},
      {"writing, others may only read", GENERIC_WRITE, FILE_SHARE_READ, 0},
      {"appending, sharing everything", FILE_APPEND_DATA,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0},
      {"writing, sharing nothing", GENERIC_WRITE, 0, kErrAccessDenied},
      {"reading, others may only write", GENERIC_READ, FILE_SHARE_WRITE, kErrAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeFile("line1.log", "+ 16 Dec 10:00:00 first line\r\n");
    HANDLE holder = Hold("line1.log", c.access, c.share);
    FileHandle h = kNoFile;
    int err = sys_.OpenRead(Path("line1.log"), &h);
    EXPECT_EQ(err, c.expected);
    if (err == 0) {
      // The front-end goes on writing; the log is read from its first line.
      DWORD w = 0;
      if (c.access != GENERIC_READ) {
        ::SetFilePointer(holder, 0, nullptr, FILE_END);
        ::WriteFile(holder, "more\r\n", 6, &w, nullptr);
      }
      EXPECT_EQ(ReadAll(h).rfind("+ 16 Dec 10:00:00 first line\r\n", 0), 0u);
      EXPECT_EQ(sys_.Close(h), 0);
    }
    ::CloseHandle(holder);
    held_.clear();
  }
}

TEST_F(Win32PlatformTest, AttributeDanceKeepsReadOnlyHiddenAndSystemBits) {
  const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  MakeFile("line2.log", "x\r\n", kept);
  const DWORD before = ::GetFileAttributesW(Wide(Path("line2.log")).c_str());
  std::uint16_t saved = 0;
  ASSERT_EQ(sys_.GetAttributes(Path("line2.log"), &saved), 0);
  // (The archive bit may come and go with the system's bookkeeping.)
  EXPECT_EQ(saved & ~kAttrArchive, kAttrReadOnly | kAttrHidden | kAttrSystem);

  ASSERT_EQ(sys_.SetAttributes(Path("line2.log"), kAttrArchive), 0);
  EXPECT_EQ(::GetFileAttributesW(Wide(Path("line2.log")).c_str()) & kept, 0u);
  // Read access needs no write permission: the read-only log opens as well.
  FileHandle h = kNoFile;
  ASSERT_EQ(sys_.OpenRead(Path("line2.log"), &h), 0);
  EXPECT_EQ(sys_.Close(h), 0);

  ASSERT_EQ(sys_.SetAttributes(Path("line2.log"), saved), 0);
  EXPECT_EQ(::GetFileAttributesW(Wide(Path("line2.log")).c_str()), before);

  // A missing log: reading the bits fails, and so does setting them back.
  EXPECT_EQ(sys_.GetAttributes(Path("missing.log"), &saved), kErrFileNotFound);
  EXPECT_EQ(sys_.SetAttributes(Path("missing.log"), 0), kErrFileNotFound);
}

TEST_F(Win32PlatformTest, FindFirstHonoursTheDosAttributeMasks) {
  MakeFile("normal.cfg", "n");
  MakeFile("hidden.cfg", "h", FILE_ATTRIBUTE_HIDDEN);
  MakeFile("system.cfg", "s", FILE_ATTRIBUTE_SYSTEM);
  MakeFile("readonly.cfg", "r", FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(::CreateDirectoryW(Wide(Path("logs")).c_str(), nullptr));

  struct Case {
    std::string name;
    std::uint8_t mask;
    bool found;
    std::uint8_t attributes;  // when found; the archive bit is not looked at
  };
  const Case cases[] = {
      // 39: any file, hidden and system ones included, no directory.
      {"normal.cfg", 39, true, 0},
      {"hidden.cfg", 39, true, kAttrHidden},
      {"system.cfg", 39, true, kAttrSystem},
      {"readonly.cfg", 39, true, kAttrReadOnly},
      {"logs", 39, false, 0},
      // 63 and 55: every kind of entry, directories included.
      {"logs", 63, true, kAttrDirectory},
      {"logs", 55, true, kAttrDirectory},
      {"logs\\", 63, true, kAttrDirectory},
      {"hidden.cfg", 55, true, kAttrHidden},
      // A plain search finds neither hidden nor system entries.
      {"normal.cfg", 0, true, 0},
      {"readonly.cfg", 0, true, kAttrReadOnly},
      {"hidden.cfg", 0, false, 0},
      {"system.cfg", 0, false, 0},
      {"nothing.cfg", 63, false, 0},
      {"nodir\\logs", 63, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " mask " + std::to_string(c.mask));
    std::uint8_t a = 0xFF;
    EXPECT_EQ(sys_.FindFirst(Path(c.name), c.mask, &a), c.found);
    if (c.found) {
      EXPECT_EQ(a & ~kAttrArchive, c.attributes);
    }
  }
  // With a wildcard the search goes past entries the mask does not admit.
  std::uint8_t a = 0;
  EXPECT_TRUE(sys_.FindFirst(Path("*.cfg"), kAttrReadOnly, &a));
  EXPECT_EQ(a & (kAttrHidden | kAttrSystem), 0);
}

TEST_F(Win32PlatformTest, FilesAreCreatedReplacedAndRefused) {
  FileHandle h = kNoFile;
  ASSERT_EQ(sys_.Create(Path("in.bbs"), &h), 0);
  ASSERT_EQ(sys_.Write(h, "first version, long\r\n", 21), 0);
  ASSERT_EQ(sys_.Close(h), 0);
  ASSERT_EQ(sys_.Create(Path("in.bbs"), &h), 0);
  ASSERT_EQ(sys_.Write(h, "\x0C\x16\x01\x10\x97 mivok\r\n", 13), 0);
  ASSERT_EQ(sys_.Close(h), 0);
  ASSERT_EQ(sys_.OpenRead(Path("in.bbs"), &h), 0);
  EXPECT_EQ(ReadAll(h), std::string("\x0C\x16\x01\x10\x97 mivok\r\n"));
  EXPECT_EQ(sys_.Close(h), 0);

  // A read-only bulletin is refused, where the system enforces the bit (wine
  // maps it to the Unix write permission, which the superuser passes).
  MakeFile("locked.bbs", "x", FILE_ATTRIBUTE_READONLY);
  HANDLE probe = ::CreateFileW(Wide(Path("locked.bbs")).c_str(), GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    EXPECT_EQ(sys_.Create(Path("locked.bbs"), &h), kErrAccessDenied);
  } else {
    ::CloseHandle(probe);
  }
  EXPECT_EQ(sys_.Create(Path("nodir\\in.bbs"), &h), kErrPathNotFound);
  EXPECT_EQ(sys_.OpenRead(Path("missing.log"), &h), kErrFileNotFound);
  EXPECT_EQ(sys_.OpenRead(Path("nodir\\missing.log"), &h), kErrPathNotFound);
  // A directory is no file to read.
  EXPECT_EQ(sys_.OpenRead(dir_, &h), kErrAccessDenied);
}

TEST_F(Win32PlatformTest, NamesAndEnvironmentAreCodePage437) {
  // "Grüße" in code page 437 is the file "Grüße" on the disk.
  const std::string name =
      "Gr\x81\xE1"
      "e.log";
  FileHandle h = kNoFile;
  ASSERT_EQ(sys_.Create(Path(name), &h), 0);
  ASSERT_EQ(sys_.Close(h), 0);
  std::wstring onDisk = std::wstring(Wide(dir_)) + L"\\Gr\u00FC\u00DFe.log";
  EXPECT_NE(::GetFileAttributesW(onDisk.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(sys_.FindFirst(Path(name), 39, nullptr));

  ASSERT_TRUE(::SetEnvironmentVariableW(L"MIVOK_TEST_VAR", L"C:\\Gr\u00FC\u00DFe\\"));
  EXPECT_EQ(sys_.GetEnv("MIVOK_TEST_VAR").view(),
            "C:\\Gr\x81\xE1"
            "e\\");
  ASSERT_TRUE(::SetEnvironmentVariableW(L"MIVOK_TEST_VAR", std::wstring(300, L'x').c_str()));
  EXPECT_EQ(sys_.GetEnv("MIVOK_TEST_VAR").view(), std::string(255, 'x'));
  ASSERT_TRUE(::SetEnvironmentVariableW(L"MIVOK_TEST_VAR", nullptr));
  EXPECT_TRUE(sys_.GetEnv("MIVOK_TEST_VAR").empty());

  wchar_t saved[MAX_PATH];
  ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH, saved), 0u);
  ASSERT_TRUE(::SetCurrentDirectoryW(Wide(dir_).c_str()));
  Str cwd = sys_.CurrentDirectory();
  ::SetCurrentDirectoryW(saved);
  EXPECT_EQ(cwd.view(), dir_);
}

TEST(Win32ErrorTest, SystemErrorsBecomeTheProgramsDosNumbers) {
  struct Case {
    DWORD err;
    bool writing;
    int dos;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, false, kErrFileNotFound},
      {ERROR_PATH_NOT_FOUND, false, kErrPathNotFound},
      {ERROR_TOO_MANY_OPEN_FILES, false, kErrTooManyOpenFiles},
      {ERROR_ACCESS_DENIED, true, kErrAccessDenied},
      {ERROR_SHARING_VIOLATION, false, kErrAccessDenied},
      {ERROR_LOCK_VIOLATION, true, kErrAccessDenied},
      {ERROR_DISK_FULL, true, kErrDiskWrite},
      {ERROR_HANDLE_DISK_FULL, true, kErrDiskWrite},
      {ERROR_WRITE_PROTECT, true, kErrWriteProtected},
      {ERROR_NOT_READY, false, 152},
      {ERROR_WRITE_FAULT, true, 160},
      {ERROR_READ_FAULT, false, 161},
      {ERROR_GEN_FAILURE, false, 162},
      {ERROR_INVALID_NAME, false, kErrPathNotFound},
      {ERROR_IO_DEVICE, false, kErrDiskRead},
      {ERROR_IO_DEVICE, true, kErrDiskWrite},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorFromWin32(c.err, c.writing), c.dos) << "error " << c.err;
  }
}

TEST_F(Win32PlatformTest, RenameReplacesTheOldFileAndRemoveDeletes) {
  MakeFile("in.avt", "yesterday");
  MakeFile("in.tmp", "today");
  ASSERT_EQ(sys_.Rename(Path("in.tmp"), Path("in.avt")), 0);
  FileHandle h = kNoFile;
  ASSERT_EQ(sys_.OpenRead(Path("in.avt"), &h), 0);
  EXPECT_EQ(ReadAll(h), "today");
  EXPECT_EQ(sys_.Close(h), 0);
  EXPECT_EQ(sys_.OpenRead(Path("in.tmp"), &h), kErrFileNotFound);
  EXPECT_EQ(sys_.Rename(Path("none.tmp"), Path("in.avt")), kErrFileNotFound);
  ASSERT_EQ(sys_.Remove(Path("in.avt")), 0);
  EXPECT_EQ(sys_.Remove(Path("in.avt")), kErrFileNotFound);
}

// A bulletin is replaced whole, with no new file left beside it; one that
// the BBS holds open (sharing reading and writing, not deletion) cannot be
// replaced and is written into instead, which the caller is told.
TEST_F(Win32PlatformTest, BulletinsAreReplacedWholeOrWrittenIntoWhenHeld) {
  auto contents = [&] {
    FileHandle h = kNoFile;
    EXPECT_EQ(sys_.OpenRead(Path("in.avt"), &h), 0);
    std::string s = ReadAll(h);
    sys_.Close(h);
    return s;
  };
  auto replace = [&](const std::string& bytes, bool* inPlace) {
    FileHandle h = kNoFile;
    ASSERT_EQ(sys_.CreateReplacement(Path("in.avt"), &h), 0);
    ASSERT_EQ(sys_.Write(h, bytes.data(), bytes.size()), 0);
    ASSERT_EQ(CommitReplacement(sys_, h, inPlace), 0);
  };
  MakeFile("in.avt", "yesterday");
  bool inPlace = true;
  replace("today", &inPlace);
  EXPECT_FALSE(inPlace);
  EXPECT_EQ(contents(), "today");

  HANDLE holder = Hold("in.avt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  replace("again", &inPlace);
  EXPECT_TRUE(inPlace);
  ::CloseHandle(holder);
  held_.clear();
  EXPECT_EQ(contents(), "again");
  std::size_t entries = 0;
  std::error_code ec;
  std::string names;
  for (const auto& e : std::filesystem::directory_iterator(Wide(dir_), ec)) {
    ++entries;
    names += e.path().filename().string() + " ";
  }
  EXPECT_EQ(entries, 1u) << names;
}

}  // namespace
}  // namespace mivok
