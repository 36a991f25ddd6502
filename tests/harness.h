// Running the built programs as a sysop would: in a temporary directory, with
// a chosen environment, collecting exit code, console text and error output.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace mivok_e2e {

struct ProcResult {
  int exitCode = -1;  // -1: did not exit normally
  int signal = 0;     // the signal that ended it, if one did
  std::string out;    // standard output
  std::string err;    // error output
};

// Runs bin in cwd.  The environment is the test's own with LANG/LC_ALL set
// to C (so console text comes back in German and ASCII), TERM and MIVOKCFG
// and NO_COLOR removed, then `env` applied ("NAME=value"; "NAME" alone
// removes).  Standard input is /dev/null, output goes to pipes.  `args` are
// the command-line arguments after the program name.
ProcResult RunIn(const std::string& bin, const std::string& cwd,
                 const std::vector<std::string>& env = {},
                 const std::vector<std::string>& args = {});

// Where a run's standard output goes.  Pipe is RunIn's; the others make every
// write to the screen fail: /dev/full (no space), a pipe nobody reads (broken
// pipe), or no standard output at all.  Only `err` is collected for those.
enum class StdoutTo { Pipe, DevFull, BrokenPipe, Closed };
ProcResult RunInWith(const std::string& bin, const std::string& cwd, StdoutTo stdoutTo,
                     const std::vector<std::string>& env = {},
                     const std::vector<std::string>& args = {});

// Temporary directories and whole files: the tests' one way.
using mivok::test::FileExists;
using mivok::test::MakeDir;
using mivok::test::ReadFile;
using mivok::test::TempDir;
using mivok::test::WriteFile;

// The names in a directory, sorted.
std::vector<std::string> Entries(const std::string& dir);

// Today's date as the logs write it ("16 Dec"), from the local clock.
std::string TodayStamp();
// A date that is surely not today, in the same form.
std::string OtherDayStamp();

// Holds the program under test at one open or read of one named file (the
// preload library of hold_call.cpp), so the test can act while the program
// is surely in the middle of its work: send it a break, or change the file.
class CallHold {
 public:
  // call: "open", "read", "write", "mmap", "rename" (held once done,
  // matched by the new name) or "readlink" (of /proc/self/fd/N, N open on
  // the file); count: which of those calls on the file, 1-based.  A fileName
  // ending in "*" stands for every name it begins.
  CallHold(const std::string& fileName, const std::string& call, int count = 1);
  ~CallHold();
  CallHold(const CallHold&) = delete;
  CallHold& operator=(const CallHold&) = delete;
  // The environment that puts a run under the hold, as "NAME=value".
  std::vector<std::string> Env() const;
  // The same as a shell's prefix to a command ("NAME='value' ... ").
  std::string ShellPrefix() const;
  // Waits until the program is held (false when it was not within a minute:
  // a deadline for a failing program only, never a pace).
  bool WaitHeld();
  // Lets the held call go on as if nothing had happened.
  void Release();
  // The process number of the held program (after WaitHeld); 0 when none
  // could be read, which is no number to send a signal to.
  int HeldPid() const;

 private:
  TempDir dir_;
  std::string fileName_, call_;
  int count_;
  int heldFd_ = -1, releaseFd_ = -1;
};

// The environment that has the preload library of hold_call.cpp trace the
// calls that flush and rename files into `traceFile`, one line each
// ("fsync NAME", "rename FROM TO"), in the order made.
std::vector<std::string> CallTraceEnv(const std::string& traceFile);

// The environment that has the preload library of hold_call.cpp make each
// close of the file `fileName` (its last path component) fail with EIO once
// the descriptor is let go, as a network share's close that reports a lost
// write.
std::vector<std::string> CloseFailsEnv(const std::string& fileName);

// A run under a hold: whether the program reached the held call, and how
// the run ended.
struct HeldRun {
  bool held = false;
  ProcResult result;
};
// Runs bin in cwd under the hold on a thread of its own; once the program is
// held, whileHeld() runs (the program waiting in its call), then the hold is
// let go and the run is waited for.  A program never held runs on unheld.
HeldRun RunHeld(const std::string& bin, const std::string& cwd, CallHold& hold,
                const std::function<void()>& whileHeld);
// The same, but once held the program is sent `signal` and not let go, so
// the signal alone decides how the run ends.
HeldRun RunHeldAndSignal(const std::string& bin, const std::string& cwd, CallHold& hold,
                         int signal);

// Whether file permissions stop this user: false for root with the
// capabilities that override them.  tests/without_override.sh runs the tests
// with those dropped and sets MIVOK_PERMISSIONS_APPLY; there, a user that
// permissions do not stop is a fault of the set-up, not a reason to skip.
bool PermissionsApply();
// For one case that needs permissions: false when they apply.  Otherwise
// true (skip the case): ctest counts the test as skipped, or, under
// MIVOK_PERMISSIONS_APPLY, the test fails.
bool SkipWithoutPermissions(const std::string& what);

// ----- The console report -----

// The rows of a console report (output without a terminal): its lines.
std::vector<std::string> ScreenRows(const std::string& out);
// What a console whose locale is not UTF-8 (RunIn's LANG=C) shows of a code
// page 437 text: the German letters spelt out (ä as ae, ß as ss).  The text
// as it is under MIVOK_TEST_CONSOLE=cp437: the Windows programs' console.
std::string AsciiShown(const std::string& cp437);
// The banner row (name, version, then the maker's line from three blanks),
// the build line and the row the settings' line feed passed over, each
// checked; returns the rows after them (the first one is the row of
// "  Lade CFG Einstellungen..." or what took its place).
std::vector<std::string> AfterBanner(const std::string& out);

// ----- The shell and a terminal of its own -----

// s quoted for a POSIX shell.
std::string ShellQuote(const std::string& s);
// Runs a shell command; its standard output, and its exit status where
// `status` asks for it (-1: it did not exit normally).
std::string ShellOutput(const std::string& cmd, int* status = nullptr);
// Whether the tool is installed (found on the PATH).
bool HaveTool(const std::string& tool);

// The start of every tmux command for a server of the test's own (a socket
// name no other test or run shares), with the configuration file given.
std::string TmuxServer(const std::string& config);

// One cell of a tmux pane as `capture-pane -p -e` shows it: its glyph
// (UTF-8) and colours as SGR numbers (-1: the terminal's own; 256 + n for an
// index of the 256 colours), bold taken as the bright half of the
// foregrounds.
struct PaneCell {
  std::string glyph = " ";
  int fg = -1;
  int bg = -1;
};
using PaneRow = std::vector<PaneCell>;
// The rows of a pane from `capture-pane -p -e`, 80 cells each.
std::vector<PaneRow> ParsePane(const std::string& raw);

// Programs under test: the ones built beside the tests, unless the variables
// MIVOK_TEST_BIN / MIVOK2_TEST_BIN name others.
std::string MivokBin();
std::string Mivok2Bin();

}  // namespace mivok_e2e
