// A preload library (LD_PRELOAD) that holds the program under test at one
// chosen open or read of one named file, so an end-to-end test can act while
// the program is surely in the middle of its work: send Ctrl-C, or change
// the log, then let it go on.  This is how a log on a stalled network share
// behaves: the call blocks until the share answers or a signal interrupts it.
//
// Set in the program's environment:
//   MIVOK_HOLD_NAME   the file's name (its last path component, as written;
//                     a final "*" stands for any end, as for a new file
//                     named after the process)
//   MIVOK_HOLD_CALL   "open", "read", "write", "mmap", "rename" or "readlink"
//                     (default "read"); a rename is held once it is done, and
//                     is matched by its new name; an mmap in any thread; a
//                     readlink is one of /proc/self/fd/N, held where N is open
//                     on the file, so the file can be replaced between an open
//                     and the reading back of its name
//   MIVOK_HOLD_COUNT  which of the calls on that file to hold, 1-based (default 1)
//   MIVOK_HOLD_DIR    a directory holding the FIFO "release", made by the test
// Besides, with MIVOK_TRACE_FILE set, it appends a line to that file for
// each call that puts data on the disk or a file in place, in the order
// made: "fsync NAME", "fdatasync NAME", "rename FROM TO" (last path
// components), so a test sees that a file was flushed before it was renamed.
// And with MIVOK_FAIL_CLOSE set to a file's name (matched as MIVOK_HOLD_NAME
// is), each close of that file lets the descriptor go and then fails with
// EIO, as the close of a file on a network share reports a write the server
// could not make.
// When the call is reached, the library writes its process number to the
// file MIVOK_HOLD_DIR/pid, a byte to the FIFO MIVOK_HOLD_DIR/held and waits.  A byte written to the
// FIFO MIVOK_HOLD_DIR/release lets the call go on as usual; a signal whose handler runs ends the
// wait, and the call fails with EINTR.  The signals are blocked between the marker and the wait, so
// a signal sent as soon as the marker shows is never lost.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Calls of the chosen kind on the named file so far; a large log is mapped
// by two threads.
std::atomic<int> gCalls{0};
std::atomic<bool> gDone{false};

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

bool Watching(const char* call) {
  if (gDone || !Env("MIVOK_HOLD_NAME") || !Env("MIVOK_HOLD_DIR")) return false;
  const char* want = Env("MIVOK_HOLD_CALL");
  return std::strcmp(want ? want : "read", call) == 0;
}

