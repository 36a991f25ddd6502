// Faults met end to end with the built programs: refused and missing output
// places, logs that cannot be read or change while they are read, path
// length limits, a settings file that is no file, and a screen that cannot
// be written.  Each case checks the exit code, the message and the state of
// both bulletin files afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace mivok_e2e {
namespace {

const std::vector<std::string> kBoth = {MivokBin(), Mivok2Bin()};

// One inbound session of today, as the front-end writes it.
std::string Session(const std::string& name, const std::string& time = "10:00") {
  std::string t = TodayStamp();
  auto line = [&](const std::string& sec, const std::string& msg) {
    return "+ " + t + " " + time + ":" + sec + " MAIL " + msg + "\r\n";
  };
  return line("01", "Incoming call at 14400 bps") + line("02", "Name: " + name) +
         line("02", "Address: 2:240/1") + line("03", " SEND MAILPKT.PKT (2048 bytes)") +
         line("04", "End of mail session") + line("05", "Incoming session for " + name);
}

struct Install {
  TempDir dir;
  Install() {
    MakeDir(dir / "logs");
    MakeDir(dir / "out");
  }
  void Config(const std::string& lines = "1", const std::string& inName = "IN.BBS",
              const std::string& outName = "OUT.BBS", const std::string& logName = "LINE%_.LOG",
              const std::string& logPath = "") const {
    WriteFile(dir / "MIVOK.CFG", "[INIT]\r\nLOGFILENAME " + logName + "\r\nLOGFILEPATH " +
                                     (logPath.empty() ? dir / "logs" : logPath) + "\r\nOUTPATH " +
                                     (dir / "out") + "\r\nLINES " + lines + "\r\nINFNAME " +
                                     inName + "\r\nOUTFNAME " + outName + "\r\n");
  }
  // The settings for one line, whose log LINE1.LOG holds `log`.
  void OneLine(const std::string& log) const {
    Config();
    WriteFile(dir / "logs/LINE1.LOG", log);
  }
  std::string In() const { return dir / "out/IN.BBS"; }
  std::string Out() const { return dir / "out/OUT.BBS"; }
};

// Pages of a bulletin as the layout has them: 23 lines each, the page text
// "(Seite m/n)" in every footer, and the file ends with the pause line.
void ExpectWellFormed(const std::string& bytes, const std::string& what) {
  int pages = 0;
  for (std::size_t p = bytes.find("(Seite "); p != std::string::npos;
       p = bytes.find("(Seite ", p + 1)) {
    ++pages;
  }
  ASSERT_GE(pages, 1) << what;
  int lineEnds = 0;
  for (std::size_t p = bytes.find("\r\n"); p != std::string::npos; p = bytes.find("\r\n", p + 2)) {
    ++lineEnds;
  }
  EXPECT_EQ(lineEnds, 23 * pages) << what;
  std::string last = "(Seite " + std::to_string(pages) + "/" + std::to_string(pages) + ")";
  EXPECT_NE(bytes.find(last), std::string::npos) << what;
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(bytes.size() - 4), "\x01\x0C\r\n") << what;
}

// The run-time error stop's line: on the screen in mivok, on the error
// output in mivok2; either way it names the number and its message.
void ExpectErrorStop(const ProcResult& r, const std::string& bin, int code,
                     const std::string& message) {
  std::string where = bin == Mivok2Bin() ? r.err : r.out;
  std::string number = "Laufzeitfehler " + std::to_string(code);
  EXPECT_NE(where.find(number), std::string::npos) << bin << "\nout:\n"
                                                   << r.out << "err:\n"
                                                   << r.err;
  EXPECT_NE(where.find(message), std::string::npos) << bin << "\n" << where;
  EXPECT_EQ(r.out.find("Verarbeitung abgeschlossen!"), std::string::npos) << r.out;
}

