// The whole set of a run's files end to end: both bulletins and their three
// forms are all today's or all yesterday's, whatever stops the run while
// they are put in place (a signal, a kill, a file that cannot be renamed
// over); and names are taken as the system resolves them (loops of links,
// links in shared directories, two names for one new file, names no file
// may have, names near the length limit, a closed directory).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace mivok_e2e {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kSet = {"IN.ANS",  "IN.ASC",  "IN.AVT",  "IN.HTM",
                                       "OUT.ANS", "OUT.ASC", "OUT.AVT", "OUT.HTM"};

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A BBS whose run writes the eight files of kSet into out/, from a log with
// a session each way.
struct Bbs {
  TempDir dir;
  explicit Bbs(const std::string& inName = "IN.AVT", const std::string& outName = "OUT.AVT",
               const std::string& outPath = "") {
    MakeDir(dir / "logs");
    MakeDir(dir / "out");
    Config(inName, outName, outPath);
    const std::string day = TodayStamp();
    std::string log;
    auto line = [&](const std::string& time, const std::string& text) {
      log += "+ " + day + " " + time + " BINK " + text + "\r\n";
    };
    for (const char* way : {"in", "out"}) {
      const bool in = std::strcmp(way, "in") == 0;
      const std::string time = in ? "10:00:00" : "11:00:00";
      line(time, in ? "Incoming call at 14400 bps" : "Connected at 28800 bps");
      line(time, in ? "Name: Nordlicht" : "Name: Hub");
      line(time, "Address: 2:240/1");
      line(time, " SEND 0000ABCD.PKT (2048 bytes)");
      line(time, "End of mail session");
      line(time, in ? "Incoming session for Nordlicht" : "Connection for 2:240/1");
    }
    WriteFile(dir / "logs/FD1.LOG", log);
  }
  void Config(const std::string& inName, const std::string& outName,
              const std::string& outPath = "") const {
    WriteFile(dir / "MIVOK.CFG", "[INIT]\r\nLOGFILENAME FD%_.LOG\r\nLOGFILEPATH " + (dir / "logs") +
                                     "\r\nOUTPATH " + (outPath.empty() ? dir / "out" : outPath) +
                                     "\r\nLINES 1\r\nINFNAME " + inName + "\r\nOUTFNAME " +
                                     outName +
                                     "\r\n[FORMATS]\r\nANSI YES\r\nASCII YES\r\nHTML YES\r\n");
  }
  void Yesterday() const {
    for (const std::string& n : kSet) WriteFile(dir / ("out/" + n), "yesterday " + n);
  }
  std::map<std::string, std::string> Set() const {
    std::map<std::string, std::string> set;
    for (const std::string& n : kSet) set[n] = ReadFile(dir / ("out/" + n));
    return set;
  }
};

// Today's eight files, from a run that nothing disturbed.
const std::map<std::string, std::string>& Today() {
  static const std::map<std::string, std::string> today = [] {
    Bbs b;
    ProcResult r = RunIn(MivokBin(), b.dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    return b.Set();
  }();
  return today;
}

std::map<std::string, std::string> YesterdaySet() {
  std::map<std::string, std::string> set;
  for (const std::string& n : kSet) set[n] = "yesterday " + n;
  return set;
}

// A request to end that comes after the first, the fourth or the last
// rename waits until every file is in place; then the run ends as asked.
TEST(WholeSetE2E, SignalsDuringTheRenamesWaitForTheLast) {
  ASSERT_EQ(Today().size(), kSet.size());
  for (int rename : {1, 4, 8}) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE("rename " + std::to_string(rename) + ", " + strsignal(signal));
      Bbs b;
      b.Yesterday();
      CallHold hold("*", "rename", rename);
      const auto [held, r] = RunHeld(MivokBin(), b.dir.path(), hold, [&] {
        // 0 would signal the test's own process group.
        const int pid = hold.HeldPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, signal), 0);
      });
      ASSERT_TRUE(held);
      if (signal == SIGINT) {
        EXPECT_EQ(r.exitCode, 255) << r.out;
      } else {
        EXPECT_EQ(r.signal, signal) << r.exitCode << r.out;
      }
      EXPECT_TRUE(b.Set() == Today());
      EXPECT_EQ(Entries(b.dir / "out"), kSet);
    }
  }
}

