// The POSIX platform against real files: names of another letter case or in
// UTF-8, the one-step replacement of a file, removal, the DOS error numbers,
// files that are no regular files, and large files read in place while they
// grow or are cut.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/replace_set.h"

namespace mivok {
namespace {

class PosixPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = "/tmp/mivok-posix-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void MakeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Contents(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) const {
    struct stat st;
    return ::stat(Path(name).c_str(), &st) == 0;
  }

  HostPlatform sys_;
  std::string dir_;
};

TEST_F(PosixPlatformTest, RenameReplacesTheOldFileInOneStep) {
  MakeFile("IN.AVT", "yesterday");
  MakeFile("in.tmp", "today");
  // The new name is matched without regard to letter case, as every name.
  ASSERT_EQ(sys_.Rename(Path("IN.TMP"), Path("in.avt")), 0);
  EXPECT_EQ(Contents("IN.AVT"), "today");
  EXPECT_FALSE(Exists("in.tmp"));
  EXPECT_EQ(sys_.Rename(Path("none.tmp"), Path("IN.AVT")), kErrFileNotFound);
  EXPECT_EQ(sys_.Rename(Path("IN.AVT"), Path("nodir/IN.AVT")), kErrFileNotFound);
  EXPECT_EQ(Contents("IN.AVT"), "today");
}

// The local clock, to the minute: a moment between the two the test reads
// around the call, with the month and the year counted as people count them.
TEST_F(PosixPlatformTest, NowIsTheLocalClocksMinute) {
  const std::time_t before = std::time(nullptr) / 60 * 60;
  const LocalTime now = sys_.Now();
  const std::time_t after = std::time(nullptr);
  std::tm tm{};
  tm.tm_year = now.date.year - 1900;
  tm.tm_mon = now.date.month - 1;
  tm.tm_mday = now.date.day;
  tm.tm_hour = now.hour;
  tm.tm_min = now.minute;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  EXPECT_GE(t, before);
  EXPECT_LE(t, after);
}

TEST_F(PosixPlatformTest, RemoveDeletesAFileButNoDirectory) {
  MakeFile("Old.Tmp", "x");
  ASSERT_EQ(::mkdir(Path("sub").c_str(), 0755), 0);
  ASSERT_EQ(sys_.Remove(Path("OLD.TMP")), 0);
  EXPECT_FALSE(Exists("Old.Tmp"));
  EXPECT_EQ(sys_.Remove(Path("OLD.TMP")), kErrFileNotFound);
  EXPECT_EQ(sys_.Remove(Path("sub")), kErrAccessDenied);
  EXPECT_TRUE(Exists("sub"));
}