// A bulletin that cannot be created stops the run with the system's number;
// the inbound bulletin's new file, begun first, does not stay behind.
TEST(FaultsE2E, BulletinThatCannotBeCreated) {
  struct Case {
    const char* what;
    std::string inName, outName;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"inbound in a missing subdirectory", "sub\\IN.BBS", "OUT.BBS", 3, "Pfad nicht gefunden"},
      {"outbound in a missing subdirectory", "IN.BBS", "sub\\OUT.BBS", 3, "Pfad nicht gefunden"},
      {"inbound name is the directory itself", "", "OUT.BBS", 5, "Zugriff auf Datei verweigert"},
  };
  for (const std::string& bin : kBoth) {
    for (const Case& c : cases) {
      SCOPED_TRACE(bin + ", " + c.what);
      Install s;
      s.Config("1", c.inName, c.outName);
      WriteFile(s.dir / "logs/LINE1.LOG", Session("Nordlicht"));
      ProcResult r = RunIn(bin, s.dir.path());
      EXPECT_EQ(r.exitCode, c.code);
      ExpectErrorStop(r, bin, c.code, c.message);
      EXPECT_TRUE(std::filesystem::is_empty(s.dir / "out"));
    }
  }
}

TEST(FaultsE2E, ReadOnlyOutputDirectory) {
  for (const std::string& bin : kBoth) {
    SCOPED_TRACE(bin);
    Install s;
    s.OneLine(Session("Nordlicht"));
    chmod((s.dir / "out").c_str(), 0555);
    if (SkipWithoutPermissions("0555 bulletin directory")) return;
    ProcResult r = RunIn(bin, s.dir.path());
    EXPECT_EQ(r.exitCode, 5);
    ExpectErrorStop(r, bin, 5, "Zugriff auf Datei verweigert");
    EXPECT_FALSE(FileExists(s.In()));
    EXPECT_FALSE(FileExists(s.Out()));
  }
}

// Logs that cannot be read are skipped and named after the closing line; the
// readable one is listed.
TEST(FaultsE2E, UnreadableLogsAreSkippedAndNamed) {
  struct Case {
    const char* what;
    bool needsPermissions;
  };
  const Case cases[] = {{"log is a directory", false}, {"log without read permission", true}};
  for (const std::string& bin : kBoth) {
    for (const Case& c : cases) {
      SCOPED_TRACE(bin + ", " + c.what);
      Install s;
      s.Config("2");
      WriteFile(s.dir / "logs/LINE2.LOG", Session("Nordlicht"));
      if (c.needsPermissions) {
        WriteFile(s.dir / "logs/LINE1.LOG", Session("Geheim"));
        chmod((s.dir / "logs/LINE1.LOG").c_str(), 0);
        if (SkipWithoutPermissions(c.what)) continue;
      } else {
        MakeDir(s.dir / "logs/LINE1.LOG");
      }
      ProcResult r = RunIn(bin, s.dir.path());
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out.find("Fehler"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("  Verarbeitung abgeschlossen!\n  Hinweis: Logfile 1 nicht lesbar: "),
                std::string::npos)
          << r.out;
      std::string in = ReadFile(s.In());
      ExpectWellFormed(in, "inbound");
      ExpectWellFormed(ReadFile(s.Out()), "outbound");
      EXPECT_NE(in.find("Nordlicht"), std::string::npos);
      EXPECT_EQ(in.find("Geheim"), std::string::npos);
    }
  }
}