// Killed outright after the third rename, the run leaves its journal; the
// next run puts yesterday's set back before anything else (here it is
// stopped as soon as it opens the log), and the one after writes today's.
TEST(WholeSetE2E, ACommitKilledHalfWayIsUndoneByTheNextRun) {
  for (const std::string& bin : {MivokBin(), Mivok2Bin()}) {
    SCOPED_TRACE(bin);
    Bbs b;
    b.Yesterday();
    {
      CallHold hold("*", "rename", 3);
      const auto [held, r] = RunHeldAndSignal(bin, b.dir.path(), hold, SIGKILL);
      ASSERT_TRUE(held);
      EXPECT_EQ(r.signal, SIGKILL);
    }
    const std::vector<std::string> left = Entries(b.dir / "out");
    EXPECT_TRUE(std::any_of(left.begin(), left.end(), [](const std::string& n) {
      return n.size() > 4 && n.substr(n.size() - 4) == ".jnl";
    })) << "no journal left by the killed run";
    {
      CallHold hold("FD1.LOG", "open", 1);
      const auto [held, r] = RunHeldAndSignal(bin, b.dir.path(), hold, SIGTERM);
      ASSERT_TRUE(held);
      EXPECT_EQ(r.signal, SIGTERM);
    }
    EXPECT_TRUE(b.Set() == YesterdaySet());
    EXPECT_EQ(Entries(b.dir / "out"), kSet);
    ProcResult r = RunIn(bin, b.dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(b.Set() == Today());
    EXPECT_EQ(Entries(b.dir / "out"), kSet);
  }
}

// A form that may only be appended to cannot be replaced: the run stops
// with 5 and says why before a single file is renamed.
TEST(WholeSetE2E, AnAppendOnlyFormKeepsYesterdaysSet) {
  Bbs b;
  b.Yesterday();
  const std::string form = b.dir / "out/OUT.ASC";
  if (std::system(("chattr +a " + ShellQuote(form) + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "chattr +a not possible here (needs root and a file system with attributes)";
  }
  ProcResult r = RunIn(MivokBin(), b.dir.path());
  EXPECT_EQ(std::system(("chattr -a " + ShellQuote(form)).c_str()), 0);
  EXPECT_EQ(r.exitCode, 5) << r.out;
  EXPECT_NE(r.out.find("Grund: Datei ist unveraenderlich oder nur zum Anhaengen"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(b.Set() == YesterdaySet());
  EXPECT_EQ(Entries(b.dir / "out"), kSet);
}

// A file mounted on a form's name (as containers mount single files) cannot
// be renamed over either.
TEST(WholeSetE2E, AFormThatIsAMountPointKeepsYesterdaysSet) {
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no mount namespace for a bind mount (unshare -rm)";
  }
  Bbs b;
  b.Yesterday();
  WriteFile(b.dir / "mounted", "yesterday OUT.HTM");
  const std::string script =
      "mount --bind mounted out/OUT.HTM && '" + MivokBin() + "' > screen; echo $? > code";
  ASSERT_EQ(
      std::system(("cd " + ShellQuote(b.dir.path()) + " && unshare -rm sh -c " + ShellQuote(script))
                      .c_str()),
      0);
  EXPECT_EQ(ReadFile(b.dir / "code"), "5\n") << ReadFile(b.dir / "screen");
  EXPECT_NE(ReadFile(b.dir / "screen").find("Grund: auf dem Namen ist ein Dateisystem"),
            std::string::npos);
  EXPECT_TRUE(b.Set() == YesterdaySet());
  EXPECT_EQ(Entries(b.dir / "out"), kSet);
}

// A chain of 41 links cannot be resolved: the run stops before it writes,
// and the log or MIVOK.CFG at the chain's end stays as it was.
TEST(WholeSetE2E, ALoopOfLinksStopsTheRunBeforeWriting) {
  for (const std::string target : {"../logs/FD1.LOG", "../MIVOK.CFG"}) {
    SCOPED_TRACE(target);
    Bbs b;
    MakeDir(b.dir / "chain");
    fs::create_symlink("../" + target, b.dir / "chain/l40");
    for (int i = 39; i >= 1; --i)
      fs::create_symlink("l" + std::to_string(i + 1), b.dir / ("chain/l" + std::to_string(i)));
    fs::create_symlink("../chain/l1", b.dir / "out/IN.AVT");
    const std::string log = ReadFile(b.dir / "logs/FD1.LOG");
    const std::string config = ReadFile(b.dir / "MIVOK.CFG");
    ProcResult r = RunIn(MivokBin(), b.dir.path());
    EXPECT_EQ(r.exitCode, 3) << r.out;
    EXPECT_NE(r.out.find("Laufzeitfehler 3"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(b.dir / "logs/FD1.LOG"), log);
    EXPECT_EQ(ReadFile(b.dir / "MIVOK.CFG"), config);
    EXPECT_EQ(Entries(b.dir / "out"), std::vector<std::string>{"IN.AVT"});
    EXPECT_EQ(Entries(b.dir / "logs"), std::vector<std::string>{"FD1.LOG"});
  }
}

// Another user's link in a shared sticky directory is not followed, as the
// kernel's protected_symlinks rule has it, whether or not the rule is on.  A
// directory only sticky, or only writable by all, shares nothing: the link
// is followed and the bulletin written where it leads.
TEST(WholeSetE2E, AnotherUsersLinkInAStickyDirectoryIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a link owned by another user";
  Bbs plain;
  ASSERT_EQ(RunIn(MivokBin(), plain.dir.path()).exitCode, 0);
  const struct {
    mode_t mode;
    bool refused;
  } cases[] = {{01777, true}, {00777, false}, {01755, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode));
    Bbs b;
    MakeDir(b.dir / "victim");
    WriteFile(b.dir / "victim/important.conf", "root only");
    ASSERT_EQ(chmod((b.dir / "victim/important.conf").c_str(), 0600), 0);
    ASSERT_EQ(chmod((b.dir / "out").c_str(), c.mode), 0);
    fs::create_symlink("../victim/important.conf", b.dir / "out/IN.AVT");
    ASSERT_EQ(lchown((b.dir / "out/IN.AVT").c_str(), 12345, 12345), 0);
    ProcResult r = RunIn(MivokBin(), b.dir.path());
    EXPECT_EQ(Entries(b.dir / "victim"), std::vector<std::string>{"important.conf"});
    if (c.refused) {
      EXPECT_EQ(r.exitCode, 5) << r.out;
      EXPECT_NE(r.out.find("Grund: fremder Link in einem Verzeichnis mit Sticky-Bit"),
                std::string::npos)
          << r.out;
      EXPECT_EQ(ReadFile(b.dir / "victim/important.conf"), "root only");
      EXPECT_EQ(Entries(b.dir / "out"), std::vector<std::string>{"IN.AVT"});
    } else {
      EXPECT_EQ(r.exitCode, 0) << r.out;
      EXPECT_TRUE(ReadFile(b.dir / "victim/important.conf") == ReadFile(plain.dir / "out/IN.AVT"));
      EXPECT_TRUE(fs::is_symlink(b.dir / "out/IN.AVT"));
      EXPECT_EQ(Entries(b.dir / "out"), kSet);
    }
  }
}

// Two names that lead to one file not there yet stop the run with 98 before
// anything is written.
TEST(WholeSetE2E, TwoDanglingLinksToOneFileStopTheRun) {
  Bbs b;
  MakeDir(b.dir / "www");
  fs::create_symlink("../www/x.avt", b.dir / "out/IN.AVT");
  fs::create_symlink("../www/x.avt", b.dir / "out/OUT.AVT");
  ProcResult r = RunIn(MivokBin(), b.dir.path());
  EXPECT_EQ(r.exitCode, 98) << r.out;
  EXPECT_NE(r.out.find("(OutfName): Ausgabedatei ist zugleich InfName"), std::string::npos)
      << r.out;
  EXPECT_TRUE(fs::is_empty(b.dir / "www"));
  EXPECT_EQ(Entries(b.dir / "out"), (std::vector<std::string>{"IN.AVT", "OUT.AVT"}));
}

// A name with a control byte is no name; one of 244 characters is, though
// the new file's name is longer while it is written.
TEST(WholeSetE2E, NamesNoFileMayHaveAndNamesNearTheLimit) {
  {
    Bbs b(std::string("IN\x01X.AVT"));
    ProcResult r = RunIn(MivokBin(), b.dir.path());
    EXPECT_EQ(r.exitCode, 3) << r.out;
    EXPECT_NE(r.out.find("IN?X.AVT"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(b.dir / "out"));
  }
  {
    Bbs b;
    std::string config = ReadFile(b.dir / "MIVOK.CFG");
    config.replace(config.find("INFNAME IN.AVT"), 14, std::string("INFNAME IN\0X.AVT", 16));
    WriteFile(b.dir / "MIVOK.CFG", config);
    ProcResult r = RunIn(MivokBin(), b.dir.path());
    EXPECT_EQ(r.exitCode, 3) << r.out;
    EXPECT_TRUE(fs::is_empty(b.dir / "out"));
  }
  {
    // OUTPATH relative, so that it and the name fit the program's 255.
    const std::string name = std::string(240, 'N') + ".AVT";
    Bbs b(name, "OUT.AVT", "out");
    ProcResult r = RunIn(MivokBin(), b.dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(ReadFile(b.dir / ("out/" + name)), Today().at("IN.AVT"));
    EXPECT_EQ(ReadFile(b.dir / ("out/" + std::string(240, 'N') + ".HTM")), Today().at("IN.HTM"));
  }
}

// A bulletin the run may write into but whose directory it may not (a link
// into a web root) is written in place, and the run says so.
TEST(WholeSetE2E, AWritableFileInAClosedDirectoryIsWrittenInPlace) {
  Bbs b;
  b.Yesterday();
  MakeDir(b.dir / "www");
  WriteFile(b.dir / "www/in.avt", "yesterday");
  fs::remove(b.dir / "out/IN.AVT");
  fs::create_symlink("../www/in.avt", b.dir / "out/IN.AVT");
  ASSERT_EQ(chmod((b.dir / "www").c_str(), 0555), 0);
  if (SkipWithoutPermissions("a bulletin in a 0555 directory")) return;
  ProcResult r = RunIn(MivokBin(), b.dir.path());
  chmod((b.dir / "www").c_str(), 0755);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // The notice names the bulletin as MIVOK.CFG does (its middle cut to fit).
  EXPECT_NE(r.out.find("Hinweis: geoeffnet, direkt ueberschrieben: /"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("/out/IN.AVT\n"), std::string::npos) << r.out;
  EXPECT_TRUE(b.Set() == Today());
  EXPECT_EQ(Entries(b.dir / "www"), std::vector<std::string>{"in.avt"});
  EXPECT_EQ(Entries(b.dir / "out"), kSet);
}

}  // namespace
}  // namespace mivok_e2e
