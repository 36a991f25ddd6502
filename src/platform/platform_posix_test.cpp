// The POSIX platform against real files: names of another letter case or in
// UTF-8, the one-step replacement of a file, removal, the DOS error numbers,
// and files that are no regular files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host.h"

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
  ASSERT_EQ(sys_.CommitReplacement(h, &inPlace), 0);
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
TEST_F(PosixPlatformTest, ReplacementThatCannotBeRenamedLeavesNoTemporaryFile) {
  FileHandle h = kNoFile;
  ASSERT_EQ(sys_.CreateReplacement(Path("IN.BBS"), &h), 0);
  ASSERT_EQ(sys_.Write(h, "new", 3), 0);
  std::filesystem::create_directory(Path("IN.BBS"));
  MakeFile("IN.BBS/KEEP", "k");
  bool inPlace = true;
  EXPECT_EQ(sys_.CommitReplacement(h, &inPlace), kErrAccessDenied);
  EXPECT_FALSE(inPlace);
  std::vector<std::string> entries;
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    entries.push_back(e.path().filename().string());
  EXPECT_EQ(entries, std::vector<std::string>{"IN.BBS"});
  EXPECT_EQ(Contents("IN.BBS/KEEP"), "k");
}

TEST_F(PosixPlatformTest, LeftoversOfRunsThatAreGoneAreRemoved) {
  // A process number that no process has now, and one that lives.
  long gone = 4000000;
  while (::kill(static_cast<pid_t>(gone), 0) == 0 || errno != ESRCH) ++gone;
  const std::string dead = "IN.BBS.mivok-" + std::to_string(gone) + ".tmp";
  const std::string alive = "IN.BBS.mivok-" + std::to_string(::getppid()) + ".tmp";
  MakeFile(dead, "half");
  MakeFile(alive, "busy");
  MakeFile("IN.BBS.mivok-notes.tmp", "mine");
  FileHandle h = kNoFile;
  ASSERT_EQ(sys_.CreateReplacement(Path("IN.BBS"), &h), 0);
  bool inPlace = false;
  ASSERT_EQ(sys_.CommitReplacement(h, &inPlace), 0);
  EXPECT_FALSE(Exists(dead));
  EXPECT_TRUE(Exists(alive));
  EXPECT_TRUE(Exists("IN.BBS.mivok-notes.tmp"));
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

}  // namespace
}  // namespace mivok