// Another process changes the log while the run is in the middle of it:
// appending a session, or cutting the file to nothing.  The run goes on to
// the log's new end: an appended session is listed; after the cut there is
// nothing more to read.  Both bulletins are whole.  A log of 1 MB is read
// block by block and held after its first block; a log of 13 MB is looked
// at through windows of 4 MB, the next one mapped ahead by a thread of its
// own, and is held as that thread maps the third window (asked for once the
// first window is read: the run's first session is then in hand).
TEST(FaultsE2E, LogChangedWhileRead) {
  enum class Change { kAppend, kTruncate };
  for (std::size_t size : {std::size_t{1} << 20, std::size_t{13} << 20}) {
    // A first session, then another day's lines: more than the reader's
    // first block, or than three windows.
    std::string log = Session("Erster", "01:00");
    std::string line = "+ " + OtherDayStamp() + " 12:00:00 MAIL  RECV 0000FFFE.MO1 (1 bytes)\r\n";
    while (log.size() < size) log += line;
    for (const std::string& bin : kBoth) {
      for (Change change : {Change::kAppend, Change::kTruncate}) {
        SCOPED_TRACE(bin + (change == Change::kAppend ? ", appended, " : ", truncated, ") +
                     std::to_string(size) + " bytes");
        Install s;
        s.Config();
        std::string logPath = s.dir / "logs/LINE1.LOG";
        WriteFile(logPath, log);
        const bool mapped = size > (std::size_t{4} << 20);
        CallHold hold("LINE1.LOG", mapped ? "mmap" : "read", mapped ? 3 : 2);
        const auto [held, r] = RunHeld(bin, s.dir.path(), hold, [&] {
          if (change == Change::kAppend) {
            std::ofstream f(logPath, std::ios::binary | std::ios::app);
            f << Session("Nachzuegler", "02:00");
          } else {
            EXPECT_EQ(truncate(logPath.c_str(), 0), 0);
          }
        });
        ASSERT_TRUE(held);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        std::string in = ReadFile(s.In());
        ExpectWellFormed(in, "inbound");
        ExpectWellFormed(ReadFile(s.Out()), "outbound");
        EXPECT_NE(in.find("Erster"), std::string::npos) << in;
        EXPECT_EQ(in.find("Nachzuegler") != std::string::npos, change == Change::kAppend) << in;
      }
    }
  }
}

// mivok cuts a log path to 79 characters before opening it, so a path of 80
// names the log of its first 79 characters; mivok2 takes 255.
TEST(FaultsE2E, LogPathLengthLimits) {
  struct Case {
    std::string bin;
    std::size_t length;  // of the whole path: LOGFILEPATH, a backslash, the name
    bool cut;            // the program opens the path's first 79 characters
  };
  const Case cases[] = {
      {MivokBin(), 79, false},  {MivokBin(), 80, true},    {MivokBin(), 255, true},
      {Mivok2Bin(), 80, false}, {Mivok2Bin(), 255, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bin + ", " + std::to_string(c.length));
    Install s;
    std::string logDir = s.dir / "logs";
    std::size_t prefix = logDir.size() + 1;  // the backslash the program adds
    ASSERT_LT(prefix + 12, 79u) << "temporary directory path too long for this test";
    std::string name(c.length - prefix - 4, 'L');
    name += ".LOG";
    s.Config("1", "IN.BBS", "OUT.BBS", name, logDir);
    WriteFile(logDir + "/" + name, Session("Volle Laenge"));
    // The file named by the first 79 characters of the path.
    std::string cutName = name.substr(0, 79 - prefix);
    if (c.length > 79) WriteFile(logDir + "/" + cutName, Session("Gekuerzt"));
    ProcResult r = RunIn(c.bin, s.dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    std::string in = ReadFile(s.In());
    ExpectWellFormed(in, "inbound");
    EXPECT_EQ(in.find("Volle Laenge") != std::string::npos, !c.cut) << in;
    EXPECT_EQ(in.find("Gekuerzt") != std::string::npos, c.cut) << in;
  }
}

// A directory named MIVOK.CFG is no settings file (2); a file that cannot be
// read counts as empty, so LINES is missing (99).
TEST(FaultsE2E, SettingsFileThatCannotBeRead) {
  for (const std::string& bin : kBoth) {
    SCOPED_TRACE(bin);
    {
      Install s;
      MakeDir(s.dir / "MIVOK.CFG");
      ProcResult r = RunIn(bin, s.dir.path());
      EXPECT_EQ(r.exitCode, 2);
      EXPECT_NE(r.out.find("  Fehler 2 :  Datei nicht gefunden (MIVOK.CFG)"), std::string::npos)
          << r.out;
      EXPECT_FALSE(FileExists(s.In()));
      EXPECT_FALSE(FileExists(s.Out()));
    }
    {
      Install s;
      s.Config();
      chmod((s.dir / "MIVOK.CFG").c_str(), 0);
      if (SkipWithoutPermissions("unreadable MIVOK.CFG")) continue;
      ProcResult r = RunIn(bin, s.dir.path());
      EXPECT_EQ(r.exitCode, 99);
      EXPECT_NE(r.out.find(" Fehler! (MIVOK.CFG, Lines-Angabe)"), std::string::npos) << r.out;
      EXPECT_FALSE(FileExists(s.In()));
      EXPECT_FALSE(FileExists(s.Out()));
    }
  }
}

// Runs bin in cwd with its standard output a pipe whose reading end is
// already closed; gives the exit code and the error output.
ProcResult RunIntoClosedPipe(const std::string& bin, const std::string& cwd) {
  ProcResult r;
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return r;
  close(outPipe[0]);
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(errPipe[0]);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    char* argv[] = {const_cast<char*>(bin.c_str()), nullptr};
    char lang[] = "LANG=C";
    char* envp[] = {lang, nullptr};
    execve(bin.c_str(), argv, envp);
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(errPipe[0], buf, sizeof buf)) > 0) r.err.append(buf, static_cast<size_t>(n));
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  return r;
}

