// A bulletin that would be a log, MIVOK.CFG or the other bulletin stops the
// whole run before anything is written, naming the setting.
#include "driver/file_roles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/run.h"
#include "platform/platform_memory.h"
#include "support/run_end.h"
#include "text/helpers.h"

namespace mivok {
namespace {

struct Names {
  std::string outPath;
  std::string inName;
  std::string outName = "OUT.BBS";
  std::string formats = "";
  Names(std::string path, std::string in, std::string out = "OUT.BBS", std::string forms = "")
      : outPath(std::move(path)),
        inName(std::move(in)),
        outName(std::move(out)),
        formats(std::move(forms)) {}
};

std::string Config(const Names& n) {
  return "[INIT]\r\nLOGFILENAME FD%_.LOG\r\nLOGFILEPATH C:\\BBS\\LOGS\r\nOUTPATH " + n.outPath +
         "\r\nLINES 2\r\nINFNAME " + n.inName + "\r\nOUTFNAME " + n.outName +
         "\r\n[INFO]\r\nBBSNAME Box\r\n" + n.formats;
}

struct FileRolesTest : ::testing::Test {
  MemoryPlatform sys;
  std::unique_ptr<mivok::Run> run = std::make_unique<mivok::Run>();

  FileRolesTest() {
    sys.AddDirectory("C:\\BBS\\OUT");
    sys.AddFile("C:\\BBS\\LOGS\\FD1.LOG", "log one");  // FD2.LOG is missing today
    sys.SetCurrentDirectory("C:\\BBS");
  }
  int RunWith() {
    sys.calls.clear();
    InitRun(*run, sys, kMivok);
    return test::EndCode([&] { return RunProgram(*run); });
  }
  bool ScreenShows(const std::string& text) const {
    for (int r = 1; r <= 25; ++r)
      if (sys.Row(r).find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(FileRolesTest, AnOutputThatIsAnInputOrTheOtherOutputStopsBeforeAnythingIsWritten) {
  const std::string longDir = "C:\\BBS\\OUT\\" + std::string(230, 'D');
  const struct Case {
    Names names;
    std::string message;  // after "  Fehler in MIVOK.CFG ("
  } cases[] = {
      {{"C:\\BBS\\LOGS", "FD1.LOG"}, "InfName): Ausgabedatei ist zugleich Logfile 1"},
      // Names match whatever their letter case; a log missing today counts.
      {{"C:\\BBS\\LOGS", "IN.BBS", "fd2.log"}, "OutfName): Ausgabedatei ist zugleich Logfile 2"},
      // The current directory under another name.
      {{".", "MIVOK.CFG"}, "InfName): Ausgabedatei ist zugleich MIVOK.CFG"},
      {{"C:\\BBS\\OUT\\", "SAME.BBS", "same.bbs"}, "OutfName): Ausgabedatei ist zugleich InfName"},
      // Two names that are the same once cut to 255 characters.
      {{longDir, "DAILYMAILREPORT.IN", "DAILYMAILREPORT.OUT"},
       "OutfName): Ausgabedatei ist zugleich InfName"},
      {{"C:\\BBS\\OUT", "MAILIN.AVT", "MAILIN.ANS", "[FORMATS]\r\nANSI YES\r\n"},
       "OutfName): Ausgabedatei ist zugleich InfName, ANSI-Form"},
      {{"C:\\BBS\\LOGS", "FD1.BBS", "OUT.BBS", "[FORMATS]\r\nHTML YES\r\n"}, ""},
      {{"C:\\BBS\\OUT", "IN.BBS", "MIVOK.CFG"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.outPath + " " + c.names.inName + " " + c.names.outName);
    if (c.names.outPath == longDir) sys.AddDirectory(longDir);
    sys.AddFile("C:\\BBS\\MIVOK.CFG", Config(c.names));
    const std::vector<std::string> before = sys.Files("C:\\BBS");
    const int code = RunWith();
    if (c.message.empty()) {
      EXPECT_EQ(code, 0);
      continue;
    }
    EXPECT_EQ(code, kExitSameFile);
    EXPECT_TRUE(ScreenShows("  Fehler in MIVOK.CFG (" + c.message));
    // The row under the message names the bulletin's path.
    if (c.names.inName == "FD1.LOG") {
      int row = 1;
      while (row < 25 && sys.Row(row).rfind("  Fehler in MIVOK.CFG (", 0) != 0) ++row;
      EXPECT_EQ(sys.Row(row + 1), "  " + std::string(SystemPath("C:\\BBS\\LOGS\\FD1.LOG").view()));
    }
    // Nothing was read or written.
    EXPECT_EQ(sys.Files("C:\\BBS"), before);
    EXPECT_EQ(sys.Contents("C:\\BBS\\LOGS\\FD1.LOG"), "log one");
    EXPECT_EQ(sys.Trace({Op::kOpen, Op::kCreate}),
              std::vector<std::string>{"open C:\\BBS\\MIVOK.CFG"});
  }
}

// mivok opens a log by the first 79 characters of its path: a longer path
// that, so cut, names the bulletin would have the run read what it writes.
// mivok2 takes the whole path, which names another file.
TEST_F(FileRolesTest, ALogPathIsComparedAsTheProgramOpensIt) {
  const std::string outDir = "C:\\BBS\\OUT\\";
  const std::string inName(79 - outDir.size(), 'I');
  sys.AddFile("C:\\BBS\\MIVOK.CFG",
              "[INIT]\r\nLOGFILENAME " + inName + "%_\r\nLOGFILEPATH C:\\BBS\\OUT\r\nOUTPATH " +
                  outDir + "\r\nLINES 1\r\nINFNAME " + inName + "\r\nOUTFNAME OUT.BBS\r\n");
  sys.AddFile(outDir + inName + "1", "");  // the log, whole, for mivok2 to read
  for (const Variant* variant : {&kMivok, &kMivok2}) {
    SCOPED_TRACE(variant->programName);
    sys.calls.clear();
    run = std::make_unique<mivok::Run>();
    InitRun(*run, sys, *variant);
    const int code = test::EndCode([&] { return RunProgram(*run); });
    if (variant == &kMivok) {
      EXPECT_EQ(code, kExitSameFile);
      EXPECT_TRUE(
          ScreenShows("  Fehler in MIVOK.CFG (InfName): Ausgabedatei ist zugleich Logfile 1"));
      EXPECT_FALSE(sys.Exists(outDir + inName));
    } else {
      EXPECT_EQ(code, 0);
      EXPECT_TRUE(sys.Exists(outDir + inName));
    }
  }
}

// Files on two drives are two files, even where each drive gives them the
// same number: the run goes on.
TEST_F(FileRolesTest, AFileOnAnotherDriveIsAnotherFileWhateverItsNumber) {
  const std::string bulletin = "D:\\B\\B\\B\\IN.BBS";
  sys.AddFile(bulletin, "yesterday");
  FileIdentity log, in;
  ASSERT_EQ(sys.Identify("C:\\BBS\\LOGS\\FD1.LOG", &log), kErrNone);
  ASSERT_EQ(sys.Identify(bulletin, &in), kErrNone);
  ASSERT_EQ(in.index, log.index);
  sys.AddFile("C:\\BBS\\MIVOK.CFG", Config({"D:\\B\\B\\B", "IN.BBS"}));
  EXPECT_EQ(RunWith(), 0);
  EXPECT_NE(sys.Contents(bulletin), "yesterday");
  EXPECT_FALSE(SameFile(sys, bulletin, "C:\\BBS\\LOGS\\FD1.LOG"));
}

TEST(SameFileTest, NamesLinksAndDirectories) {
  MemoryPlatform sys;
  sys.AddFile("C:\\A\\X.LOG", "");
  sys.AddDirectory("C:\\B");
  sys.SetCurrentDirectory("C:\\A");
  EXPECT_TRUE(SameFile(sys, "C:\\A\\X.LOG", "c:/a/x.log"));
  EXPECT_TRUE(SameFile(sys, "X.LOG", "C:\\A\\X.LOG"));
  EXPECT_TRUE(SameFile(sys, "NEW.BBS", "C:\\A\\new.bbs"));
  EXPECT_TRUE(SameFile(sys, "C:\\A\\..\\A\\NEW.BBS", "C:\\A\\NEW.BBS"));
  EXPECT_FALSE(SameFile(sys, "C:\\B\\X.LOG", "C:\\A\\X.LOG"));
  EXPECT_FALSE(SameFile(sys, "C:\\A\\X.LOG", "C:\\A\\X.LO"));
}

}  // namespace
}  // namespace mivok
