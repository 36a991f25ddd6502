// What a sysop sees on a real terminal: the programs run inside a private
// tmux server (an 80x25 pane with a plain shell), and the test reads the
// pane back with its colours.  Checked are the banner's colours, the rows
// the run leaves, the colours after the end, scrolling from the bottom row,
// the fault screens, NO_COLOR, TERM=dumb, Ctrl-C while a log's open or read blocks
// and the progress of --import.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"

namespace mivok_e2e {
namespace {

using Row = PaneRow;

std::string Text(const Row& row) {
  std::string s;
  for (const PaneCell& c : row) s += c.glyph;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool AnyColour(const Row& row) {
  for (const PaneCell& c : row) {
    if (c.fg != -1 || c.bg != -1) return true;
  }
  return false;
}

// A tmux server of its own, one 80x25 pane running a plain bash.
class Pane {
 public:
  explicit Pane(const std::string& home) {
    tmux_ = TmuxServer("/dev/null");
    std::string shell = "env -i HOME=" + home +
                        " TERM=xterm-256color PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8"
                        " PS1='$ ' bash --norc --noprofile";
    ok_ = std::system((tmux_ + " new-session -d -x 80 -y 25 -s t -c " + ShellQuote(home) + " " +
                       ShellQuote(shell) + " \\; set -g status off >/dev/null 2>&1")
                          .c_str()) == 0;
  }
  ~Pane() { (void)!std::system((tmux_ + " kill-server >/dev/null 2>&1").c_str()); }
  bool ok() const { return ok_; }

  // Types the line and Enter.
  void Type(const std::string& line) {
    Tmux("send-keys -t t -l " + ShellQuote(line));
    Tmux("send-keys -t t Enter");
  }
  // Appends everything the pane's programs write to `file`.
  void Record(const std::string& file) {
    Tmux("pipe-pane -t t " + ShellQuote("cat >> " + ShellQuote(file)));
  }
  void Key(const std::string& key) { Tmux("send-keys -t t " + key); }
  std::string Capture(bool colours) {
    return ShellOutput(tmux_ + " capture-pane -p " + (colours ? "-e " : "") + "-t t");
  }
  // What ends a typed command line: the shell prints the exit code, then
  // signals a tmux channel (a signal given before anyone waits is kept).
  // "R""C=" so that the typed line itself never reads as the result.
  std::string ExitCodeSuffix() const {
    return "; echo \"R\"\"C=$?\"; " + tmux_ + " wait-for -S done";
  }
  // Waits for the line typed with ExitCodeSuffix to end and for the shell's
  // next prompt to stand under the exit code: the prompt is drawn after the
  // channel's signal, and the tests read the pane with it.  Returns the exit
  // code shown, or -1 when that screen did not come within two minutes (a
  // deadline for a hanging program only, never a pace).
  int WaitExitCode() {
    if (std::system(("timeout 120 " + tmux_ + " wait-for done").c_str()) != 0) return -1;
    // The prompt row may hold keys typed ahead already.
    const std::regex endOfCommand("(^|\n)RC=([0-9]+)\n\\$( |\n|$)");
    std::smatch m;
    std::string text;
    if (!WaitScreen(false, [&](const std::string& t) {
          text = t;
          return std::regex_search(text, m, endOfCommand);
        })) {
      return -1;
    }
    return std::atoi(m.str(2).c_str());
  }
  // Looks at the pane until `shows` holds of what it captures; false when it
  // did not within two minutes (a deadline for a hanging program only, never
  // a pace).  tmux tells no one when it has drawn what a program wrote.
  bool WaitScreen(bool colours, const std::function<bool(const std::string&)>& shows) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
      if (shows(Capture(colours))) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      ::usleep(10000);  // the poll's interval, not a wait for the program
    }
  }
  // A command for the pane's shell that signals the channel, and the wait
  // for that signal (false when none came within two minutes).
  std::string SignalCommand(const std::string& channel) const {
    return tmux_ + " wait-for -S " + channel;
  }
  std::string WaitCommand(const std::string& channel) const {
    return tmux_ + " wait-for " + channel;
  }
  void Signal(const std::string& channel) { Tmux("wait-for -S " + channel); }
  bool WaitSignal(const std::string& channel) {
    return std::system(("timeout 120 " + tmux_ + " wait-for " + channel).c_str()) == 0;
  }
  // Runs the command line in the pane, the screen cleared first (unless
  // `prelude` says otherwise); waits for the exit code the shell prints.
  int RunCommand(const std::string& command, const std::string& prelude = "clear") {
    Type(prelude + "; " + command + ExitCodeSuffix());
    return WaitExitCode();
  }