// The screen itself cannot be written (nobody reads the pipe): the run-time
// error stop with a write error, told on the error output.  The report goes
// out at the end, so both bulletins are already whole.
TEST(FaultsE2E, ScreenWriteIntoClosedPipe) {
  for (const std::string& bin : kBoth) {
    SCOPED_TRACE(bin);
    Install s;
    s.OneLine(Session("Nordlicht"));
    ProcResult r = RunIntoClosedPipe(bin, s.dir.path());
    EXPECT_EQ(r.exitCode, 101);
    std::string name = bin == MivokBin() ? "mivok" : "mivok2";
    EXPECT_EQ(r.err.rfind(name + ": Laufzeitfehler 101 (Schreibfehler auf Diskette/Platte)", 0), 0u)
        << r.err;
    std::string in = ReadFile(s.In());
    ExpectWellFormed(in, "inbound");
    ExpectWellFormed(ReadFile(s.Out()), "outbound");
    EXPECT_NE(in.find("Nordlicht"), std::string::npos);
  }
}

// ----- Bulletins replaced whole -----

// A day of sessions: enough for three inbound pages.
std::string Day(int sessions) {
  std::string log;
  for (int i = 0; i < sessions; ++i) {
    char time[32];
    std::snprintf(time, sizeof time, "%02d:%02d", i / 60, i % 60);
    log += Session("Box " + std::to_string(i), time);
  }
  return log;
}