// Whether path's last component is the name that the variable `wanted` gives.
bool NameMatches(const char* path, const char* wanted = "MIVOK_HOLD_NAME") {
  if (!path || !Env(wanted)) return false;
  const char* slash = std::strrchr(path, '/');
  std::string_view name = slash ? slash + 1 : path;
  std::string_view want = Env(wanted);
  if (!want.empty() && want.back() == '*') {
    want.remove_suffix(1);
    return name.substr(0, want.size()) == want;
  }
  return name == want;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// The C library's readlink: this library's own is watched.
ssize_t RealReadlink(const char* path, char* buf, std::size_t size) {
  return Next<ssize_t (*)(const char*, char*, std::size_t)>("readlink")(path, buf, size);
}

bool FdMatches(int fd, const char* wanted = "MIVOK_HOLD_NAME") {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = RealReadlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  return NameMatches(target, wanted);
}

// Counts a call on the named file; holds the chosen one.  False when a
// signal ended the hold (the call then fails with EINTR).
bool MaybeHold() {
  const char* countText = Env("MIVOK_HOLD_COUNT");
  int which = countText ? std::atoi(countText) : 1;
  if (++gCalls != which) return true;
  gDone = true;
  std::string_view dir = Env("MIVOK_HOLD_DIR");
  char release[4096], held[4096];
  std::snprintf(release, sizeof release, "%.*s/release", static_cast<int>(dir.size()), dir.data());
  std::snprintf(held, sizeof held, "%.*s/held", static_cast<int>(dir.size()), dir.data());
  // Read and write: the open of the FIFO then never waits for a writer.
  int fifo = ::open(release, O_RDWR | O_CLOEXEC);
  if (fifo < 0) return true;
  sigset_t block, old;
  sigemptyset(&block);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&block, s);
  ::sigprocmask(SIG_BLOCK, &block, &old);
  char pidFile[4096], pid[32];
  std::snprintf(pidFile, sizeof pidFile, "%.*s/pid", static_cast<int>(dir.size()), dir.data());
  int pidFd = ::open(pidFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (pidFd >= 0) {
    int n = std::snprintf(pid, sizeof pid, "%ld", static_cast<long>(::getpid()));
    (void)!::write(pidFd, pid, static_cast<std::size_t>(n));
    ::close(pidFd);
  }
  int marker = ::open(held, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (marker >= 0) {
    (void)!::write(marker, "h", 1);
    ::close(marker);
  }
  pollfd p{fifo, POLLIN, 0};
  // ppoll lets the blocked signals in only while it waits, and a poll is
  // never restarted after a handler: a signal ends the wait for certain.
  int r = ::ppoll(&p, 1, nullptr, &old);
  int err = errno;
  bool released = r > 0;
  if (released) {
    char c;
    (void)!::read(fifo, &c, 1);
  }
  ::close(fifo);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return released;
}

// Holds the call if it is the chosen one; false, with errno EINTR, when a
// signal ended the hold and the call is to fail.
bool GoOn() {
  if (MaybeHold()) return true;
  errno = EINTR;
  return false;
}

// Whether an open (read, write) may go on: the file is matched only while
// the call is watched.
bool MayOpen(const char* path) {
  return !(Watching("open") && NameMatches(path)) || GoOn();
}
bool MayUse(const char* call, int fd) {
  return !(Watching(call) && FdMatches(fd)) || GoOn();
}

mode_t ModeOf(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

// The open named `name` in the C library, held first when it is the watched
// one; `lead` are the arguments before the path (openat's directory).
template <typename... Lead>
int PassOpen(const char* name, const char* path, int flags, mode_t mode, Lead... lead) {
  if (!MayOpen(path)) return -1;
  return Next<int (*)(Lead..., const char*, int, mode_t)>(name)(lead..., path, flags, mode);
}

std::string_view LastComponent(const char* path) {
  if (!path) return {};
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The last path component of what fd is open on ("?" when unknown).
std::string_view FdName(int fd, char* buf, std::size_t size) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = RealReadlink(link, buf, size - 1);
  if (n <= 0) return "?";
  buf[n] = '\0';
  return LastComponent(buf);
}

// Appends "call a[ b]" to MIVOK_TRACE_FILE, in one write.
void Trace(const char* call, std::string_view a, std::string_view b = {}) {
  const char* file = Env("MIVOK_TRACE_FILE");
  if (!file) return;
  const int saved = errno;
  char line[8192];
  int n = b.empty()
              ? std::snprintf(line, sizeof line, "%s %.*s\n", call, static_cast<int>(a.size()),
                              a.data())
              : std::snprintf(line, sizeof line, "%s %.*s %.*s\n", call, static_cast<int>(a.size()),
                              a.data(), static_cast<int>(b.size()), b.data());
  int fd = Next<int (*)(const char*, int, mode_t)>("open")(
      file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0 && n > 0) {
    (void)!Next<ssize_t (*)(int, const void*, size_t)>("write")(
        fd, line, std::min(static_cast<std::size_t>(n), sizeof line - 1));
    ::close(fd);
  }
  errno = saved;
}

}  // namespace

// The mode follows the flags only when they create a file; it has to be read
// inside the variadic function itself.
#define MIVOK_MODE_AFTER(flags)          \
  va_list ap;                            \
  va_start(ap, flags);                   \
  const mode_t mode = ModeOf(flags, ap); \
  va_end(ap)

// Every name the C library may route an open, a read or a write through.
extern "C" {

int open(const char* path, int flags, ...) {
  MIVOK_MODE_AFTER(flags);
  return PassOpen("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  MIVOK_MODE_AFTER(flags);
  return PassOpen("open64", path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  MIVOK_MODE_AFTER(flags);
  return PassOpen("openat", path, flags, mode, dirfd);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  MIVOK_MODE_AFTER(flags);
  return PassOpen("openat64", path, flags, mode, dirfd);
}

int __open_2(const char* path, int flags) {
  if (!MayOpen(path)) return -1;
  return Next<int (*)(const char*, int)>("__open_2")(path, flags);
}

int __open64_2(const char* path, int flags) {
  if (!MayOpen(path)) return -1;
  return Next<int (*)(const char*, int)>("__open64_2")(path, flags);
}

ssize_t read(int fd, void* buf, size_t n) {
  if (!MayUse("read", fd)) return -1;
  return Next<ssize_t (*)(int, void*, size_t)>("read")(fd, buf, n);
}

ssize_t __read_chk(int fd, void* buf, size_t n, size_t size) {
  if (!MayUse("read", fd)) return -1;
  return Next<ssize_t (*)(int, void*, size_t, size_t)>("__read_chk")(fd, buf, n, size);
}

void* mmap(void* addr, size_t n, int prot, int flags, int fd, off_t off) {
  if (fd >= 0 && !MayUse("mmap", fd)) return MAP_FAILED;
  return Next<void* (*)(void*, size_t, int, int, int, off_t)>("mmap")(addr, n, prot, flags, fd,
                                                                      off);
}

ssize_t write(int fd, const void* buf, size_t n) {
  if (!MayUse("write", fd)) return -1;
  return Next<ssize_t (*)(int, const void*, size_t)>("write")(fd, buf, n);
}

int fsync(int fd) {
  char buf[4096];
  Trace("fsync", FdName(fd, buf, sizeof buf));
  return Next<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd) {
  char buf[4096];
  Trace("fdatasync", FdName(fd, buf, sizeof buf));
  return Next<int (*)(int)>("fdatasync")(fd);
}

ssize_t readlink(const char* path, char* buf, size_t size) {
  int fd = -1;
  char end = 0;
  if (Watching("readlink") && std::sscanf(path, "/proc/self/fd/%d%c", &fd, &end) == 1 &&
      FdMatches(fd) && !GoOn()) {
    return -1;
  }
  return RealReadlink(path, buf, size);
}

ssize_t __readlink_chk(const char* path, char* buf, size_t size, size_t room) {
  using Checked = ssize_t (*)(const char*, char*, size_t, size_t);
  // A buffer too small is the C library's to report.
  if (size > room) return Next<Checked>("__readlink_chk")(path, buf, size, room);
  return readlink(path, buf, size);
}

int close(int fd) {
  // Told before the close, while the descriptor still names the file.
  const bool fail = Env("MIVOK_FAIL_CLOSE") && FdMatches(fd, "MIVOK_FAIL_CLOSE");
  const int r = Next<int (*)(int)>("close")(fd);
  if (r != 0 || !fail) return r;
  errno = EIO;
  return -1;
}

int rename(const char* from, const char* to) {
  Trace("rename", LastComponent(from), LastComponent(to));
  const int r = Next<int (*)(const char*, const char*)>("rename")(from, to);
  if (r == 0 && Watching("rename") && NameMatches(to)) {
    const int err = errno;
    MaybeHold();  // the rename is done whatever ends the hold
    errno = err;
  }
  return r;
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  Trace("rename", LastComponent(from), LastComponent(to));
  return Next<int (*)(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  Trace("rename", LastComponent(from), LastComponent(to));
  return Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(fromDir, from,
                                                                                  toDir, to, flags);
}

}  // extern "C"