 private:
  // A tmux command the test cannot go on without.
  void Tmux(const std::string& args) {
    EXPECT_EQ(std::system((tmux_ + " " + args).c_str()), 0) << "tmux " << args;
  }

  std::string tmux_;
  bool ok_ = false;
};

// The index of the first row whose text begins with `prefix`, or -1.
int FindRow(const std::vector<Row>& rows, const std::string& prefix) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (Text(rows[i]).rfind(prefix, 0) == 0) return static_cast<int>(i);
  }
  return -1;
}

const std::string kBannerName = " mivok 1.12 BETA";

struct Install {
  TempDir dir;
  Install() {
    MakeDir(dir / "logs");
    MakeDir(dir / "out");
    WriteFile(dir / "logs/LINE1.LOG", "");  // a log without sessions: no notice
  }
  void Config(const std::string& lines = "1", const std::string& outPath = "",
              const std::string& logName = "LINE%_.LOG") const {
    WriteFile(dir / "MIVOK.CFG", "[INIT]\r\nLOGFILENAME " + logName + "\r\nLOGFILEPATH " +
                                     (dir / "logs") + "\r\nOUTPATH " +
                                     (outPath.empty() ? dir / "out" : outPath) + "\r\nLINES " +
                                     lines + "\r\nINFNAME IN.BBS\r\nOUTFNAME OUT.BBS\r\n");
  }
  std::string Cd() const { return "cd " + ShellQuote(dir.path()); }
};