// While the run writes today's bulletin, the name still shows yesterday's
// whole file; a reader that opened it before keeps it; then it is replaced
// in one step, keeping its permissions, and a link keeps pointing where it
// pointed.
TEST(FaultsE2E, BulletinIsOnlyEverRenamedIntoPlace) {
  for (const std::string& bin : kBoth) {
    SCOPED_TRACE(bin);
    Install s;
    s.OneLine(Day(40));
    WriteFile(s.In(), "yesterday in");
    ASSERT_EQ(chmod(s.In().c_str(), 0640), 0);
    // The outbound bulletin is a link to the file the BBS reads.
    MakeDir(s.dir / "real");
    WriteFile(s.dir / "real/OUT.BBS", "yesterday out");
    std::filesystem::create_symlink(s.dir / "real/OUT.BBS", s.Out());
    struct stat before {};
    ASSERT_EQ(stat(s.In().c_str(), &before), 0);
    std::ifstream reader(s.In(), std::ios::binary);

    CallHold hold("IN.BBS.mivok-*", "write", 20);
    const auto [held, r] = RunHeld(bin, s.dir.path(), hold, [&] {
      EXPECT_EQ(ReadFile(s.In()), "yesterday in");
      EXPECT_EQ(ReadFile(s.Out()), "yesterday out");
      const std::string pid = std::to_string(hold.HeldPid());
      EXPECT_EQ(Entries(s.dir / "out"),
                (std::vector<std::string>{"IN.BBS", "IN.BBS.mivok-" + pid + ".tmp", "OUT.BBS"}));
    });
    ASSERT_TRUE(held);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    ExpectWellFormed(ReadFile(s.In()), "inbound");
    ExpectWellFormed(ReadFile(s.dir / "real/OUT.BBS"), "outbound");
    EXPECT_TRUE(std::filesystem::is_symlink(s.Out()));
    EXPECT_EQ(Entries(s.dir / "out"), (std::vector<std::string>{"IN.BBS", "OUT.BBS"}));
    EXPECT_EQ(Entries(s.dir / "real"), std::vector<std::string>{"OUT.BBS"});
    struct stat after {};
    ASSERT_EQ(stat(s.In().c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    std::string old((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
    EXPECT_EQ(old, "yesterday in");
  }
}

// Each new bulletin is flushed to the disk before it takes the old one's
// place: a crash of the machine right after the rename leaves the whole new
// bulletin, never an empty name.
TEST(FaultsE2E, NewBulletinIsOnTheDiskBeforeItIsRenamedIntoPlace) {
  for (const std::string& bin : kBoth) {
    SCOPED_TRACE(bin);
    Install s;
    s.OneLine(Day(3));
    WriteFile(s.In(), "yesterday in");
    const std::string trace = s.dir / "calls";
    ProcResult r = RunIn(bin, s.dir.path(), CallTraceEnv(trace));
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::vector<std::string> calls;
    std::istringstream lines(ReadFile(trace));
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
    for (const std::string name : {"IN.BBS", "OUT.BBS"}) {
      SCOPED_TRACE(name);
      // The rename that puts the new file in place, whatever its name was.
      const std::string suffix = " " + name;
      const auto rename = std::find_if(calls.begin(), calls.end(), [&](const std::string& c) {
        return c.rfind("rename ", 0) == 0 && c.size() > 7 + suffix.size() &&
               c.compare(c.size() - suffix.size(), suffix.size(), suffix) == 0;
      });
      ASSERT_NE(rename, calls.end()) << ReadFile(trace);
      const std::string temp = rename->substr(7, rename->size() - 7 - suffix.size());
      EXPECT_NE(temp, name);
      const auto sync = std::find_if(calls.begin(), rename, [&](const std::string& c) {
        return c == "fsync " + temp || c == "fdatasync " + temp;
      });
      EXPECT_NE(sync, rename) << ReadFile(trace);
    }
    ExpectWellFormed(ReadFile(s.In()), "inbound");
  }
}

// SIGTERM and SIGHUP end the run wherever it is held (opening or reading a
// log, writing either bulletin): the process ends by the signal, yesterday's
// bulletins stay and no new file is left.
TEST(FaultsE2E, SignalsEndTheRunAndKeepYesterdaysBulletins) {
  const struct {
    const char* file;
    const char* call;
    int count;
  } points[] = {{"LINE1.LOG", "open", 1},
                {"LINE1.LOG", "read", 2},
                {"IN.BBS.mivok-*", "write", 1},
                {"OUT.BBS.mivok-*", "write", 23}};
  for (const std::string& bin : kBoth) {
    for (const auto& point : points) {
      for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(bin + " " + point.call + " " + point.file + " " + strsignal(signal));
        Install s;
        s.OneLine(Day(40) + std::string(1 << 20, '\n'));
        WriteFile(s.In(), "yesterday in");
        WriteFile(s.Out(), "yesterday out");
        CallHold hold(point.file, point.call, point.count);
        const auto [held, r] = RunHeldAndSignal(bin, s.dir.path(), hold, signal);
        ASSERT_TRUE(held);
        EXPECT_EQ(r.signal, signal) << r.exitCode << r.out << r.err;
        EXPECT_EQ(ReadFile(s.In()), "yesterday in");
        EXPECT_EQ(ReadFile(s.Out()), "yesterday out");
        EXPECT_EQ(Entries(s.dir / "out"), (std::vector<std::string>{"IN.BBS", "OUT.BBS"}));
      }
    }
  }
}

// Another run puts its bulletin in place just as this one reads back where
// the bulletin's name leads (held between the open and the reading of the
// name): the kernel then names the file opened "IN.BBS (deleted)", which is
// no name to write to, and the name is asked for again.  A file that
// happens to be called so is another file and stays as it is.
TEST(FaultsE2E, BulletinReplacedWhileItsNameIsReadBack) {
  for (bool namesake : {false, true}) {
    SCOPED_TRACE(namesake ? "a file named as the kernel names the old one" : "no such file");
    Install s;
    s.OneLine(Day(3));
    WriteFile(s.In(), "yesterday in");
    const std::string deleted = s.In() + " (deleted)";
    if (namesake) WriteFile(deleted, "another file");
    CallHold hold("IN.BBS", "readlink", 1);
    const auto [held, r] = RunHeld(MivokBin(), s.dir.path(), hold, [&] {
      WriteFile(s.dir / "out/other", "another run's in");
      ASSERT_EQ(std::rename((s.dir / "out/other").c_str(), s.In().c_str()), 0);
    });
    ASSERT_TRUE(held);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    ExpectWellFormed(ReadFile(s.In()), "inbound");
    std::vector<std::string> expected = {"IN.BBS", "OUT.BBS"};
    if (namesake) {
      expected.insert(expected.begin() + 1, "IN.BBS (deleted)");
      EXPECT_EQ(ReadFile(deleted), "another file");
    }
    EXPECT_EQ(Entries(s.dir / "out"), expected);
  }
}

// A run killed outright leaves its new file; the next run knows it by its
// name and its process being gone, and removes it.
TEST(FaultsE2E, NewFileOfAKilledRunIsRemovedByTheNext) {
  Install s;
  s.OneLine(Day(3));
  WriteFile(s.In(), "yesterday in");
  {
    CallHold hold("IN.BBS.mivok-*", "write", 1);
    const auto [held, r] = RunHeldAndSignal(MivokBin(), s.dir.path(), hold, SIGKILL);
    ASSERT_TRUE(held);
    EXPECT_EQ(r.signal, SIGKILL);
  }
  EXPECT_EQ(Entries(s.dir / "out").size(), 3u);
  EXPECT_EQ(ReadFile(s.In()), "yesterday in");
  ProcResult r = RunIn(MivokBin(), s.dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(Entries(s.dir / "out"), (std::vector<std::string>{"IN.BBS", "OUT.BBS"}));
  ExpectWellFormed(ReadFile(s.In()), "inbound");
}

// Eight runs at once, again and again: each one's bulletins are whole, so
// whichever finishes last leaves what a single run leaves.
TEST(FaultsE2E, OverlappingRunsLeaveWholeBulletins) {
  Install s;
  s.OneLine(Day(120));
  ASSERT_EQ(RunIn(MivokBin(), s.dir.path()).exitCode, 0);
  const std::string in = ReadFile(s.In()), out = ReadFile(s.Out());
  ExpectWellFormed(in, "inbound");
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<ProcResult> results(8);
    std::vector<std::thread> runs;
    for (ProcResult& r : results)
      runs.emplace_back([&s, &r] { r = RunIn(MivokBin(), s.dir.path()); });
    for (std::thread& t : runs) t.join();
    for (const ProcResult& r : results) EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(ReadFile(s.In()) == in);
    EXPECT_TRUE(ReadFile(s.Out()) == out);
    EXPECT_EQ(Entries(s.dir / "out"), (std::vector<std::string>{"IN.BBS", "OUT.BBS"}));
  }
}

// Where no /proc is mounted (a chroot, a container without it), the names
// the bulletins lead to are resolved without it: the run writes the same
// bulletins, in place of yesterday's or new.
TEST(FaultsE2E, BulletinsAreTheSameWithoutProc) {
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no mount namespace to hide /proc in (unshare -rm)";
  }
  for (const std::string& bin : kBoth) {
    for (bool yesterday : {false, true}) {
      SCOPED_TRACE(bin + (yesterday ? ", yesterday's bulletins there" : ", no bulletins yet"));
      Install plain, s;
      plain.OneLine(Day(30));
      s.OneLine(Day(30));
      ASSERT_EQ(RunIn(bin, plain.dir.path()).exitCode, 0);
      if (yesterday) {
        WriteFile(s.In(), "yesterday in");
        WriteFile(s.Out(), "yesterday out");
      }
      const std::string script =
          "mount -t tmpfs tmpfs /proc && test ! -e /proc/self && exec '" + bin + "' > screen";
      ASSERT_EQ(std::system(
                    ("cd '" + s.dir.path() + "' && unshare -rm sh -c \"" + script + "\"").c_str()),
                0)
          << ReadFile(s.dir / "screen");
      EXPECT_TRUE(ReadFile(s.In()) == ReadFile(plain.In()));
      EXPECT_TRUE(ReadFile(s.Out()) == ReadFile(plain.Out()));
      EXPECT_EQ(Entries(s.dir / "out"), (std::vector<std::string>{"IN.BBS", "OUT.BBS"}));
    }
  }
}

// A full disk (a small file system of its own) while today's bulletins are
// written: the run ends with 101 and yesterday's bulletins stay whole.
TEST(FaultsE2E, FullDiskKeepsYesterdaysBulletins) {
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no mount namespace for a small tmpfs (unshare -rm)";
  }
  for (const std::string& bin : kBoth) {
    SCOPED_TRACE(bin);
    Install s;
    s.OneLine(Day(200));
    MakeDir(s.dir / "after");
    // 16 pages of 4 KB: yesterday's bulletins take one each, a filler all
    // but one of the rest; the run's output is seen through a copy.
    const std::string script =
        "set -e; mount -t tmpfs -o size=64k tmpfs out; "
        "printf 'yesterday in' > out/IN.BBS; printf 'yesterday out' > out/OUT.BBS; "
        "dd if=/dev/zero of=out/filler bs=4096 count=13 2>/dev/null; rm -f after/*; "
        "set +e; '" +
        bin +
        "' > after/screen; echo \\$? > after/code; "
        "cp -a out/. after/";
    ASSERT_EQ(
        std::system(("cd '" + s.dir.path() + "' && unshare -rm sh -c \"" + script + "\"").c_str()),
        0);
    EXPECT_EQ(ReadFile(s.dir / "after/code"), "101\n") << ReadFile(s.dir / "after/screen");
    EXPECT_EQ(ReadFile(s.dir / "after/IN.BBS"), "yesterday in");
    EXPECT_EQ(ReadFile(s.dir / "after/OUT.BBS"), "yesterday out");
    EXPECT_EQ(Entries(s.dir / "after"),
              (std::vector<std::string>{"IN.BBS", "OUT.BBS", "code", "filler", "screen"}));
  }
}

// A heap that has no block of 100 KB left ends the run with the memory
// message and 77 (333 as DOS hands it on), before anything is written.
TEST(FaultsE2E, ATightHeapEndsWithTheMemoryMessage) {
#ifndef HEAP_LIMIT_LIB
  GTEST_SKIP() << "the sanitizers' allocator cannot be made tight from outside";
#else
  for (const std::string& bin : kBoth) {
    SCOPED_TRACE(bin);
    Install s;
    s.OneLine(Session("Nordlicht"));
    ProcResult r = RunIn(bin, s.dir.path(),
                         {std::string("LD_PRELOAD=") + HEAP_LIMIT_LIB, "MIVOK_HEAP_LIMIT=102400"});
    EXPECT_EQ(r.exitCode, 77) << r.out << r.err;
    EXPECT_NE(r.out.find("mivok benoetigt "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" Bytes mehr Speicher!"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::is_empty(s.dir / "out"));
  }
#endif
}

// Logs that are no regular files (a pipe nobody writes to, an endless
// device) are skipped as logs that cannot be read, and the run ends.
TEST(FaultsE2E, LogsThatAreNoRegularFilesAreSkipped) {
  for (const std::string& bin : kBoth) {
    SCOPED_TRACE(bin);
    Install s;
    s.Config("3");
    ASSERT_EQ(mkfifo((s.dir / "logs/LINE1.LOG").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", s.dir / "logs/LINE2.LOG");
    WriteFile(s.dir / "logs/LINE3.LOG", Session("Nordlicht"));
    ProcResult r = RunIn(bin, s.dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Hinweis: Logfile 1 nicht lesbar"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Hinweis: Logfile 2 nicht lesbar"), std::string::npos) << r.out;
    EXPECT_NE(ReadFile(s.In()).find("Nordlicht"), std::string::npos);
  }
}

// A bulletin that would be a log or MIVOK.CFG stops the run before anything
// is written; every file stays as it was.
TEST(FaultsE2E, BulletinNamedLikeAnInputStopsTheRun) {
  struct Case {
    const char* what;
    std::string outPath, inName, outName;
    bool outIsLinkToLog;
    std::string message;
  };
  for (const std::string& bin : kBoth) {
    Install s;
    const Case cases[] = {
        {"INFNAME is the log in other letters", s.dir / "logs", "line1.log", "OUT.BBS", false,
         "(InfName): Ausgabedatei ist zugleich Logfile 1"},
        {"INFNAME is MIVOK.CFG", s.dir.path(), "MIVOK.CFG", "OUT.BBS", false,
         "(InfName): Ausgabedatei ist zugleich MIVOK.CFG"},
        {"OUTFNAME is a link to the log", s.dir / "out", "IN.BBS", "OUT.BBS", true,
         "(OutfName): Ausgabedatei ist zugleich Logfile 1"},
        {"both bulletins one file", s.dir / "out", "SAME.BBS", "same.bbs", false,
         "(OutfName): Ausgabedatei ist zugleich InfName"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(bin + ", " + c.what);
      const std::string config =
          "[INIT]\r\nLOGFILENAME LINE%_.LOG\r\nLOGFILEPATH " + (s.dir / "logs") + "\r\nOUTPATH " +
          c.outPath + "\r\nLINES 1\r\nINFNAME " + c.inName + "\r\nOUTFNAME " + c.outName + "\r\n";
      WriteFile(s.dir / "MIVOK.CFG", config);
      const std::string log = Session("Nordlicht");
      WriteFile(s.dir / "logs/LINE1.LOG", log);
      std::filesystem::remove(s.Out());
      if (c.outIsLinkToLog) std::filesystem::create_symlink(s.dir / "logs/LINE1.LOG", s.Out());
      ProcResult r = RunIn(bin, s.dir.path());
      EXPECT_EQ(r.exitCode, 98) << r.out << r.err;
      EXPECT_NE(r.out.find("  Fehler in MIVOK.CFG " + c.message), std::string::npos) << r.out;
      EXPECT_EQ(ReadFile(s.dir / "logs/LINE1.LOG"), log);
      EXPECT_EQ(ReadFile(s.dir / "MIVOK.CFG"), config);
      EXPECT_EQ(Entries(s.dir / "logs"), std::vector<std::string>{"LINE1.LOG"});
      EXPECT_EQ(Entries(s.dir / "out"), c.outIsLinkToLog ? std::vector<std::string>{"OUT.BBS"}
                                                         : std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace mivok_e2e
