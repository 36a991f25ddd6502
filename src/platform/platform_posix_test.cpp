// The POSIX platform against real files: names of another letter case, the
// one-step replacement of a file, removal and the DOS error numbers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace
}  // namespace mivok