#define NEED_TMUX()                                               \
  if (!HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed"; \
  do {                                                            \
  } while (0)

// Banner colours and rows, the closing row and the colours after the end;
// once from the top of a cleared pane and once from its bottom row, where
// every line of the run scrolls the pane.
TEST(TerminalE2E, NormalRunShowsBannerColoursAndClosingRowAndRestoresColours) {
  NEED_TMUX();
  struct Case {
    const char* what;
    std::string prelude;
    int startRow;  // 0-based pane row of the cursor at start; -1: the bottom after scrolling
  };
  const Case cases[] = {
      {"top of a cleared pane", "clear", 0},
      {"bottom row of a full pane", "clear; for i in $(seq 1 40); do echo fill$i; done", -1},
  };
  for (const std::string& bin : {MivokBin(), Mivok2Bin()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(bin + ", " + c.what);
      Install s;
      s.Config();
      WriteFile(s.dir / "logs/LINE1.LOG", "");  // a log without sessions: no notice
      Pane pane(s.dir.path());
      ASSERT_TRUE(pane.ok());
      ASSERT_EQ(pane.RunCommand(s.Cd() + "; " + bin, c.prelude), 0);
      std::string raw = pane.Capture(true);
      std::vector<Row> rows = ParsePane(raw);
      int banner = FindRow(rows, kBannerName);
      ASSERT_GE(banner, 1) << raw;
      if (c.startRow >= 0) {
        EXPECT_EQ(banner, c.startRow + 1) << raw;
      } else {
        // The start row was the empty row under the last filler line.
        EXPECT_EQ(Text(rows[banner - 1]), "");
        EXPECT_EQ(Text(rows[banner - 2]), "fill40");
      }
      const Row& b = rows[banner];
      std::string bannerText = Text(b);
      // Name and version in bright white (97), the maker's line in yellow (93).
      std::size_t nameEnd = kBannerName.size();
      ASSERT_GT(bannerText.size(), nameEnd + 3);
      EXPECT_EQ(bannerText.substr(nameEnd, 3), "   ");
      for (std::size_t col = 1; col < nameEnd; ++col) EXPECT_EQ(b[col].fg, 97) << "col " << col;
      for (std::size_t col = nameEnd; col < bannerText.size(); ++col) {
        EXPECT_EQ(b[col].fg, 93) << "col " << col;
      }
      // Build line in the terminal's own colour, then the row the settings'
      // line feed passed over, then the progress row with the closing text.
      ASSERT_LT(banner + 3, static_cast<int>(rows.size()));
      EXPECT_EQ(Text(rows[banner + 1]).rfind(" Erstellt am ", 0), 0u) << raw;
      EXPECT_FALSE(AnyColour(rows[banner + 1]));
      EXPECT_EQ(Text(rows[banner + 2]), "");
      EXPECT_EQ(Text(rows[banner + 3]), "  Verarbeitung abgeschlossen!");
      EXPECT_FALSE(AnyColour(rows[banner + 3]));
      // Nothing coloured after the program: the exit code line and the prompt.
      ASSERT_LT(banner + 5, static_cast<int>(rows.size()));
      EXPECT_EQ(Text(rows[banner + 4]), "RC=0");
      EXPECT_EQ(Text(rows[banner + 5]), "$");
      for (std::size_t r = banner + 4; r < rows.size(); ++r) {
        EXPECT_FALSE(AnyColour(rows[r])) << "row " << r;
      }
      EXPECT_EQ(raw.find("Verarbeite Logfiles"), std::string::npos);
      EXPECT_EQ(raw.find("Lade CFG"), std::string::npos);
    }
  }
}

// The configuration faults: their rows relative to the banner, in the
// terminal's own colour (light grey), and the exit code.
TEST(TerminalE2E, ConfigurationFaultScreens) {
  NEED_TMUX();
  struct Case {
    const char* what;
    int code;
    std::vector<std::string> rowsAfterBuildLine;  // from the row the line feed passed over
  };
  for (const std::string& bin : {MivokBin(), Mivok2Bin()}) {
    Install s;
    std::string missing = s.dir / "nowhere";
    const Case cases[] = {
        {"no settings file", 2, {"", "  Fehler 2 :  Datei nicht gefunden (MIVOK.CFG)", "", "RC=2"}},
        {"LINES empty",
         99,
         {"", "  Lade CFG Einstellungen...", "", " Fehler! (MIVOK.CFG, Lines-Angabe)", "",
          "RC=99"}},
        {"OUTPATH missing",
         3,
         {"", "  Fehler bei Verzeichnis-Angabe in MIVOK.CFG (OutPath)...", "  > " + missing, "",
          "RC=3"}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(bin + ", " + c.what);
      std::remove((s.dir / "MIVOK.CFG").c_str());
      if (c.code == 99) s.Config("");
      if (c.code == 3) s.Config("1", missing);
      Pane pane(s.dir.path());
      ASSERT_TRUE(pane.ok());
      ASSERT_EQ(pane.RunCommand(s.Cd() + "; " + bin), c.code);
      std::string raw = pane.Capture(true);
      std::vector<Row> rows = ParsePane(raw);
      int banner = FindRow(rows, kBannerName);
      ASSERT_EQ(banner, 1) << raw;
      for (std::size_t i = 0; i < c.rowsAfterBuildLine.size(); ++i) {
        const Row& row = rows[banner + 2 + i];
        EXPECT_EQ(Text(row), c.rowsAfterBuildLine[i]) << "row " << i << "\n" << raw;
        EXPECT_FALSE(AnyColour(row)) << "row " << i;
      }
      EXPECT_FALSE(FileExists(s.dir / "out/IN.BBS"));
      EXPECT_FALSE(FileExists(s.dir / "out/OUT.BBS"));
    }
  }
}

// NO_COLOR keeps every row of the run in the terminal's own colours.
TEST(TerminalE2E, NoColorLeavesEveryRowUncoloured) {
  NEED_TMUX();
  for (const std::string& bin : {MivokBin(), Mivok2Bin()}) {
    SCOPED_TRACE(bin);
    Install s;
    s.Config();
    Pane pane(s.dir.path());
    ASSERT_TRUE(pane.ok());
    ASSERT_EQ(pane.RunCommand(s.Cd() + "; NO_COLOR=1 " + bin), 0);
    std::string raw = pane.Capture(true);
    std::vector<Row> rows = ParsePane(raw);
    int banner = FindRow(rows, kBannerName);
    ASSERT_EQ(banner, 1) << raw;
    EXPECT_EQ(Text(rows[banner + 3]), "  Verarbeitung abgeschlossen!");
    for (const Row& row : rows) EXPECT_FALSE(AnyColour(row)) << Text(row);
  }
}

// The bytes a run writes to its terminal, recorded by tmux between two
// markers the shell prints: with TERM=dumb the plain report without a single
// escape sequence; with a real terminal type, sequences (so the recording
// does see them).
TEST(TerminalE2E, DumbTerminalGetsThePlainReport) {
  NEED_TMUX();
  for (const std::string& bin : {MivokBin(), Mivok2Bin()}) {
    for (bool dumb : {true, false}) {
      SCOPED_TRACE(bin + (dumb ? ", TERM=dumb" : ", TERM=xterm-256color"));
      Install s;
      s.Config();
      Pane pane(s.dir.path());
      ASSERT_TRUE(pane.ok());
      std::string rawFile = s.dir / "pane.raw";
      pane.Record(rawFile);
      // "ST""ART" typed, START printed: the echoed command line never matches.
      std::string cmd =
          s.Cd() + "; echo ST\"\"ART; " + (dumb ? "TERM=dumb " : "") + bin + "; echo EN\"\"D";
      ASSERT_EQ(pane.RunCommand(cmd), 0);
      std::string bytes = ReadFile(rawFile);
      std::size_t a = bytes.find("START\r\n"), b = bytes.find("END\r\n");
      ASSERT_NE(a, std::string::npos) << bytes;
      ASSERT_NE(b, std::string::npos) << bytes;
      ASSERT_LT(a, b);
      std::string mine = bytes.substr(a + 7, b - a - 7);
      if (dumb) {
        EXPECT_EQ(mine.find('\x1b'), std::string::npos) << mine;
        EXPECT_EQ(mine.rfind(kBannerName + "   ", 0), 0u) << mine;
        EXPECT_NE(mine.find("\n  Verarbeitung abgeschlossen!\r\n"), std::string::npos) << mine;
      } else {
        EXPECT_NE(mine.find("\x1b["), std::string::npos) << mine;
      }
    }
  }
}

// Ctrl-C while a log's open or read blocks, as on a stalled network share:
// the run ends there with "^C" at the cursor and a line end, exit code 255,
// and no bulletin, as the break came before they were created.
TEST(TerminalE2E, CtrlCWhileReadingEndsWith255AndNoBulletins) {
  NEED_TMUX();
  // 8192 lines of 64 bytes of another day: the reader's first 256 KB block
  // holds 4096 of them, and a progress mark is due only at every 100th.
  std::string line = "+ " + OtherDayStamp() + " 12:00:00 MAIL  RECV 0000FFFE.MO1 (1 bytes)";
  line.resize(62, ' ');
  line += "\r\n";
  std::string log;
  for (int i = 0; i < 8192; ++i) log += line;
  struct Case {
    const char* call;
    int count;
    std::vector<std::string> rows;  // from the progress row on
  };
  const Case cases[] = {
      // Before the log's first line the cursor stands under the progress row.
      {"open", 1, {"  Verarbeite Logfiles...", "^C", "RC=255"}},
      {"read", 1, {"  Verarbeite Logfiles...", "^C", "RC=255"}},
      // In the middle of the log it stands at the progress mark's column 25.
      {"read", 2, {"  Verarbeite Logfiles...^C", "RC=255"}},
  };
  for (const std::string& bin : {MivokBin(), Mivok2Bin()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(bin + ", held " + c.call + " " + std::to_string(c.count));
      Install s;
      WriteFile(s.dir / "logs/LINE1.LOG", log);
      s.Config("1");
      CallHold hold("LINE1.LOG", c.call, c.count);
      Pane pane(s.dir.path());
      ASSERT_TRUE(pane.ok());
      // The terminal's own echo of ^C is switched off: what shows is the program's.
      pane.Type("clear; stty -echoctl; " + s.Cd() + "; " + hold.ShellPrefix() + bin +
                pane.ExitCodeSuffix());
      ASSERT_TRUE(hold.WaitHeld()) << pane.Capture(false);
      pane.Key("C-c");
      // The break must end the run by itself: the held call is never released.
      ASSERT_EQ(pane.WaitExitCode(), 255) << pane.Capture(false);
      std::string text = pane.Capture(false);
      std::vector<Row> rows = ParsePane(pane.Capture(true));
      int progress = FindRow(rows, "  Verarbeite Logfiles...");
      ASSERT_GE(progress, 2) << text;
      EXPECT_EQ(Text(rows[progress - 1]), "") << text;  // the settings' line feed
      ASSERT_LT(progress + c.rows.size(), rows.size()) << text;
      for (std::size_t i = 0; i < c.rows.size(); ++i) {
        EXPECT_EQ(Text(rows[progress + i]), c.rows[i]) << "row " << i << "\n" << text;
      }
      EXPECT_FALSE(FileExists(s.dir / "out/IN.BBS"));
      EXPECT_FALSE(FileExists(s.dir / "out/OUT.BBS"));
    }
  }
}

// --import on a terminal: while a day is read, the progress row names it
// from column 30 ("Tag 2/3: 30.11.2026"), after the progress text; at the
// end the closing text covers it and the summary follows.
TEST(TerminalE2E, ImportShowsTheDayItReadsOnTheProgressRow) {
  NEED_TMUX();
  Install s;
  s.Config("1");
  WriteFile(s.dir / "MIVOK.CFG",
            ReadFile(s.dir / "MIVOK.CFG") + "[HISTORY]\r\nDATABASE mivok.db\r\n");
  std::string log;
  for (const char* day : {"29 Nov", "30 Nov", "01 Dec"}) {
    for (const char* text : {"Incoming call at 33600 bps", "Name: Nordlicht", "Address: 2:240/1",
                             "End of mail session", "Incoming session for Nordlicht"}) {
      log += std::string("+ ") + day + " 10:00:00 MAIL " + text + "\r\n";
    }
  }
  WriteFile(s.dir / "logs/LINE1.LOG", log);
  const std::string progressText = "  Verarbeite Logfiles...";
  for (const std::string& bin : {MivokBin(), Mivok2Bin()}) {
    SCOPED_TRACE(bin);
    ::unlink((s.dir / "mivok.db").c_str());
    // The log's opens: the pass that finds the days, then one for each day.
    CallHold hold("LINE1.LOG", "open", 3);
    Pane pane(s.dir.path());
    ASSERT_TRUE(pane.ok());
    pane.Type("clear; " + s.Cd() + "; " + hold.ShellPrefix() + bin + " --import --date 2026-12-02" +
              pane.ExitCodeSuffix());
    ASSERT_TRUE(hold.WaitHeld()) << pane.Capture(false);
    const std::string shown =
        progressText + std::string(29 - progressText.size(), ' ') + "Tag 2/3: 30.11.2026";
    // tmux shows what was written before the hold once it has read it.
    std::vector<Row> rows;
    int progress = -1;
    pane.WaitScreen(true, [&](const std::string& screen) {
      rows = ParsePane(screen);
      progress = FindRow(rows, progressText);
      return progress >= 0 && Text(rows[progress]) == shown;
    });
    ASSERT_GE(progress, 0) << pane.Capture(false);
    EXPECT_EQ(Text(rows[progress]), shown) << pane.Capture(false);
    hold.Release();
    ASSERT_EQ(pane.WaitExitCode(), 0) << pane.Capture(false);
    rows = ParsePane(pane.Capture(true));
    ASSERT_LT(progress + 2, static_cast<int>(rows.size()));
    EXPECT_EQ(Text(rows[progress]), "  Verarbeitung abgeschlossen!") << pane.Capture(false);
    EXPECT_EQ(Text(rows[progress + 1]), "  Import: 3 Tage, 3 Sitzungen") << pane.Capture(false);
    EXPECT_EQ(Text(rows[progress + 2]), "RC=0") << pane.Capture(false);
  }
}

// Keys typed while an earlier command still runs belong to the shell: the
// run must not swallow them when it looks for its start row.
TEST(TerminalE2E, KeysTypedAheadSurviveTheRun) {
  NEED_TMUX();
  Install s;
  s.Config();
  for (const std::string& bin : {MivokBin(), Mivok2Bin()}) {
    SCOPED_TRACE(bin);
    Pane pane(s.dir.path());
    ASSERT_TRUE(pane.ok());
    // The shell waits for "go" before it starts the run; the keys typed in
    // the meantime wait in the terminal's input queue.
    pane.Type("clear; " + s.Cd() + "; " + pane.SignalCommand("ready") + "; " +
              pane.WaitCommand("go") + "; " + bin + pane.ExitCodeSuffix());
    ASSERT_TRUE(pane.WaitSignal("ready")) << pane.Capture(false);
    // Only the shell running it prints 42; the typed line itself shows 40+2.
    pane.Type("echo TYPED-$((40+2)); " + pane.SignalCommand("typed"));
    pane.Signal("go");
    EXPECT_EQ(pane.WaitExitCode(), 0) << pane.Capture(false);
    ASSERT_TRUE(pane.WaitSignal("typed")) << pane.Capture(false);
    EXPECT_NE(pane.Capture(false).find("\nTYPED-42"), std::string::npos) << pane.Capture(false);
  }
}

}  // namespace
}  // namespace mivok_e2e
