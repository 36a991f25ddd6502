// The programs' options as a sysop meets them: usage, version and wrong
// options answer at once and leave the BBS directory exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace mivok_e2e {
namespace {

namespace fs = std::filesystem;

// Every file under a directory with its bytes, to see that nothing changed.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    files[rel] = e.is_regular_file() ? ReadFile(e.path().string()) : "<dir>";
  }
  return files;
}

// A complete installation (settings, one log of today, old bulletins) that a
// run would change: the bulletins would be written anew.
struct Bbs {
  TempDir dir;
  Bbs() {
    MakeDir(dir / "logs");
    MakeDir(dir / "out");
    WriteFile(dir / "MIVOK.CFG", "[INIT]\r\nLOGFILENAME LINE%_.LOG\r\nLOGFILEPATH " +
                                     (dir / "logs") + "\r\nOUTPATH " + (dir / "out") +
                                     "\r\nLINES 1\r\nINFNAME IN.BBS\r\nOUTFNAME OUT.BBS\r\n");
    WriteFile(dir / "logs/LINE1.LOG",
              "+ " + TodayStamp() + " 10:00:00 MAIL Incoming call at 2400 bps\r\n");
    WriteFile(dir / "out/IN.BBS", "yesterday's inbound bulletin");
    WriteFile(dir / "out/OUT.BBS", "yesterday's outbound bulletin");
  }
};

std::vector<std::string> UsageLines(const std::string& name) {
  return {"Aufruf: " + name + " [-q] [-c DATEI] [--output-dir VERZ] [--date TAG | --yesterday]",
          "        " + name + " --check [-c DATEI] | -h | -V"};
}

bool StartsWithUsage(const std::string& text, const std::string& name) {
  std::vector<std::string> u = UsageLines(name);
  return text.rfind(u[0] + "\n" + u[1] + "\n", 0) == 0;
}

struct Program {
  std::string bin, name;
};
const Program kPrograms[] = {{MivokBin(), "mivok"}, {Mivok2Bin(), "mivok2"}};

// Runs the program with the arguments in a fresh BBS directory, which is to
// be left exactly as it was: no file made, changed or removed.
ProcResult RunTouchingNothing(const Program& p, const std::vector<std::string>& args) {
  Bbs bbs;
  const auto before = Snapshot(bbs.dir.path());
  ProcResult r = RunIn(p.bin, bbs.dir.path(), {}, args);
  EXPECT_EQ(Snapshot(bbs.dir.path()), before) << "the directory changed";
  return r;
}

// A request for information (help, version): answered on the standard
// output with exit code 0, nothing on the error output, nothing touched.
ProcResult Ask(const Program& p, const char* option) {
  ProcResult r = RunTouchingNothing(p, {option});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  return r;
}

TEST(CommandLineE2E, HelpPrintsTheUsageAndTouchesNothing) {
  for (const Program& p : kPrograms) {
    for (const char* option : {"--help", "-h"}) {
      SCOPED_TRACE(p.name + " " + option);
      ProcResult r = Ask(p, option);
      EXPECT_TRUE(StartsWithUsage(r.out, p.name)) << r.out;
      // Every option the program knows is explained.
      for (const char* o : {"--help", "--version", "--date", "--yesterday", "--quiet", "--config",
                            "--output-dir", "--check"}) {
        EXPECT_NE(r.out.find(o), std::string::npos) << o;
      }
      EXPECT_EQ(r.out.find("Verarbeitung"), std::string::npos) << "a run happened";
    }
  }
}

TEST(CommandLineE2E, VersionNamesTheProgramVersionAndBuild) {
  for (const Program& p : kPrograms) {
    for (const char* option : {"--version", "-V"}) {
      SCOPED_TRACE(p.name + " " + option);
      ProcResult r = Ask(p, option);
      const std::string first = p.name + " 1.12 BETA\nErstellt am ";
      EXPECT_EQ(r.out.rfind(first, 0), 0u) << r.out;
      // Two lines: the name and version, the build's date and time.
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
    }
  }
}

TEST(CommandLineE2E, WrongUseExits64WithOneLineAndWhereToReadMore) {
  const struct {
    std::vector<std::string> args;
    std::string problem;
  } cases[] = {
      {{"--frobnicate"}, "unbekannte Option: --frobnicate"},
      {{"-x"}, "unbekannte Option: -x"},
      {{"MIVOK.CFG"}, "unerwartetes Argument: MIVOK.CFG"},
      // Under LANG=C the umlaut is spelt out in ASCII.
      {{"--date", "2026-02-30"}, "kein gueltiges Datum (JJJJ-MM-TT): 2026-02-30"},
      {{"--date", "16.12.2026"}, "kein gueltiges Datum (JJJJ-MM-TT): 16.12.2026"},
      {{"--date"}, "--date ohne Datum"},
      {{"--yesterday", "--date", "2026-12-01"}, "nur ein Tag pro Lauf: --date"},
      // A wrong option spoils a help request too: nothing is guessed.
      {{"--help", "--quite"}, "unbekannte Option: --quite"},
      {{"-c"}, "-c ohne Wert"},
      {{"--output-dir"}, "--output-dir ohne Wert"},
      // After "--" nothing is an option, and the programs take no other arguments.
      {{"--", "-q"}, "unerwartetes Argument: -q"},
  };
  for (const Program& p : kPrograms) {
    for (const auto& c : cases) {
      SCOPED_TRACE(p.name + " " + c.problem);
      ProcResult r = RunTouchingNothing(p, c.args);
      EXPECT_EQ(r.exitCode, 64);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, p.name + ": " + c.problem + "\nTry '" + p.name + " --help'.\n");
    }
  }
}

// LANG=C: the umlaut of the message comes spelt out in ASCII; with a UTF-8
// locale the same text comes in UTF-8.
TEST(CommandLineE2E, MessagesFollowTheLocale) {
  Bbs bbs;
  ProcResult r = RunIn(MivokBin(), bbs.dir.path(), {"LC_ALL=C.UTF-8"}, {"--date", "x"});
  EXPECT_EQ(r.exitCode, 64);
  EXPECT_EQ(r.err.rfind("mivok: kein g\xC3\xBCltiges Datum", 0), 0u) << r.err;
}

}  // namespace
}  // namespace mivok_e2e