// The log opening reads the attribute bits, sets archive only and puts them
// back; here the file's mode must come through that unchanged.
TEST_F(PosixPlatformTest, AttributeCallsLeaveTheFileModeAlone) {
  for (mode_t mode : {mode_t{0444}, mode_t{0640}}) {
    MakeFile("line1.log", "x\r\n");
    ASSERT_EQ(::chmod(Path("line1.log").c_str(), mode), 0);
    std::uint16_t saved = 0;
    ASSERT_EQ(sys_.GetAttributes(Path("LINE1.LOG"), &saved), 0);
    EXPECT_EQ(saved & kAttrReadOnly, mode == 0444 ? kAttrReadOnly : 0);
    EXPECT_EQ(sys_.SetAttributes(Path("line1.log"), kAttrArchive), 0);
    FileHandle h = kNoFile;
    ASSERT_EQ(sys_.OpenRead(Path("line1.log"), &h), 0);
    EXPECT_EQ(sys_.Close(h), 0);
    EXPECT_EQ(sys_.SetAttributes(Path("line1.log"), saved), 0);
    struct stat st;
    ASSERT_EQ(::stat(Path("line1.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    ASSERT_EQ(::chmod(Path("line1.log").c_str(), 0644), 0);
    std::filesystem::remove(Path("line1.log"));
  }
}

TEST_F(PosixPlatformTest, CodePage437NamesFindTheirUtf8Form) {
  std::filesystem::create_directory(Path("M\xC3\xBChle"));  // "Mühle" as Linux names it
  std::filesystem::create_directory(Path("Kn\x84ul"));      // a name in code page 437 bytes
  char out[4096];
  HostPath(dir_ + "/M\x81hle/IN.AVT", out, sizeof out);
  EXPECT_EQ(std::string(out), dir_ + "/M\xC3\xBChle/IN.AVT");
  HostPath(dir_ + "/Kn\x84ul/IN.AVT", out, sizeof out);
  EXPECT_EQ(std::string(out), dir_ + "/Kn\x84ul/IN.AVT");
  HostPath(dir_ + "/Gr\x81n", out, sizeof out);  // neither form exists: as written
  EXPECT_EQ(std::string(out), dir_ + "/Gr\x81n");
}

TEST_F(PosixPlatformTest, ReplacementKeepsModeAndLinkAndLeavesNoTemporaryFile) {
  MakeFile("REAL.BBS", "old");
  ::chmod(Path("REAL.BBS").c_str(), 0640);
  std::filesystem::create_symlink(Path("REAL.BBS"), Path("LINK.BBS"));
  struct stat before {};
  ASSERT_EQ(::stat(Path("REAL.BBS").c_str(), &before), 0);
  FileHandle h = kNoFile;
  ASSERT_EQ(sys_.CreateReplacement(Path("LINK.BBS"), &h), 0);
  ASSERT_EQ(sys_.Write(h, "new", 3), 0);
  EXPECT_EQ(Contents("REAL.BBS"), "old");
  bool inPlace = true;
  ASSERT_EQ(CommitReplacement(sys_, h, &inPlace), 0);
  EXPECT_FALSE(inPlace);
  EXPECT_EQ(Contents("REAL.BBS"), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(Path("LINK.BBS")));
  struct stat after {};
  ASSERT_EQ(::stat(Path("REAL.BBS").c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 2u);
}

// The name was taken by a directory while the new file was written: the
// rename fails, the run gets access denied and no new file stays behind.
// Replacing a file, old or new, leaves no descriptor open: a run replaces a
// dozen files, a program that calls it all day thousands.
TEST_F(PosixPlatformTest, ReplacementsLeaveNoDescriptorOpen) {
  auto open = [] {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
      (void)e;
      ++n;
    }
    return n;
  };
  if (!std::filesystem::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd";
  MakeFile("OLD.BBS", "old");
  const std::size_t before = open();
  for (const char* name : {"OLD.BBS", "NEW.BBS", "OLD.BBS"}) {
    SCOPED_TRACE(name);
    FileHandle h = kNoFile;
    ASSERT_EQ(sys_.CreateReplacement(Path(name), &h), 0);
    ASSERT_EQ(sys_.Write(h, "new", 3), 0);
    bool inPlace = true;
    ASSERT_EQ(CommitReplacement(sys_, h, &inPlace), 0);
    EXPECT_EQ(Contents(name), "new");
    EXPECT_EQ(open(), before);
  }
}

TEST_F(PosixPlatformTest, ReplacementThatCannotBeRenamedLeavesNoTemporaryFile) {
  FileHandle h = kNoFile;
  ASSERT_EQ(sys_.CreateReplacement(Path("IN.BBS"), &h), 0);
  ASSERT_EQ(sys_.Write(h, "new", 3), 0);
  std::filesystem::create_directory(Path("IN.BBS"));
  MakeFile("IN.BBS/KEEP", "k");
  bool inPlace = true;
  EXPECT_EQ(CommitReplacement(sys_, h, &inPlace), kErrAccessDenied);
  EXPECT_FALSE(inPlace);
  std::vector<std::string> entries;
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    entries.push_back(e.path().filename().string());
  EXPECT_EQ(entries, std::vector<std::string>{"IN.BBS"});
  EXPECT_EQ(Contents("IN.BBS/KEEP"), "k");
}

// A new file's full name, as the kernel resolves it, must fit in a path of
// 4095 bytes: one byte more is "path not found" and nothing is made, never
// a file of a name cut short.  A relative name in a deep working directory
// gets there with few bytes of its own.
TEST_F(PosixPlatformTest, ANewFileWhoseFullNameIsTooLongIsNotMade) {
  std::string deep = dir_;
  char* real = ::realpath(dir_.c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  std::size_t used = std::strlen(real);
  std::free(real);
  while (used < 3841) {
    deep += "/" + std::string(200, 'd');
    used += 201;
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
  }
  ASSERT_LE(used, 3841u + 200u);
  const int back = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(back, 0);
  ASSERT_EQ(::chdir(deep.c_str()), 0);
  // "<directory>/<name>": 4095 bytes, and 4096.
  const std::string fits(4095 - used - 1, 'n'), over(4096 - used - 1, 'n');
  FileHandle h = kNoFile;
  EXPECT_EQ(sys_.CreateReplacement(over, &h), kErrPathNotFound);
  std::vector<std::string> made;
  for (const auto& e : std::filesystem::directory_iterator(deep))
    made.push_back(e.path().filename().string());
  EXPECT_EQ(made, std::vector<std::string>{});
  ASSERT_EQ(sys_.CreateReplacement(fits, &h), kErrNone);
  ASSERT_EQ(sys_.Write(h, "new", 3), kErrNone);
  bool inPlace = true;
  EXPECT_EQ(CommitReplacement(sys_, h, &inPlace), kErrNone);
  made.clear();
  for (const auto& e : std::filesystem::directory_iterator(deep))
    made.push_back(e.path().filename().string());
  EXPECT_EQ(made, std::vector<std::string>{fits});
  EXPECT_EQ(::fchdir(back), 0);
  ::close(back);
}

// A new file or second name "NAME.mivok-PID[-K].tmp" (".old") that a run
// which is gone left beside the bulletins goes when the next run writes
// there; one of a living run, a name that only looks like it, a directory
// and a link stay.
TEST_F(PosixPlatformTest, LeftoversOfRunsThatAreGoneAreRemoved) {
  // A process number that no process has now, and one that lives.
  long gone = 4000000;
  while (::kill(static_cast<pid_t>(gone), 0) == 0 || errno != ESRCH) ++gone;
  const std::string dead = std::to_string(gone), alive = std::to_string(::getppid());
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {"IN.BBS.mivok-" + dead + ".tmp", true},
      {"IN.BBS.mivok-" + dead + "-2.tmp", true},
      {"IN.BBS.mivok-" + dead + "-17.old", true},
      {"OUT.BBS.mivok-" + dead + ".old", true},
      {"IN.BBS.mivok-3.tmp.mivok-" + dead + "-2.tmp", true},
      {"IN.BBS.mivok-" + alive + ".tmp", false},
      {"IN.BBS.mivok-" + alive + "-2.tmp", false},
      {"IN.BBS.mivok-" + alive + "-5.old", false},
      {"IN.BBS.mivok-" + dead + "-.tmp", false},
      {"IN.BBS.mivok-" + dead + "-2x.tmp", false},
      {"IN.BBS.mivok-" + dead + "x.tmp", false},
      {"IN.BBS.mivok-" + dead + ".txt", false},
      {"IN.BBS.mivok--2.tmp", false},
      {"IN.BBS.mivok-notes.tmp", false},
  };
  for (const auto& c : cases) MakeFile(c.name, "left");
  const std::string directory = "LOGS.mivok-" + dead + ".tmp";
  const std::string link = "LINK.mivok-" + dead + "-2.tmp";
  ASSERT_EQ(::mkdir(Path(directory).c_str(), 0755), 0);
  ASSERT_EQ(::symlink("IN.BBS.mivok-notes.tmp", Path(link).c_str()), 0);
  FileHandle h = kNoFile;
  ASSERT_EQ(sys_.CreateReplacement(Path("IN.BBS"), &h), 0);
  bool inPlace = false;
  ASSERT_EQ(CommitReplacement(sys_, h, &inPlace), 0);
  for (const auto& c : cases) EXPECT_EQ(Exists(c.name), !c.removed) << c.name;
  EXPECT_TRUE(Exists(directory));
  struct stat st;
  EXPECT_EQ(::lstat(Path(link).c_str(), &st), 0);
  EXPECT_TRUE(Exists("IN.BBS"));
}

TEST_F(PosixPlatformTest, OnlyRegularFilesOpenForReading) {
  ASSERT_EQ(::mkfifo(Path("PIPE.LOG").c_str(), 0600), 0);
  std::filesystem::create_directory(Path("DIR.LOG"));
  for (const std::string& path : {Path("PIPE.LOG"), Path("DIR.LOG"), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    FileHandle h = kNoFile;
    EXPECT_EQ(sys_.OpenRead(path, &h), kErrAccessDenied);
    EXPECT_EQ(h, kNoFile);
  }
}

// ----- Reading in place -----

// n bytes, each telling its place, so that a byte from the wrong place shows.
std::string Numbered(std::size_t n, unsigned salt = 0) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 4093 + salt) & 0xFF);
  return s;
}

constexpr std::size_t kBlock = 256 * 1024;
constexpr std::size_t kMiB = 1024 * 1024;
// A window and the page after it: less than that left is read.
const std::size_t kWindowEnd = kInPlaceWindow + static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

class ReadInPlaceTest : public PosixPlatformTest {
 protected:
  // The bytes taken so far, and how many of them came in place.
  std::string taken;
  std::size_t inPlace = 0;

  // Takes a block as the text file does: in place where the platform shows
  // it, else read.  False at the end.  Bytes shown in place must be the
  // file's (`file` as it was when they were shown), the slack after them too.
  bool Take(FileHandle h, const std::string& file) {
    const char* data = nullptr;
    std::size_t got = 0;
    if (sys_.ReadInPlace(h, kBlock, &data, &got)) {
      EXPECT_GT(got, 0u);
      EXPECT_LE(got, kBlock);
      const std::size_t at = taken.size();
      EXPECT_LE(at + got + kInPlaceSlack, file.size());
      EXPECT_EQ(std::string(data, got + kInPlaceSlack), file.substr(at, got + kInPlaceSlack));
      taken.append(data, got);
      inPlace += got;
      return true;
    }
    std::vector<char> buf(kBlock);
    EXPECT_EQ(sys_.Read(h, buf.data(), kBlock, &got), 0);
    taken.append(buf.data(), got);
    return got > 0;
  }
  void TakeAll(FileHandle h, const std::string& file) {
    while (Take(h, file)) {
    }
  }
  FileHandle Open(const std::string& name) {
    FileHandle h = kNoFile;
    EXPECT_EQ(sys_.OpenRead(Path(name), &h), 0);
    return h;
  }
};

// A large file comes in place but for its last part, which is read; a file
// smaller than the window is read whole.
TEST_F(ReadInPlaceTest, LargeFileInPlaceButItsEnd) {
  for (std::size_t size :
       {3 * kInPlaceWindow + 12345, kWindowEnd, kWindowEnd - 1, std::size_t{100}}) {
    SCOPED_TRACE(size);
    taken.clear();
    inPlace = 0;
    const std::string file = Numbered(size);
    MakeFile("big.log", file);
    FileHandle h = Open("big.log");
    TakeAll(h, file);
    EXPECT_EQ(sys_.Close(h), 0);
    EXPECT_EQ(taken, file);
    if (size >= kWindowEnd) {
      EXPECT_GE(inPlace, kInPlaceWindow);
      EXPECT_LT(inPlace, size);
    } else {
      EXPECT_EQ(inPlace, 0u);
    }
  }
}

// What the file grows by while it is read comes too, before its end and
// after a read found the end; once the end is read, it is read on.
TEST_F(ReadInPlaceTest, GrowingFileIsReadToItsNewEnd) {
  std::string file = Numbered(9 * kMiB);
  MakeFile("grow.log", file);
  FileHandle h = Open("grow.log");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Take(h, file));
  EXPECT_EQ(inPlace, 3 * kBlock);
  const std::string more = Numbered(2 * kMiB, 1);
  std::ofstream(Path("grow.log"), std::ios::binary | std::ios::app) << more;
  file += more;
  TakeAll(h, file);
  EXPECT_EQ(taken, file);
  // Grown again after the end: read with read().
  const std::size_t before = inPlace;
  const std::string again = Numbered(9 * kMiB, 2);
  std::ofstream(Path("grow.log"), std::ios::binary | std::ios::app) << again;
  file += again;
  TakeAll(h, file);
  EXPECT_EQ(taken, file);
  EXPECT_EQ(inPlace, before);
  EXPECT_EQ(sys_.Close(h), 0);
}

// A file cut between two blocks is read on from where the blocks left it,
// as read() would: the bytes still there, then the end.
TEST_F(ReadInPlaceTest, FileCutBetweenBlocksIsReadToItsNewEnd) {
  // Below the blocks taken, inside the window, and past the window's end
  // (whose part is still shown in place).
  for (std::size_t cutTo : {std::size_t{0}, 2 * kBlock + 1000, kWindowEnd + kMiB}) {
    SCOPED_TRACE(cutTo);
    taken.clear();
    inPlace = 0;
    const std::string file = Numbered(12 * kMiB);
    MakeFile("cut.log", file);
    FileHandle h = Open("cut.log");
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(Take(h, file));
    ASSERT_EQ(inPlace, 2 * kBlock);
    ASSERT_EQ(::truncate(Path("cut.log").c_str(), static_cast<off_t>(cutTo)), 0);
    const std::string now = file.substr(0, cutTo);
    TakeAll(h, now);
    EXPECT_EQ(sys_.Close(h), 0);
    EXPECT_EQ(taken, cutTo < 2 * kBlock ? file.substr(0, 2 * kBlock) : now);
    EXPECT_EQ(inPlace, cutTo >= kWindowEnd ? kInPlaceWindow : 2 * kBlock);
  }
}

// A file cut while a block of it is held: the block's bytes that are gone
// read as zeros (the process lives on), and the next block finds the end.
// So too in the second window, the one the thread made ahead.
TEST_F(ReadInPlaceTest, FileCutUnderAHeldBlock) {
  for (std::size_t window : {0, 1}) {
    SCOPED_TRACE(window);
    const std::string file = Numbered(12 * kMiB);
    MakeFile("cut.log", file);
    FileHandle h = Open("cut.log");
    const char* data = nullptr;
    std::size_t got = 0;
    for (std::size_t at = 0; at <= window * kInPlaceWindow; at += got) {
      WaitForWindowAhead();  // the second window from the thread
      ASSERT_TRUE(sys_.ReadInPlace(h, kBlock, &data, &got));
      ASSERT_EQ(got, kBlock);
    }
    ASSERT_EQ(::truncate(Path("cut.log").c_str(), 0), 0);
    EXPECT_EQ(std::string(data, got + kInPlaceSlack), std::string(got + kInPlaceSlack, '\0'));
    EXPECT_FALSE(sys_.ReadInPlace(h, kBlock, &data, &got));
    char buf[16];
    EXPECT_EQ(sys_.Read(h, buf, sizeof buf, &got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(sys_.Close(h), 0);
  }
}

// One file at a time is shown in place; another one open meanwhile is read,
// and after the first one's close the next file is shown again.
TEST_F(ReadInPlaceTest, OneFileAtATime) {
  const std::string a = Numbered(9 * kMiB), b = Numbered(9 * kMiB, 3);
  MakeFile("a.log", a);
  MakeFile("b.log", b);
  FileHandle ha = Open("a.log");
  ASSERT_TRUE(Take(ha, a));
  ASSERT_EQ(inPlace, kBlock);
  std::string fromA = taken;
  taken.clear();
  inPlace = 0;
  FileHandle hb = Open("b.log");
  TakeAll(hb, b);
  EXPECT_EQ(taken, b);
  EXPECT_EQ(inPlace, 0u);
  EXPECT_EQ(sys_.Close(hb), 0);
  taken = fromA;
  inPlace = kBlock;
  TakeAll(ha, a);
  EXPECT_EQ(taken, a);
  EXPECT_EQ(sys_.Close(ha), 0);
  taken.clear();
  inPlace = 0;
  hb = Open("b.log");
  TakeAll(hb, b);
  EXPECT_EQ(taken, b);
  EXPECT_GT(inPlace, 0u);
  EXPECT_EQ(sys_.Close(hb), 0);
}

// The window after the one being read is made ahead by a thread of its own.
// Held, the thread leaves the window asked for until the test lets it go.
class HeldWindowAhead {
 public:
  HeldWindowAhead() { HoldWindowAhead(true); }
  ~HeldWindowAhead() { Release(); }
  void Release() {
    HoldWindowAhead(false);
    WaitForWindowAhead();
  }
};

// The mappings of a file in this process, from /proc/self/smaps: where each
// lies, from which offset of the file, and how much of it is resident.
struct Mapping {
  std::uintptr_t begin = 0, end = 0;
  std::uint64_t offset = 0;
  std::size_t residentKiB = 0;
};
std::vector<Mapping> MappingsOf(const std::string& path) {
  std::vector<Mapping> found;
  std::ifstream maps("/proc/self/smaps");
  bool ours = false;
  for (std::string line; std::getline(maps, line);) {
    unsigned long long b = 0, e = 0, off = 0;
    char perms[8];
    if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx", &b, &e, perms, &off) == 4) {
      ours = line.size() >= path.size() &&
             line.compare(line.size() - path.size(), path.size(), path) == 0;
      if (ours)
        found.push_back({static_cast<std::uintptr_t>(b), static_cast<std::uintptr_t>(e), off});
    } else if (ours && line.rfind("Rss:", 0) == 0) {
      found.back().residentKiB = std::strtoull(line.c_str() + 4, nullptr, 10);
    }
  }
  return found;
}

// While the first window is read, the second is made ahead; the reader then
// takes that very mapping, and the first is unmapped.
TEST_F(ReadInPlaceTest, TheNextWindowIsMadeAheadAndTaken) {
  const std::string file = Numbered(12 * kMiB);
  MakeFile("ahead.log", file);
  FileHandle h = Open("ahead.log");
  ASSERT_TRUE(Take(h, file));
  WaitForWindowAhead();
  std::vector<Mapping> maps = MappingsOf(Path("ahead.log"));
  ASSERT_EQ(maps.size(), 2u);
  const Mapping ahead = maps[0].offset == kInPlaceWindow ? maps[0] : maps[1];
  ASSERT_EQ(ahead.offset, kInPlaceWindow);
  const char* data = nullptr;
  std::size_t got = 0;
  while (taken.size() < kInPlaceWindow) ASSERT_TRUE(Take(h, file));
  ASSERT_TRUE(sys_.ReadInPlace(h, kBlock, &data, &got));
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  EXPECT_TRUE(at >= ahead.begin && at + got <= ahead.end);
  // That very mapping, with its pages entered ahead (a new one in the same
  // place would hold only what this first block touched).
  maps = MappingsOf(Path("ahead.log"));
  for (const Mapping& m : maps) {
    if (at >= m.begin && at < m.end) {
      EXPECT_GE(m.residentKiB, kInPlaceWindow / 1024);
    }
  }
  EXPECT_EQ(std::string(data, got), file.substr(kInPlaceWindow, got));
  WaitForWindowAhead();
  maps = MappingsOf(Path("ahead.log"));
  for (const Mapping& m : maps) EXPECT_NE(m.offset, 0u) << "the first window is still mapped";
  EXPECT_EQ(sys_.Close(h), 0);
}

// A thread that has not begun the next window when the reader needs it
// (its core busy elsewhere) is not waited for: the reader maps the window
// itself and reads on.
TEST_F(ReadInPlaceTest, AWindowNotBegunIsMappedByTheReader) {
  const std::string file = Numbered(13 * kMiB + 777);
  MakeFile("busy.log", file);
  HeldWindowAhead hold;
  FileHandle h = Open("busy.log");
  TakeAll(h, file);
  EXPECT_EQ(taken, file);
  EXPECT_GE(inPlace, 3 * kInPlaceWindow);
  EXPECT_EQ(sys_.Close(h), 0);
}

// A window made ahead of a file cut since (made before the cut, or begun
// after it and faulting in the thread) is never shown: the reader finds the
// file's end, or what the file holds when it grew again.
TEST_F(ReadInPlaceTest, WindowAheadOfACutFileIsNotShown) {
  const std::size_t size = 12 * kMiB;
  for (bool madeBefore : {true, false}) {
    for (bool grownAgain : {false, true}) {
      SCOPED_TRACE(::testing::Message()
                   << "made before the cut " << madeBefore << ", grown again " << grownAgain);
      taken.clear();
      inPlace = 0;
      const std::string file = Numbered(size);
      MakeFile("cut.log", file);
      HeldWindowAhead hold;
      FileHandle h = Open("cut.log");
      ASSERT_TRUE(Take(h, file));  // the first window, the second asked for
      if (madeBefore) hold.Release();
      ASSERT_EQ(::truncate(Path("cut.log").c_str(), 0), 0);
      hold.Release();
      std::string now;
      if (grownAgain) {
        now = Numbered(size, 5);
        MakeFile("cut.log", now);
      }
      // The block taken stays; after it, what the file holds now.
      const std::string expect = file.substr(0, kBlock) + (grownAgain ? now.substr(kBlock) : "");
      TakeAll(h, expect);
      EXPECT_EQ(sys_.Close(h), 0);
      EXPECT_EQ(taken, expect);
    }
  }
}

// A file closed while its next window is made: a file opened after it under
// the same handle number is shown its own bytes.
TEST_F(ReadInPlaceTest, WindowAheadOfAClosedFileIsNotShownForTheNext) {
  const std::string a = Numbered(12 * kMiB), b = Numbered(12 * kMiB, 7);
  MakeFile("a.log", a);
  MakeFile("b.log", b);
  FileHandle ha = Open("a.log");
  ASSERT_TRUE(Take(ha, a));
  WaitForWindowAhead();  // a's second window made
  EXPECT_EQ(sys_.Close(ha), 0);
  // Nothing of a closed file stays mapped once the thread is done.
  WaitForWindowAhead();
  {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
      EXPECT_EQ(line.find(Path("a.log")), std::string::npos) << line;
  }
  taken.clear();
  inPlace = 0;
  FileHandle hb = Open("b.log");
  ASSERT_EQ(hb, ha);  // the number is used again
  TakeAll(hb, b);
  EXPECT_EQ(taken, b);
  EXPECT_GE(inPlace, 2 * kInPlaceWindow);
  EXPECT_EQ(sys_.Close(hb), 0);
}

// A break that came meanwhile ends the run at a block in place, as at a read.
TEST_F(ReadInPlaceTest, PendingBreakEndsTheRun) {
  // The process has the window thread by now: the child is started anew.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MakeFile("big.log", Numbered(9 * kMiB));
  EXPECT_EXIT(
      {
        FileHandle h = Open("big.log");
        volatile std::sig_atomic_t pending = 1;
        sys_.console().breakFlag = &pending;
        const char* data = nullptr;
        std::size_t got = 0;
        sys_.ReadInPlace(h, kBlock, &data, &got);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(255), "");
}

// A bus fault outside the window is not taken for a cut log: it ends the
// process as it would have.
TEST_F(ReadInPlaceTest, OtherBusFaultsAreLeftAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string file = Numbered(9 * kMiB);
  MakeFile("big.log", file);
  MakeFile("other", std::string(8192, 'o'));
  EXPECT_EXIT(
      {
        FileHandle h = Open("big.log");
        const char* data = nullptr;
        std::size_t got = 0;
        if (!sys_.ReadInPlace(h, kBlock, &data, &got)) std::_Exit(3);
        const int fd = ::open(Path("other").c_str(), O_RDONLY);
        auto* p = static_cast<volatile char*>(::mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0));
        if (::truncate(Path("other").c_str(), 0) != 0) std::_Exit(4);
        std::_Exit(p[0]);  // faults
      },
      // Exit code 1 (AddressSanitizer) or 66 (ThreadSanitizer): a sanitizer's
      // handler that was there before reported it.
      [](int status) {
        return WIFSIGNALED(status) ? WTERMSIG(status) == SIGBUS
                                   : WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 66;
      },
      "");
}

}  // namespace
}  // namespace mivok
