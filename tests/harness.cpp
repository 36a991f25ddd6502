/*
 * Runs the programs under test as child processes and hands back what they wrote and how they
 * ended; the other helpers prepare such runs or read their results. RunInWith does the work for
 * the plain runs and, through RunUnderHold, for those in which a preloaded library stops the
 * program at a chosen call. A CallHold must outlive its run: its Env() goes into the child,
 * WaitHeld() reports the stop, and Release() lets the call go on. For terminal tests, TmuxServer
 * supplies a command prefix, ShellOutput runs it, and ParsePane turns the captured text into cells
 * with colours.
 */
#include "harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace mivok_e2e {

namespace fs = std::filesystem;

ProcResult RunIn(const std::string& bin, const std::string& cwd,
                 const std::vector<std::string>& env, const std::vector<std::string>& args) {
  return RunInWith(bin, cwd, StdoutTo::Pipe, env, args);
}

// Forks, starts the program in cwd and collects its output until both pipes reach their end. With
// a stdoutTo other than Pipe, r.out stays empty, while stderr is captured in each case. No time
// limit applies, so a program that hangs hangs the test too.
ProcResult RunInWith(const std::string& bin, const std::string& cwd, StdoutTo stdoutTo,
                     const std::vector<std::string>& env, const std::vector<std::string>& args) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string s(*e);
    auto eq = s.find('=');
    if (eq != std::string::npos) vars[s.substr(0, eq)] = s.substr(eq + 1);
  }
  // These would let the tester's own terminal, configuration or locale change the output. A test
  // that needs one of them passes it in env, which is applied afterwards.
  vars.erase("TERM");
  vars.erase("MIVOKCFG");
  vars.erase("NO_COLOR");
  vars.erase("LC_CTYPE");
  vars["LANG"] = "C";
  vars["LC_ALL"] = "C";
  // An entry "NAME=value" sets or replaces a variable; a bare "NAME" removes it, even one set just
  // above such as LANG.
  for (const auto& e : env) {
    auto eq = e.find('=');
    if (eq == std::string::npos) {
      vars.erase(e);
    } else {
      vars[e.substr(0, eq)] = e.substr(eq + 1);
    }
  }
  std::vector<std::string> flat;
  for (const auto& [k, v] : vars) flat.push_back(k + "=" + v);
  std::vector<char*> envp;
  // envp points into the strings of flat, so flat must be complete before this loop and stay
  // unchanged until execve; a later push_back could move the strings.
  for (auto& s : flat) envp.push_back(s.data());
  envp.push_back(nullptr);

  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe");
  // A pipe whose reading end is gone before the program starts.
  int brokenPipe[2] = {-1, -1};
  if (stdoutTo == StdoutTo::BrokenPipe) {
    if (pipe(brokenPipe) != 0) throw std::runtime_error("pipe");
    close(brokenPipe[0]);
  }
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    switch (stdoutTo) {
      case StdoutTo::Pipe:
        dup2(outPipe[1], 1);
        break;
      case StdoutTo::DevFull: {
        int full = open("/dev/full", O_WRONLY);
        // 126 tells a missing /dev/full apart from 127, which stands for a failed chdir or execve.
        if (full < 0) _exit(126);
        dup2(full, 1);
        close(full);
        break;
      }
      case StdoutTo::BrokenPipe:
        dup2(brokenPipe[1], 1);
        close(brokenPipe[1]);
        break;
      case StdoutTo::Closed:
        // The program starts without a descriptor 1 at all, unlike DevFull and BrokenPipe, where
        // it has one whose writes fail.
        close(1);
        break;
    }
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(outPipe[1]);
    close(errPipe[0]);
    close(errPipe[1]);
    // Had the test itself been started with a standard descriptor closed, open could have returned
    // 0, 1 or 2; closing that here would undo the redirection.
    if (devnull > 2) close(devnull);
    // Done in the child, so the test's own directory stays as it is. A relative bin is therefore
    // looked up from cwd, and execve does not search PATH.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(bin.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execve(bin.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // The parent has to give up its writing ends, or read would never return 0 and the loop below
  // would not finish.
  close(outPipe[1]);
  close(errPipe[1]);
  if (brokenPipe[1] >= 0) close(brokenPipe[1]);
  ProcResult r;
  // Both pipes are watched together: reading one to its end first could block for good once the
  // program had filled the other.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open_ = 2;
  char buf[65536];
  while (open_ > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A closed pipe may report POLLHUP without POLLIN, and only the read that returns 0 retires
      // it. Its fd then becomes -1, which poll ignores.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_;
      } else {
        (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Either the exit code or the signal is set, and the other field keeps its initial value.
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

// Gives the local date in the form the logs use, such as "05 Mar". The month names come from the
// table, so the locale has no influence.
static std::string Stamp(std::time_t t) {
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d %s", tm.tm_mday, months[tm.tm_mon]);
  return buf;
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  // directory_iterator promises no order, so the names are sorted to make comparisons repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string TodayStamp() {
  return Stamp(std::time(nullptr));
}
std::string OtherDayStamp() {
  // 40 days is longer than any month and far shorter than a year, so the stamp differs from
  // today's even though it has no year.
  return Stamp(std::time(nullptr) - 40 * 86400);
}

CallHold::CallHold(const std::string& fileName, const std::string& call, int count)
    : fileName_(fileName), call_(call), count_(count) {
  // Two FIFOs, both opened for reading and writing so that no open waits:
  // the library writes a byte to "held" when it holds the call and waits for
  // one on "release".
  for (const char* name : {"held", "release"}) {
    if (mkfifo((dir_ / name).c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
  }
  heldFd_ = open((dir_ / "held").c_str(), O_RDWR | O_CLOEXEC);
  releaseFd_ = open((dir_ / "release").c_str(), O_RDWR | O_CLOEXEC);
  if (heldFd_ < 0 || releaseFd_ < 0) throw std::runtime_error("open FIFO");
}

CallHold::~CallHold() {
  close(heldFd_);
  close(releaseFd_);
}

// The environment that puts the preload library under a run, with its
// settings.
static std::vector<std::string> PreloadEnv(std::vector<std::string> settings) {
  // Options already set for the tests are kept: "a=1" becomes "a=1:verify_asan_link_order=0", and
  // with none set there is no leading colon.
  std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  settings.insert(settings.begin(), std::string("LD_PRELOAD=") + HOLD_CALL_LIB);
  // A sanitizer build wants its runtime first among the libraries.
  settings.push_back("ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") +
                     "verify_asan_link_order=0");
  return settings;
}

std::vector<std::string> CallHold::Env() const {
  return PreloadEnv({"MIVOK_HOLD_NAME=" + fileName_, "MIVOK_HOLD_CALL=" + call_,
                     "MIVOK_HOLD_COUNT=" + std::to_string(count_),
                     "MIVOK_HOLD_DIR=" + dir_.path()});
}

std::vector<std::string> CallTraceEnv(const std::string& traceFile) {
  return PreloadEnv({"MIVOK_TRACE_FILE=" + traceFile});
}

std::vector<std::string> CloseFailsEnv(const std::string& fileName) {
  return PreloadEnv({"MIVOK_FAIL_CLOSE=" + fileName});
}

// Gives the settings of Env() as assignments to put before a shell command, like NAME='value' with
// a space after each. Values are inserted as they stand, so they must not contain a single quote.
std::string CallHold::ShellPrefix() const {
  std::string s;
  for (const std::string& e : Env()) {
    auto eq = e.find('=');
    s += e.substr(0, eq + 1) + "'" + e.substr(eq + 1) + "' ";
  }
  return s;
}

// Waits up to 60 seconds and returns false if the program never reached the call. The byte is
// consumed, so a further call waits for a further hold.
bool CallHold::WaitHeld() {
  pollfd p{heldFd_, POLLIN, 0};
  if (poll(&p, 1, 60000) != 1) return false;
  char c;
  return read(heldFd_, &c, 1) == 1;
}

// The byte stays in the FIFO until it is read, so a release sent before the program reaches the
// call still counts.
void CallHold::Release() {
  char c = 'g';
  if (write(releaseFd_, &c, 1) != 1) throw std::runtime_error("release");
}

// atoi gives 0 for text without a number, which RunHeldAndSignal refuses to signal.
int CallHold::HeldPid() const {
  return std::atoi(ReadFile(dir_ / "pid").c_str());
}

namespace {

// The run on a thread of its own; act() runs once the program is held and
// returns whether the hold is still to be let go.  The hold is let go
// whatever happens when the program was never held, so the thread always
// ends.
HeldRun RunUnderHold(const std::string& bin, const std::string& cwd, CallHold& hold,
                     const std::function<bool()>& act) {
  HeldRun run;
  // The thread writes run.result, so nothing may read it before the join.
  std::thread t([&] { run.result = RunIn(bin, cwd, hold.Env()); });
  run.held = hold.WaitHeld();
  if (!run.held || act()) hold.Release();
  t.join();
  return run;
}

}  // namespace

HeldRun RunHeld(const std::string& bin, const std::string& cwd, CallHold& hold,
                const std::function<void()>& whileHeld) {
  // whileHeld is skipped if the program was never held, so callers need to look at held in the
  // result.
  return RunUnderHold(bin, cwd, hold, [&] {
    whileHeld();
    return true;
  });
}

// Once the signal is sent the call is not released, so the result shows how the program ended
// while still stopped there.
HeldRun RunHeldAndSignal(const std::string& bin, const std::string& cwd, CallHold& hold,
                         int signal) {
  return RunUnderHold(bin, cwd, hold, [&] {
    // No number read (0) would signal the test's own process group.
    const int pid = hold.HeldPid();
    const bool sent = pid > 0 && kill(pid, signal) == 0;
    EXPECT_TRUE(sent) << "signal " << signal << " to the held program: " << std::strerror(errno);
    return !sent;  // a signal that did not go out lets the program go on
  });
}

// Finds out by trying instead of asking for the user id: an unreadable file must not open and a
// read-only directory must not take a new file. The answer is worked out once per process.
bool PermissionsApply() {
  static const bool apply = [] {
    TempDir d;
    WriteFile(d / "unreadable", "x");
    chmod((d / "unreadable").c_str(), 0);
    MakeDir(d / "readonly");
    chmod((d / "readonly").c_str(), 0555);
    int fd = open((d / "unreadable").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) close(fd);
    int created = open((d / "readonly/probe").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (created >= 0) close(created);
    return fd < 0 && created < 0;
  }();
  return apply;
}

// Returns true when the caller should leave its test. A non-empty MIVOK_PERMISSIONS_APPLY turns
// the skip into a failure.
bool SkipWithoutPermissions(const std::string& what) {
  if (PermissionsApply()) return false;
  const char* must = std::getenv("MIVOK_PERMISSIONS_APPLY");
  if (must && *must) {
    ADD_FAILURE() << what << ": file permissions do not stop this user, though "
                  << "tests/without_override.sh should have dropped root's override";
  } else {
    // The mark ctest counts as a skip.
    std::cout << "[  SKIPPED ] " << what << ": file permissions do not stop this user (root)\n";
  }
  return true;
}

// Turns expected code page 437 text into what the console shows: "M\x81hle" becomes "Muehle".
// Other bytes pass unchanged.
std::string AsciiShown(const std::string& cp437) {
  // The Windows programs under test (scripts/windows.sh) write code page 437.
  const char* console = std::getenv("MIVOK_TEST_CONSOLE");
  if (console && std::string_view(console) == "cp437") return cp437;
  std::string shown;
  for (char c : cp437) {
    switch (static_cast<unsigned char>(c)) {
      case 0x84:
        shown += "ae";
        break;
      case 0x94:
        shown += "oe";
        break;
      case 0x81:
        shown += "ue";
        break;
      case 0x8E:
        shown += "Ae";
        break;
      case 0x99:
        shown += "Oe";
        break;
      case 0x9A:
        shown += "Ue";
        break;
      case 0xE1:
        shown += "ss";
        break;
      default:
        shown += c;
    }
  }
  return shown;
}

// A final newline adds no empty row, but empty rows in between are kept: "a\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string> ScreenRows(const std::string& out) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t nl = out.find('\n', start);
    if (nl == std::string::npos) nl = out.size();
    rows.push_back(out.substr(start, nl - start));
    start = nl + 1;
  }
  return rows;
}

std::vector<std::string> AfterBanner(const std::string& out) {
  std::vector<std::string> rows = ScreenRows(out);
  // The three banner rows must exist before they are indexed and skipped below.
  if (rows.size() < 3) {
    ADD_FAILURE() << "no banner on the screen:\n" << out;
    return {};
  }
  const std::string name = " mivok 1.12 BETA   ";
  EXPECT_EQ(rows[0].substr(0, name.size()), name) << out;
  EXPECT_GT(rows[0].size(), name.size()) << "maker's line missing\n" << out;
  if (rows[0].size() > name.size()) {
    EXPECT_NE(rows[0][name.size()], ' ') << out;
  }
  EXPECT_EQ(rows[1].rfind(" Erstellt am ", 0), 0u) << out;
  EXPECT_EQ(rows[2], "") << out;
  return std::vector<std::string>(rows.begin() + 3, rows.end());
}

std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  // A single quote closes the quoted part, adds an escaped quote and opens a new part: it's
  // becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string ShellOutput(const std::string& cmd, int* status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  // If the shell cannot be started, *status is left untouched, so callers should give it a failing
  // value beforehand.
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

bool HaveTool(const std::string& tool) {
  return std::system(("command -v " + ShellQuote(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// Only builds the start of a command line. Each call names a new server, so keep the string for
// every command meant for the same one; the process id keeps tests running in parallel apart.
std::string TmuxServer(const std::string& config) {
  static int servers = 0;
  return "tmux -L mivok-test-" + std::to_string(getpid()) + "-" + std::to_string(++servers) +
         " -f " + ShellQuote(config);
}

namespace {

// Applies the numbers of one SGR sequence to the colours and bold.
void ApplySgr(const std::vector<int>& params, int& fg, int& bg, bool& bold) {
  for (std::size_t k = 0; k < params.size(); ++k) {
    const int p = params[k];
    if (p == 0) {
      // -1 stands for the terminal's default colour.
      fg = bg = -1;
      bold = false;
    } else if (p == 1) {
      bold = true;
    } else if (p == 22) {
      bold = false;
    } else if (p == 39) {
      fg = -1;
    } else if (p == 49) {
      bg = -1;
    } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
      fg = p;
    } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
      bg = p;
    } else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
      (p == 38 ? fg : bg) = 256 + params[k + 2];
      // Skips the 5 and the colour index, which would otherwise be taken as codes of their own.
      // Index 4 is stored as 260, clear of the codes up to 107.
      k += 2;
    }
  }
}

}  // namespace

std::vector<PaneRow> ParsePane(const std::string& raw) {
  std::vector<PaneRow> rows(1);
  // Colours and bold live outside the loop because they stay in force across line ends until a
  // sequence changes them.
  int fg = -1, bg = -1;
  bool bold = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    if (c == '\n') {
      rows.emplace_back();
      continue;
    }
    if (c == 0x1b && i + 1 < raw.size() && raw[i + 1] == '[') {
      // end is the letter that closes the sequence. Only 'm' changes colours; others are skipped,
      // and a sequence cut off at the end stops the parsing.
      const std::size_t end = raw.find_first_not_of("0123456789;:?", i + 2);
      if (end == std::string::npos) break;
      if (raw[end] == 'm') {
        std::vector<int> params;
        const std::string body = raw.substr(i + 2, end - i - 2);
        std::size_t s = 0;
        // The <= makes an empty body yield one 0, so a bare "m" sequence resets the colours; "1;"
        // likewise gives 1 and 0.
        while (s <= body.size()) {
          std::size_t e = body.find(';', s);
          if (e == std::string::npos) e = body.size();
          params.push_back(e > s ? std::atoi(body.substr(s, e - s).c_str()) : 0);
          s = e + 1;
        }
        ApplySgr(params, fg, bg, bold);
      }
      i = end;
      continue;
    }
    // One glyph: a UTF-8 lead byte and its continuation bytes.
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    PaneCell cell;
    cell.glyph = raw.substr(i, len);
    // Bold brightens the eight basic colours, so bold 34 counts as 94, the value AnsiColour gives
    // for PC colour 9.
    cell.fg = bold && fg >= 30 && fg <= 37 ? fg + 60 : fg;
    cell.bg = bg;
    rows.back().push_back(cell);
    i += len - 1;
  }
  // Short rows are filled with default cells and longer ones cut, so columns 0 to 79 can be
  // indexed. A newline at the very end leaves one extra row.
  for (PaneRow& r : rows) r.resize(80);
  return rows;
}

// MIVOK_TEST_BIN / MIVOK2_TEST_BIN put other builds of the programs under the
// same scenarios (the Windows ones, through wrapper scripts that start wine).
static std::string BinFromEnv(const char* name, const char* built) {
  const char* v = std::getenv(name);
  // An empty variable counts as unset.
  return v && *v ? std::string(v) : std::string(built);
}

std::string MivokBin() {
  return BinFromEnv("MIVOK_TEST_BIN", MIVOK_BIN);
}
std::string Mivok2Bin() {
  return BinFromEnv("MIVOK2_TEST_BIN", MIVOK2_BIN);
}

}  // namespace mivok_e2e
