#include "harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace mivok_e2e {

namespace fs = std::filesystem;

ProcResult RunIn(const std::string& bin, const std::string& cwd,
                 const std::vector<std::string>& env, const std::vector<std::string>& args) {
  return RunInWith(bin, cwd, StdoutTo::Pipe, env, args);
}

ProcResult RunInWith(const std::string& bin, const std::string& cwd, StdoutTo stdoutTo,
                     const std::vector<std::string>& env, const std::vector<std::string>& args) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string s(*e);
    auto eq = s.find('=');
    if (eq != std::string::npos) vars[s.substr(0, eq)] = s.substr(eq + 1);
  }
  vars.erase("TERM");
  vars.erase("MIVOKCFG");
  vars.erase("NO_COLOR");
  vars.erase("LC_CTYPE");
  vars["LANG"] = "C";
  vars["LC_ALL"] = "C";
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
        close(1);
        break;
    }
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(outPipe[1]);
    close(errPipe[0]);
    close(errPipe[1]);
    if (devnull > 2) close(devnull);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(bin.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execve(bin.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  if (brokenPipe[1] >= 0) close(brokenPipe[1]);
  ProcResult r;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open_ = 2;
  char buf[65536];
  while (open_ > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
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
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

static std::string Stamp(std::time_t t) {
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d %s", tm.tm_mday, months[tm.tm_mon]);
  return buf;
}

std::string TodayStamp() {
  return Stamp(std::time(nullptr));
}
std::string OtherDayStamp() {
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

std::vector<std::string> CallHold::Env() const {
  std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  return {
      std::string("LD_PRELOAD=") + HOLD_CALL_LIB,
      "MIVOK_HOLD_NAME=" + fileName_,
      "MIVOK_HOLD_CALL=" + call_,
      "MIVOK_HOLD_COUNT=" + std::to_string(count_),
      "MIVOK_HOLD_DIR=" + dir_.path(),
      // A sanitizer build wants its runtime first among the libraries.
      "ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0",
  };
}

std::string CallHold::ShellPrefix() const {
  std::string s;
  for (const std::string& e : Env()) {
    auto eq = e.find('=');
    s += e.substr(0, eq + 1) + "'" + e.substr(eq + 1) + "' ";
  }
  return s;
}

bool CallHold::WaitHeld() {
  pollfd p{heldFd_, POLLIN, 0};
  if (poll(&p, 1, 60000) != 1) return false;
  char c;
  return read(heldFd_, &c, 1) == 1;
}

void CallHold::Release() {
  char c = 'g';
  if (write(releaseFd_, &c, 1) != 1) throw std::runtime_error("release");
}

int CallHold::HeldPid() const {
  return std::atoi(ReadFile(dir_ / "pid").c_str());
}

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

// MIVOK_TEST_BIN / MIVOK2_TEST_BIN put other builds of the programs under the
// same scenarios (the Windows ones, through wrapper scripts that start wine).
static std::string BinFromEnv(const char* name, const char* built) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string(built);
}

std::string MivokBin() {
  return BinFromEnv("MIVOK_TEST_BIN", MIVOK_BIN);
}
std::string Mivok2Bin() {
  return BinFromEnv("MIVOK2_TEST_BIN", MIVOK2_BIN);
}

}  // namespace mivok_e2e
