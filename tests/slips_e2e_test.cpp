// A sysop's everyday slips in MIVOK.CFG, as the run meets them: a misspelt
// key, a tab between key and value, a missing [INIT] line, an empty
// directory.  Each is named on the screen with the file, the line and the
// key; none of them makes the run write into the root directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "support/bulletin_bytes.h"
#include "text/helpers.h"

namespace mivok_e2e {
namespace {

const std::vector<std::string> kBoth = {MivokBin(), Mivok2Bin()};

const std::string kOutPathMessage = "  Fehler bei Verzeichnis-Angabe in MIVOK.CFG (OutPath)...";
const std::string kLogPathMessage = "  Fehler bei Verzeichnis-Angabe in MIVOK.CFG (LogFilePath)...";

// A BBS directory with logs/ and out/ and one empty log, and the lines of a
// settings file that works.
struct Bbs {
  TempDir dir;
  Bbs() {
    MakeDir(dir / "logs");
    MakeDir(dir / "out");
    WriteFile(dir / "logs/LINE1.LOG", "");
  }
  std::vector<std::string> Lines() const {
    return {"[INIT]",
            "LOGFILENAME LINE%_.LOG",
            "LOGFILEPATH " + dir / "logs",
            "OUTPATH " + dir / "out",
            "LINES 1",
            "INFNAME IN.BBS",
            "OUTFNAME OUT.BBS"};
  }
  void Write(const std::vector<std::string>& lines) const {
    std::string cfg;
    for (const auto& l : lines) cfg += l + "\r\n";
    WriteFile(dir / "MIVOK.CFG", cfg);
  }
  bool NoBulletins() const {
    return !FileExists(dir / "out/IN.BBS") && !FileExists(dir / "out/OUT.BBS");
  }
};

// The notice row for a line of the settings file: the file's path cut in
// its middle where the row would pass 79 columns.
std::string NoticeRow(const std::string& cfgPath, int line, const std::string& text) {
  const std::string start = "  Hinweis: ";
  const std::string where = ":" + std::to_string(line) + ": ";
  std::size_t used = start.size() + where.size() + text.size();
  std::size_t room = used + 20 < 79 ? 79 - used : 20;
  std::string row = start + std::string(mivok::MiddleCut(cfgPath, room).view()) + where + text;
  row = row.substr(0, 79);
  // The screen's report has no blanks at the ends of its rows.
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

// Runs bin in a root directory of its own: a private mount namespace whose
// "/" is an empty temporary directory with the system's programs and
// libraries, the BBS at /bbs and the programs at /prog bound in.  Whatever the
// run writes into "/" lands in that directory, which the caller can look at.
struct PrivateRoot {
  TempDir root;
  std::vector<std::string> made;  // the entries the set-up made in root

  ProcResult Run(const std::string& bin, const std::string& bbsDir) {
    namespace fs = std::filesystem;
    std::string binds;
    for (const char* d : {"usr", "bin", "sbin", "lib", "lib64", "lib32", "libx32", "etc"}) {
      fs::path host = fs::path("/") / d;
      if (fs::is_symlink(host)) {
        fs::create_symlink(fs::read_symlink(host), fs::path(root.path()) / d);
      } else if (fs::is_directory(host)) {
        MakeDir(root / d);
        binds += "mount --rbind /" + std::string(d) + " " + ShellQuote(root / d) + " && ";
      } else {
        continue;
      }
      made.emplace_back(d);
    }
    for (const char* d : {"bbs", "prog"}) {
      MakeDir(root / d);
      made.emplace_back(d);
    }
    const std::string progDir = fs::path(bin).parent_path().string();
    binds += "mount --bind " + ShellQuote(bbsDir) + " " + ShellQuote(root / "bbs") + " && ";
    binds += "mount --bind " + ShellQuote(progDir) + " " + ShellQuote(root / "prog") + " && ";
    const std::string inside = "cd /bbs && exec /prog/" + fs::path(bin).filename().string() + " -q";
    const std::string script =
        binds + "exec chroot " + ShellQuote(root.path()) + " /bin/sh -c " + ShellQuote(inside);
    return RunIn("/usr/bin/unshare", bbsDir, {}, {"-r", "-m", "/bin/sh", "-c", script});
  }

  // What the run left in "/" beside the set-up's own entries.
  std::vector<std::string> Left() const {
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(root.path())) {
      std::string name = e.path().filename().string();
      bool ours = false;
      for (const auto& m : made) ours = ours || m == name;
      if (!ours) left.push_back(name);
    }
    return left;
  }
};

// The slip of the issue: "OUTPAHT" leaves OUTPATH unset.  Run as root in a
// root directory of its own, the run stops with 3 before writing anything,
// and says which line is wrong and what was meant.
TEST(SlipsE2E, MisspeltOutPathStopsWithItsLineNamedAndWritesNothingIntoTheRoot) {
  if (!HaveTool("unshare") || ShellOutput("unshare -r -m true && echo ok") != "ok\n") {
    GTEST_SKIP() << "no private mount namespace here (unshare -r -m)";
  }
  for (const auto& bin : kBoth) {
    SCOPED_TRACE(bin);
    Bbs bbs;
    std::vector<std::string> lines = bbs.Lines();
    lines[3] = "OUTPAHT /bbs/out";  // line 4
    lines[2] = "LOGFILEPATH /bbs/logs";
    bbs.Write(lines);
    PrivateRoot root;
    ProcResult r = root.Run(bin, bbs.dir.path());
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    EXPECT_EQ(AfterBanner(r.out),
              (std::vector<std::string>{
                  kOutPathMessage,
                  "  > OUTPATH ist leer oder fehlt (fuer das Wurzelverzeichnis / angeben)", "",
                  NoticeRow("/bbs/MIVOK.CFG", 4, "OUTPAHT unbekannt (OUTPATH gemeint?)")}))
        << r.out;
    EXPECT_EQ(root.Left(), std::vector<std::string>{});
    EXPECT_TRUE(bbs.NoBulletins());
  }
}

// The same slips in a working setup: each named, the run goes on as ever.
TEST(SlipsE2E, EverySlipIsNamedWithFileLineAndKey) {
  for (const auto& bin : kBoth) {
    SCOPED_TRACE(bin);
    Bbs bbs;
    std::vector<std::string> lines = bbs.Lines();
    lines.insert(lines.begin() + 5, "MAXLINES 1");  // line 6: holds LINES, so it is known
    lines.push_back("[INFO]");                      // line 9
    lines.push_back("BBSNAM Die Alte Muehle");      // line 10
    lines.push_back("LINES 1");                     // line 11
    lines.push_back("[DESCRIPTONS]");               // line 12
    lines.push_back("ININFO Eingang");              // line 13: under the unknown section
    lines.push_back("[FORMATS] ; the forms");       // line 14
    bbs.Write(lines);
    const std::string cfg = bbs.dir / "MIVOK.CFG";
    ProcResult r = RunIn(bin, bbs.dir.path(), {}, {"-q"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(AfterBanner(r.out),
              (std::vector<std::string>{
                  "  Verarbeitung abgeschlossen!",
                  NoticeRow(cfg, 10, "BBSNAM unbekannt (BBSNAME gemeint?)"),
                  AsciiShown(NoticeRow(cfg, 11, "LINES geh\x94rt in [INIT]")),
                  NoticeRow(cfg, 12, "[DESCRIPTONS] unbekannt ([DESCRIPTIONS] gemeint?)"),
                  NoticeRow(cfg, 14, "Text nach [FORMATS]: kein Abschnittskopf")}))
        << r.out;
    // The bulletins as ever, without a name in their header.
    EXPECT_TRUE(mivok::test::SameBytes(
        mivok::test::Bulletin(mivok::test::PageLayout("", mivok::test::Headings{}, ""), {}),
        ReadFile(bbs.dir / "out/IN.BBS")));
  }
}

// A tab between key and value works as a blank; a file without [INIT] has
// every key named as outside its section, and stops on LINES.
TEST(SlipsE2E, TabReadsAsBlankAndMissingInitIsNamed) {
  for (const auto& bin : kBoth) {
    SCOPED_TRACE(bin);
    Bbs bbs;
    std::vector<std::string> lines = bbs.Lines();
    lines[3] = "OUTPATH\t" + bbs.dir / "out";
    lines[4] = "LINES\t1";
    bbs.Write(lines);
    ProcResult r = RunIn(bin, bbs.dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(AfterBanner(r.out), (std::vector<std::string>{"  Verarbeitung abgeschlossen!"}))
        << r.out;
    EXPECT_TRUE(FileExists(bbs.dir / "out/IN.BBS"));

    Bbs noInit;
    lines = noInit.Lines();
    lines.erase(lines.begin());
    noInit.Write(lines);
    const std::string cfg = noInit.dir / "MIVOK.CFG";
    r = RunIn(bin, noInit.dir.path());
    EXPECT_EQ(r.exitCode, 99) << r.out;
    std::vector<std::string> expected = {"  Lade CFG Einstellungen...", "",
                                         " Fehler! (MIVOK.CFG, Lines-Angabe)", ""};
    const char* keys[] = {"LOGFILENAME", "LOGFILEPATH", "OUTPATH", "LINES", "INFNAME", "OUTFNAME"};
    for (int i = 0; i < 6; ++i) {
      expected.push_back(
          AsciiShown(NoticeRow(cfg, i + 1, std::string(keys[i]) + " geh\x94rt in [INIT]")));
    }
    EXPECT_EQ(AfterBanner(r.out), expected) << r.out;
    EXPECT_TRUE(noInit.NoBulletins());
  }
}

// On Linux an empty directory is a setting forgotten; "/" is the root.
TEST(SlipsE2E, EmptyDirectoryStopsWith3) {
  for (const auto& bin : kBoth) {
    SCOPED_TRACE(bin);
    for (int which : {2, 3}) {
      Bbs bbs;
      std::vector<std::string> lines = bbs.Lines();
      lines[which] = which == 2 ? "LOGFILEPATH ; none" : "OUTPATH";
      bbs.Write(lines);
      ProcResult r = RunIn(bin, bbs.dir.path());
      EXPECT_EQ(r.exitCode, 3) << r.out;
      std::vector<std::string> expected;
      if (which == 2) {
        expected = {kLogPathMessage,
                    "  > LOGFILEPATH ist leer oder fehlt (fuer das Wurzelverzeichnis / angeben)"};
      } else {
        expected = {kOutPathMessage,
                    "  > OUTPATH ist leer oder fehlt (fuer das Wurzelverzeichnis / angeben)"};
      }
      EXPECT_EQ(AfterBanner(r.out), expected) << r.out;
      EXPECT_TRUE(bbs.NoBulletins());
    }
  }
}

// "sudo mivok" by hand over the BBS's bulletins: the new files are the BBS
// account's as the old ones were, with their mode, so its next run can
// replace them.  Needs root's right to give files away.
TEST(SlipsE2E, RootRunKeepsTheOwnerAndGroupOfTheBulletins) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give files to another user";
  for (const auto& bin : kBoth) {
    SCOPED_TRACE(bin);
    Bbs bbs;
    bbs.Write(bbs.Lines());
    const struct {
      std::string name;
      uid_t uid;
      gid_t gid;
      mode_t mode;
    } files[] = {{"IN.BBS", 4242, 4343, 0666}, {"OUT.BBS", 4244, 4345, 0646}};
    for (const auto& f : files) {
      const std::string path = bbs.dir / ("out/" + f.name);
      WriteFile(path, "yesterday");
      ASSERT_EQ(::chown(path.c_str(), f.uid, f.gid), 0);
      ASSERT_EQ(::chmod(path.c_str(), f.mode), 0);
    }
    ProcResult r = RunIn(bin, bbs.dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const auto& f : files) {
      const std::string path = bbs.dir / ("out/" + f.name);
      struct stat st {};
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, f.uid) << f.name;
      EXPECT_EQ(st.st_gid, f.gid) << f.name;
      EXPECT_EQ(st.st_mode & 07777, f.mode) << f.name;
      EXPECT_NE(ReadFile(path), "yesterday") << f.name;
    }
  }
}

}  // namespace
}  // namespace mivok_e2e
