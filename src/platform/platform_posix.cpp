// POSIX implementation of the host platform: files, environment, date,
// memory and process.  The console back ends are in console_posix.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/cp437.h"
#include "platform/host.h"

namespace mivok {

// The one table from system errors to the DOS numbers the program speaks.
int DosErrorFromErrno(int err, bool writing) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kErrPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return kErrAccessDenied;
    case EBADF:
      return kErrInvalidHandle;
    case EROFS:
      return kErrWriteProtected;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
    case EPIPE:
      return kErrDiskWrite;
    case ENXIO:
    case ENODEV:
      return 152;  // drive (device) not ready
    case EIO:
      return writing ? kErrDiskWrite : kErrDiskRead;
    default:
      return writing ? kErrDiskWrite : kErrDiskRead;
  }
}

namespace {

bool Exists(const char* p) {
  struct stat st;
  return ::stat(p, &st) == 0;
}

// Appends component [name, name+len) to out (which holds a directory path),
// taking a name of another letter case from the directory when the exact one
// does not exist.
void AppendComponent(char* out, std::size_t outSize, std::size_t* used, const char* name,
                     std::size_t len) {
  std::size_t base = *used;
  if (base + len + 1 >= outSize) len = outSize - base - 1;
  std::memcpy(out + base, name, len);
  out[base + len] = '\0';
  *used = base + len;
  if (len == 0 || Exists(out)) return;
  // Look for a case variant in the directory so far.
  char dir[4096];
  std::size_t dl = base;
  if (dl >= sizeof dir) return;
  if (dl == 0) {
    std::strcpy(dir, ".");
  } else {
    std::memcpy(dir, out, dl);
    dir[dl] = '\0';
  }
  DIR* d = ::opendir(dir);
  if (d == nullptr) return;
  while (dirent* e = ::readdir(d)) {
    if (std::strlen(e->d_name) == len && ::strncasecmp(e->d_name, name, len) == 0) {
      std::memcpy(out + base, e->d_name, len);
      break;
    }
  }
  ::closedir(d);
}

}  // namespace

// The directory part of a path exists (a bare name's is the current one).
bool DirectoryExists(const char* p) {
  const char* slash = std::strrchr(p, '/');
  if (slash == nullptr) return true;
  char dir[4096];
  std::size_t len = slash == p ? 1 : static_cast<std::size_t>(slash - p);
  if (len >= sizeof dir) return false;
  std::memcpy(dir, p, len);
  dir[len] = '\0';
  struct stat st;
  return ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

// A path written in code page 437 (MIVOK.CFG's umlauts) for a system whose
// names are UTF-8: taken when the bytes as written lead nowhere and the
// UTF-8 form does (the file, or for a new file its directory).
void PreferUtf8Form(char* plain, std::size_t size) {
  std::size_t n = std::strlen(plain);
  bool high = false;
  for (std::size_t i = 0; i < n; ++i) high = high || static_cast<unsigned char>(plain[i]) >= 0x80;
  if (!high || Exists(plain)) return;
  char utf8[4096];
  std::size_t m = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(plain[i]);
    const char* g = b >= 0x80 ? kCp437Utf8[b] : nullptr;
    const std::size_t k = g ? std::strlen(g) : 1;
    if (m + k >= sizeof utf8) return;
    if (g) {
      std::memcpy(utf8 + m, g, k);
    } else {
      utf8[m] = plain[i];
    }
    m += k;
  }
  utf8[m] = '\0';
  if (m >= size) return;
  if (Exists(utf8) || (DirectoryExists(utf8) && !DirectoryExists(plain))) {
    std::memcpy(plain, utf8, m + 1);
  }
}

void HostPath(std::string_view dosPath, char* out, std::size_t outSize) {
  // Backslashes are the program's separators; the system's is "/".
  char plain[4096];
  std::size_t n = dosPath.size() < sizeof plain - 1 ? dosPath.size() : sizeof plain - 1;
  for (std::size_t i = 0; i < n; ++i) plain[i] = dosPath[i] == '\\' ? '/' : dosPath[i];
  plain[n] = '\0';
  PreferUtf8Form(plain, sizeof plain);
  n = std::strlen(plain);
  if (n == 0 || Exists(plain)) {
    std::size_t m = n < outSize - 1 ? n : outSize - 1;
    std::memcpy(out, plain, m);
    out[m] = '\0';
    return;
  }
  // Rebuild the path component by component, matching letter case as needed.
  std::size_t used = 0;
  std::size_t i = 0;
  out[0] = '\0';
  while (i < n) {
    if (plain[i] == '/') {
      if (used + 1 < outSize) {
        out[used++] = '/';
        out[used] = '\0';
      }
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && plain[j] != '/') ++j;
    AppendComponent(out, outSize, &used, plain + i, j - i);
    i = j;
  }
}

HostPlatform::HostPlatform() {
  ConReset(con_, 80, 25, 1, 1, 0x07);
  con_.sys = this;
}

HostPlatform::~HostPlatform() = default;

static std::uint8_t AttributesOf(const char* hostPath, const struct stat& st) {
  std::uint8_t a = 0;
  if (S_ISDIR(st.st_mode)) {
    a |= kAttrDirectory;
  } else {
    a |= kAttrArchive;
  }
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) a |= kAttrReadOnly;
  // A name beginning with "." is what a hidden file is here.
  std::size_t len = std::strlen(hostPath);
  while (len > 1 && hostPath[len - 1] == '/') --len;
  std::size_t s = len;
  while (s > 0 && hostPath[s - 1] != '/') --s;
  std::size_t nameLen = len - s;
  const char* name = hostPath + s;
  bool dots =
      (nameLen == 1 && name[0] == '.') || (nameLen == 2 && name[0] == '.' && name[1] == '.');
  if (nameLen > 0 && name[0] == '.' && !dots) a |= kAttrHidden;
  return a;
}

bool HostPlatform::FindFirst(std::string_view path, std::uint8_t attrMask,
                             std::uint8_t* attributes) {
  char p[4096];
  HostPath(path, p, sizeof p);
  if (p[0] == '\0') return false;
  struct stat st;
  if (::stat(p, &st) != 0) return false;
  std::uint8_t a = AttributesOf(p, st);
  // Hidden, system and directory entries are found only when asked for.
  if ((a & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~attrMask) != 0) return false;
  if (attributes) *attributes = a;
  return true;
}

Str HostPlatform::CurrentDirectory() {
  char buf[4096];
  if (::getcwd(buf, sizeof buf) == nullptr) return Str(".");
  return Str(std::string_view(buf));
}

int HostPlatform::OpenRead(std::string_view path, FileHandle* h) {
  char p[4096];
  HostPath(path, p, sizeof p);
  int fd;
  // Not blocking: a FIFO without a writer would hold the open for ever.  An
  // open of a stalled share waits until a signal interrupts it: a break ends
  // the run there, any other signal lets it go on waiting.
  while ((fd = ::open(p, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) < 0 && errno == EINTR) {
    ConCheckBreak(con_);
  }
  if (fd < 0) return DosErrorFromErrno(errno, false);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Only a regular file is read: a directory, a pipe, a device or a socket
    // could be read for ever or not at all, as the DOS open refuses them.
    ::close(fd);
    return kErrAccessDenied;
  }
  // The flag stays: a file that only looks regular (a kernel message file)
  // then answers "nothing now" instead of waiting, and that reads as its end.
  *h = fd;
  return 0;
}

int HostPlatform::Read(FileHandle h, char* buf, std::size_t n, std::size_t* got) {
  for (;;) {
    // A break that came just before would not interrupt a read that then blocks.
    ConCheckBreak(con_);
    ssize_t r = ::read(static_cast<int>(h), buf, n);
    if (r >= 0) {
      *got = static_cast<std::size_t>(r);
      return 0;
    }
    if (errno == EAGAIN) {
      *got = 0;
      return 0;
    }
    if (errno != EINTR) return DosErrorFromErrno(errno, false);
    ConCheckBreak(con_);  // a break ends a read that blocks, as on a stalled share
  }
}

// ----- Reading in place -----
//
// The kernel's copy of a log into the reader's buffer costs as much as the
// reader's whole pass over the bytes.  A large file on a local disk is
// therefore read through a window of it mapped into memory (4 MiB, moved on
// as the reader goes, so that memory stays flat), one file at a time.  What
// is left when less than a window remains, and whatever the file grows by
// meanwhile, is read with read(), as is any file cut under the window: each
// block handed out is checked against the file's size first.  A cut that
// comes while the reader is inside a block faults the pages it took away;
// those read as zeros, and the next block is read with read(), which finds
// the file's new end (or the disk's error).
//
// Entering a window's pages into the page tables, and taking them out again,
// costs the reader a third of its time.  A thread of its own does both, one
// window ahead: while the reader scans a window, the next one is mapped and
// its pages entered (a byte of each read, which lets the kernel enter the
// pages around it too; MADV_POPULATE_READ was measured slower), and the one
// before is unmapped.  The reader only ever takes a finished mapping, the
// bytes themselves never pass between threads, and the thread blocks every
// signal but its own faults, so that breaks and the hold of the commit stay
// the reader's.  A file cut meanwhile faults in the thread, which gives the
// window up; the reader then finds the cut as it always did.

namespace {

constexpr std::size_t kWindow = kInPlaceWindow;

struct InPlace {
  int fd = -1;              // the file the window belongs to; -1: none
  bool off = false;         // this file is read with read() from here on
  std::uint64_t start = 0;  // the file offset of the window's first byte
  std::uint64_t next = 0;   // the file offset of the next byte to hand out
  // Read by the fault handler.
  char* volatile base = nullptr;  // the window's mapping, kWindow and a page
  volatile std::size_t length = 0;
};
InPlace gInPlace;
volatile std::sig_atomic_t gInPlaceFaulted = 0;
std::size_t gPageSize = 0;
struct sigaction gBusBefore {};
bool gBusHandled = false;

// The window being entered ahead by the thread that does it (WindowAhead),
// for the fault handler.
std::atomic<const char*> gAheadBase{nullptr};
std::atomic<std::size_t> gAheadLength{0};
volatile std::sig_atomic_t gAheadFaulted = 0;

// A zero page in place of the one at `at`.
bool ZeroPage(const char* at) {
  auto page = reinterpret_cast<std::uintptr_t>(at) & ~(std::uintptr_t{gPageSize} - 1);
  return ::mmap(reinterpret_cast<void*>(page), gPageSize, PROT_READ,
                MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
}

// A page of the window that is the file's no longer (cut, or lost to a disk
// error) is replaced by zeros, so that the block being scanned can be
// finished; the next block tells what happened.  Any other fault is left to
// the handler there was before (or the default), by running the faulting
// access once more.  A fault in the window being entered ahead is that
// thread's: it is told that the file was cut.
void OnBusFault(int signal, siginfo_t* info, void*) {
  char* at = static_cast<char*>(info->si_addr);
  if (info->si_code > 0) {
    const char* ahead = gAheadBase.load(std::memory_order_acquire);
    if (ahead != nullptr && at >= ahead &&
        at < ahead + gAheadLength.load(std::memory_order_relaxed)) {
      if (ZeroPage(at)) {
        gAheadFaulted = 1;
        return;
      }
    } else {
      char* base = gInPlace.base;
      if (base != nullptr && at >= base && at < base + gInPlace.length && ZeroPage(at)) {
        gInPlaceFaulted = 1;
        return;
      }
    }
  }
  ::sigaction(SIGBUS, &gBusBefore, nullptr);
  if (info->si_code <= 0) ::raise(signal);  // sent, not a fault: delivered once back
}

// Local disks only: a page of a stalled network share would hold the reader
// where no break can end the wait, as it ends a read().
bool OnLocalDisk(int fd) {
#ifdef __linux__
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0xF2F52010:  // f2fs
    case 0x2FC12FC1:  // zfs
    case 0xCA451A4E:  // bcachefs
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
    case 0x794C7630:  // overlay
      return true;
    default:
      return false;
  }
#else
  (void)fd;
  return false;
#endif
}

// The thread that maps the next window and unmaps the last one.  Made at
// the first window and kept to the end of the process (never destroyed, so
// that no destructor runs while it waits).
class WindowAhead {
 public:
  // The next window of fd at start, length bytes, to be mapped and entered.
  void Ask(int fd, std::uint64_t start, std::size_t length) {
    std::lock_guard<std::mutex> lock(mu_);
    if (state_ != kIdle) return;  // one at a time
    job_ = {fd, start, length, nullptr};
    state_ = kAsked;
    cv_.notify_all();
  }
  // The window of fd at start when it was asked for and is begun (waiting
  // until it is made), else null.  Another window asked for is given up.
  char* Take(int fd, std::uint64_t start, std::size_t length) {
    std::unique_lock<std::mutex> lock(mu_);
    const bool asked = job_.fd == fd && job_.start == start && job_.length == length;
    if (!asked) {
      GiveUpJobLocked(lock);
      return nullptr;
    }
    // Not begun yet (the other core is busy): the reader maps it sooner
    // itself.  Begun, it is nearly done.
    if (state_ == kIdle || state_ == kAsked) {
      state_ = kIdle;
      return nullptr;
    }
    cv_.wait(lock, [this] { return state_ == kReady; });
    state_ = kIdle;
    return job_.base;
  }
  // Whatever was asked for fd is given up; the thread no longer uses fd
  // when this returns (fd may then be closed and its number used again).
  void Forget(int fd) {
    std::unique_lock<std::mutex> lock(mu_);
    if (job_.fd == fd) GiveUpJobLocked(lock);
  }
  // A window done with: unmapped by the thread.
  void GiveUp(char* base, std::size_t length) {
    std::lock_guard<std::mutex> lock(mu_);
    GiveUpLocked(base, length);
  }
  // For tests: a job asked for waits while held.
  void Hold(bool hold) {
    std::lock_guard<std::mutex> lock(mu_);
    held_ = hold;
    cv_.notify_all();
  }
  // For tests: until the thread has nothing left to do.
  void WaitIdle() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [this] { return state_ != kAsked && state_ != kBusy && Dropping() == nullptr; });
  }

  static WindowAhead* Get() {
    static WindowAhead* ahead = Start();
    return ahead;
  }

 private:
  struct Window {
    int fd = -1;
    std::uint64_t start = 0;
    std::size_t length = 0;
    char* base = nullptr;
  };
  enum State { kIdle, kAsked, kBusy, kReady };

  static WindowAhead* Start() {
    auto* a = new WindowAhead;
    sigset_t all, before;
    sigfillset(&all);
    // A fault of its own must reach it: a blocked one would end the process.
    sigdelset(&all, SIGBUS);
    sigdelset(&all, SIGSEGV);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);  // the new thread inherits it
    try {
      std::thread(&WindowAhead::Run, a).detach();
    } catch (...) {
      delete a;  // no thread: the reader maps its windows itself
      a = nullptr;
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return a;
  }

  // The job, not yet begun, is dropped; begun, it is waited for and its
  // window unmapped.
  void GiveUpJobLocked(std::unique_lock<std::mutex>& lock) {
    if (state_ == kBusy || state_ == kReady) {
      cv_.wait(lock, [this] { return state_ == kReady; });
      GiveUpLocked(job_.base, job_.length);
    }
    state_ = kIdle;
    job_ = Window{};
  }

  void GiveUpLocked(char* base, std::size_t length) {
    if (base == nullptr) return;
    // Two windows wait to be unmapped at most: with a third, the thread is
    // behind (the second core busy), and the reader unmaps it itself, so that
    // no more than four windows' pages are ever held.
    for (Window& d : drop_) {
      if (d.base == nullptr) {
        d = {-1, 0, length, base};
        cv_.notify_all();
        return;
      }
    }
    ::munmap(base, length);
  }

  // Reads a byte of each page, so that the kernel enters the pages (and
  // those around them) now.  False when a page is beyond the file's end:
  // the file was cut since it was measured.
  static bool Touch(const char* base, std::size_t length) {
    gAheadFaulted = 0;
    gAheadLength.store(length, std::memory_order_relaxed);
    gAheadBase.store(base, std::memory_order_release);
    const volatile char* p = base;
    for (std::size_t i = 0; i < length && gAheadFaulted == 0; i += gPageSize) (void)p[i];
    gAheadBase.store(nullptr, std::memory_order_release);
    return gAheadFaulted == 0;
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      cv_.wait(lock, [this] { return (state_ == kAsked && !held_) || Dropping() != nullptr; });
      // The next window first: the reader waits for it, not for the unmap.
      if (Window* d = state_ == kAsked && !held_ ? nullptr : Dropping()) {
        const Window w = *d;
        lock.unlock();
        ::munmap(w.base, w.length);
        lock.lock();
        *d = Window{};  // only now: a wait for the thread waits for the unmap too
        cv_.notify_all();
        continue;
      }
      state_ = kBusy;
      Window w = job_;
      lock.unlock();
      void* m = ::mmap(nullptr, w.length, PROT_READ, MAP_SHARED, w.fd, static_cast<off_t>(w.start));
      if (m != MAP_FAILED) {
        // A log cold on the disk is read ahead as read() would read it.
        ::madvise(m, w.length, MADV_SEQUENTIAL);
        if (!Touch(static_cast<const char*>(m), w.length)) {
          ::munmap(m, w.length);  // cut meanwhile: the reader finds out itself
          m = MAP_FAILED;
        }
      }
      lock.lock();
      job_.base = m == MAP_FAILED ? nullptr : static_cast<char*>(m);
      state_ = kReady;
      cv_.notify_all();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  State state_ = kIdle;
  bool held_ = false;
  Window job_;
  // Windows to be unmapped (base null: a free slot).
  Window drop_[2];
  Window* Dropping() {
    for (Window& d : drop_)
      if (d.base != nullptr) return &d;
    return nullptr;
  }
};

void DropWindow(InPlace& v) {
  if (v.base != nullptr) {
    char* base = v.base;
    std::size_t length = v.length;
    v.base = nullptr;  // first, for the fault handler
    if (WindowAhead* ahead = WindowAhead::Get()) {
      ahead->GiveUp(base, length);
    } else {
      ::munmap(base, length);
    }
  }
  gInPlaceFaulted = 0;
}

// From here on this file is read with read(), from where the window left it.
bool StopInPlace(InPlace& v) {
  DropWindow(v);
  if (WindowAhead* ahead = WindowAhead::Get()) ahead->Forget(v.fd);
  v.off = true;
  ::lseek(v.fd, static_cast<off_t>(v.next), SEEK_SET);
  return false;
}

}  // namespace

void HoldWindowAhead(bool hold) {
  if (WindowAhead* ahead = WindowAhead::Get()) ahead->Hold(hold);
}

void WaitForWindowAhead() {
  if (WindowAhead* ahead = WindowAhead::Get()) ahead->WaitIdle();
}

bool HostPlatform::ReadInPlace(FileHandle h, std::size_t n, const char** data, std::size_t* got) {
  *data = nullptr;
  *got = 0;
  ConCheckBreak(con_);  // where each read() looks for one
  InPlace& v = gInPlace;
  const int fd = static_cast<int>(h);
  if (v.fd != fd) {
    if (v.fd >= 0) return false;  // the window is another file's
    v = InPlace{};
    v.fd = fd;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    v.off = at < 0 || !OnLocalDisk(fd);
    v.next = at < 0 ? 0 : static_cast<std::uint64_t>(at);
  }
  if (v.off || n == 0) return false;
  if (gPageSize == 0) gPageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  struct stat st;
  if (gInPlaceFaulted != 0 || ::fstat(fd, &st) != 0) return StopInPlace(v);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // A window used up, or no longer wholly in the file, goes.
  if (v.base != nullptr && (v.next >= v.start + kWindow || size < v.start + v.length)) {
    DropWindow(v);
  }
  if (v.base == nullptr) {
    const std::uint64_t start = v.next / gPageSize * gPageSize;
    const std::size_t length = kWindow + gPageSize;    // a page after it for the slack
    if (size < start + length) return StopInPlace(v);  // the rest is read
    if (!gBusHandled) {
      struct sigaction sa {};
      sa.sa_sigaction = OnBusFault;
      sa.sa_flags = SA_SIGINFO;
      sigemptyset(&sa.sa_mask);
      gBusHandled = ::sigaction(SIGBUS, &sa, &gBusBefore) == 0;
      if (!gBusHandled) return StopInPlace(v);
    }
    WindowAhead* ahead = WindowAhead::Get();
    void* m = ahead != nullptr ? ahead->Take(fd, start, length) : nullptr;
    if (m == nullptr) {
      m = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(start));
      if (m == MAP_FAILED) return StopInPlace(v);
      // A log cold on the disk is read ahead as read() would read it.
      ::madvise(m, length, MADV_SEQUENTIAL);
    }
    v.start = start;
    v.length = length;
    v.base = static_cast<char*>(m);
    // The file may have been cut while the window was waited for.
    if (ahead != nullptr &&
        (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) < start + length)) {
      return StopInPlace(v);
    }
    // The window after this one, while this one is read.
    if (ahead != nullptr && size >= start + kWindow + length)
      ahead->Ask(fd, start + kWindow, length);
  }
  const std::size_t left = static_cast<std::size_t>(v.start + kWindow - v.next);
  *got = n < left ? n : left;
  *data = v.base + (v.next - v.start);
  v.next += *got;
  return true;
}

int HostPlatform::Create(std::string_view path, FileHandle* h) {
  char p[4096];
  HostPath(path, p, sizeof p);
  int fd = ::open(p, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  // A missing name is created, so "not found" here means the directory: DOS
  // answers a create in a missing directory with "path not found".
  if (fd < 0) return errno == ENOENT ? kErrPathNotFound : DosErrorFromErrno(errno, true);
  *h = fd;
  return 0;
}

// ----- Replacing a file whole -----

namespace {

// The new files not yet in place: their names are removed at every end of
// the run, by the signal handlers too, so they sit in fixed storage.  The
// slots are all zero at the start, so that the storage costs memory only
// for the slots a run takes.
struct PendingFile {
  volatile std::sig_atomic_t used;
  int fd;  // the handle it was made with: the slot is found by it
  volatile std::sig_atomic_t closed;
  ReplacementNames names;
};
PendingFile gPending[16];
// Set while a set is put in place: its files are the journal's then, and
// no end of the run may take them away.
volatile std::sig_atomic_t gCommitting = 0;
// Why the last refusal was made, for the line under the error.
const Phrase* gRefusal = nullptr;

// The reasons, German and English.
constexpr Phrase kForeignLink{
    "  Grund: fremder Link in einem Verzeichnis mit Sticky-Bit (protected_symlinks)",
    "  Reason: another user's link in a sticky directory (protected_symlinks)"};
constexpr Phrase kForeignFile{"  Grund: fremde Datei in einem Verzeichnis mit Sticky-Bit",
                              "  Reason: another user's file in a sticky directory"};
constexpr Phrase kFileLocked{"  Grund: Datei ist unveraenderlich oder nur zum Anhaengen (chattr)",
                             "  Reason: the file is immutable or append-only (chattr)"};
constexpr Phrase kDirectoryLocked{"  Grund: Verzeichnis ist unveraenderlich oder nur zum Anhaengen",
                                  "  Reason: the directory is immutable or append-only"};
constexpr Phrase kMountedOn{"  Grund: auf dem Namen ist ein Dateisystem eingehaengt",
                            "  Reason: a file system is mounted on the name"};

constexpr const char* kTempMark = ".mivok-";
constexpr std::size_t kNameMax = 255;  // bytes of one name in a directory
constexpr int kMaxLinks = 40;          // links followed on the way, as the kernel does

PendingFile* PendingFor(FileHandle h) {
  for (auto& f : gPending)
    if (f.used && f.fd == static_cast<int>(h)) return &f;
  return nullptr;
}

bool HasControlByte(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20) return true;
  return false;
}

// The directory part ("." for a bare name) and the name.
void SplitPath(const char* path, char* dir, std::size_t dirSize, const char** base) {
  const char* slash = std::strrchr(path, '/');
  *base = slash ? slash + 1 : path;
  if (slash == nullptr) {
    std::snprintf(dir, dirSize, ".");
  } else if (slash == path) {
    std::snprintf(dir, dirSize, "/");
  } else {
    std::snprintf(dir, dirSize, "%.*s", static_cast<int>(slash - path), path);
  }
}

// The name the kernel resolves path to (links and all), read back from a
// descriptor that names it; realpath where /proc is not there.  0 or errno.
int KernelNameOnce(const char* path, char* out, std::size_t outSize, struct stat* st) {
  int fd = ::open(path, O_PATH | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = 0;
  if (::fstat(fd, st) != 0) err = errno;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = err ? -1 : ::readlink(link, out, outSize - 1);
  if (err == 0 && n > 0 && out[0] == '/') {
    out[n] = '\0';
  } else if (err == 0) {
    char* r = ::realpath(path, nullptr);
    if (r == nullptr) {
      err = errno;
    } else {
      std::snprintf(out, outSize, "%s", r);
      std::free(r);
    }
  }
  ::close(fd);
  return err;
}

// As KernelNameOnce, and the name read back still leads to the file opened.
// Another run may replace the file between the open and the reading of its
// name: the name then shows "... (deleted)" (even while a second name keeps
// the old file), and it is asked for again.
int KernelName(const char* path, char* out, std::size_t outSize, struct stat* st) {
  int err = 0;
  for (int again = 0; again < 100; ++again) {
    err = KernelNameOnce(path, out, outSize, st);
    if (err != 0) return err;
    struct stat now;
    if (::stat(out, &now) == 0 && now.st_dev == st->st_dev && now.st_ino == st->st_ino) break;
  }
  return err;
}

// The kernel's rule for links in a sticky directory anyone may write to (a
// shared /tmp): a link there is followed only by its owner, or when the
// directory's owner owns it.  Applied here too where the system leaves it off.
bool ProtectedLink(const char* linkPath) {
  struct stat link, dir;
  if (::lstat(linkPath, &link) != 0 || !S_ISLNK(link.st_mode)) return false;
  char d[4096];
  const char* base;
  SplitPath(linkPath, d, sizeof d, &base);
  if (::stat(d, &dir) != 0) return false;
  const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
  return shared && link.st_uid != dir.st_uid && link.st_uid != ::geteuid();
}

// Where a name leads, as the kernel resolves it: the file's full name when
// it exists, else the full name it would be made under (through a link that
// leads nowhere yet, too), with st of the file or of its directory.
int Resolve(const char* path, char* out, std::size_t outSize, struct stat* st, bool* exists) {
  char next[4096];
  std::snprintf(next, sizeof next, "%s", path);
  for (int hops = 0;; ++hops) {
    if (ProtectedLink(next)) {
      gRefusal = &kForeignLink;
      return EACCES;
    }
    int err = KernelName(next, out, outSize, st);
    if (err == 0) {
      *exists = true;
      return 0;
    }
    if (err != ENOENT) return err;
    struct stat l;
    char dir[4096];
    const char* base;
    SplitPath(next, dir, sizeof dir, &base);
    if (::lstat(next, &l) == 0 && S_ISLNK(l.st_mode)) {
      // A link to a name that is not there yet: the file is made there.
      if (hops >= kMaxLinks) return ELOOP;
      char link[4096];
      ssize_t n = ::readlink(next, link, sizeof link - 1);
      if (n < 0) return errno;
      link[n] = '\0';
      char joined[4096];
      int w = link[0] == '/' ? std::snprintf(joined, sizeof joined, "%s", link)
                             : std::snprintf(joined, sizeof joined, "%s/%s", dir, link);
      if (w < 0 || w >= static_cast<int>(sizeof joined)) return ENAMETOOLONG;
      std::memcpy(next, joined, static_cast<std::size_t>(w) + 1);
      continue;
    }
    // A new name: its directory as the kernel resolves it, and the name.
    if (*base == '\0') return EISDIR;
    if (std::strlen(base) > kNameMax) return ENAMETOOLONG;
    struct stat ds;
    err = KernelName(dir, out, outSize, &ds);
    if (err != 0) return err;
    if (!S_ISDIR(ds.st_mode)) return ENOTDIR;
    const std::size_t used = std::strlen(out);
    const int w = std::snprintf(out + used, outSize - used, "%s%s", used > 1 ? "/" : "", base);
    if (w < 0 || static_cast<std::size_t>(w) >= outSize - used) return ENAMETOOLONG;
    *st = ds;
    *exists = false;
    return 0;
  }
}

// The name "NAME.mivok-PID[-K]END" in dir, NAME cut so that the whole stays
// within the 255 bytes a name may have.
void NameBeside(const char* dir, const char* base, int k, const char* end, char* out,
                std::size_t outSize) {
  char suffix[64];
  const long pid = static_cast<long>(::getpid());
  if (k == 0) {
    std::snprintf(suffix, sizeof suffix, "%s%ld%s", kTempMark, pid, end);
  } else {
    std::snprintf(suffix, sizeof suffix, "%s%ld-%d%s", kTempMark, pid, k, end);
  }
  std::size_t keep = std::strlen(base);
  const std::size_t room = kNameMax - std::strlen(suffix);
  if (keep > room) {
    keep = room;
    // Not in the middle of a character of a UTF-8 name.
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
  }
  std::snprintf(out, outSize, "%s%s%.*s%s", dir, std::strcmp(dir, "/") == 0 ? "" : "/",
                static_cast<int>(keep), base, suffix);
}

// The process number in "<anything>.mivok-PID[-K]END", or 0.
long MarkedPid(const char* entry, const char* end) {
  const char* mark = nullptr;
  for (const char* at = std::strstr(entry, kTempMark); at; at = std::strstr(at + 1, kTempMark))
    mark = at;
  if (mark == nullptr) return 0;
  const std::size_t el = std::strlen(end), len = std::strlen(entry);
  if (std::strcmp(entry + len - el, end) != 0) return 0;
  const char* c = mark + std::strlen(kTempMark);
  const char* stop = entry + len - el;
  long pid = 0;
  for (; c < stop && *c != '-'; ++c) {
    if (*c < '0' || *c > '9' || pid > 99999999) return 0;
    pid = pid * 10 + (*c - '0');
  }
  if (c < stop) {  // "-K"
    if (++c == stop) return 0;
    for (; c < stop; ++c)
      if (*c < '0' || *c > '9') return 0;
  }
  return pid;
}

bool Gone(long pid) {
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes new files and second names that runs which are gone left in dir.
// (Their journals were seen to before this run began to write.)
void RemoveLeftovers(const char* dir) {
  DIR* d = ::opendir(dir);
  if (d == nullptr) return;
  while (dirent* e = ::readdir(d)) {
    long pid = MarkedPid(e->d_name, ".tmp");
    if (pid == 0) pid = MarkedPid(e->d_name, ".old");
    if (pid == 0 || pid == ::getpid() || !Gone(pid)) continue;
    char p[8192];
    std::snprintf(p, sizeof p, "%s/%s", dir, e->d_name);
    struct stat st;
    if (::lstat(p, &st) == 0 && S_ISREG(st.st_mode)) ::unlink(p);
  }
  ::closedir(d);
}

void Forget(PendingFile& f) {
  f.used = 0;
  f.fd = -1;
}

// A name that leads to a device or a pipe (a sysop's /dev/null) is written
// to as it is: there is no file to replace.  Not waiting for a reader.
int OpenDevice(const char* path, FileHandle* h) {
  int fd = ::open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return DosErrorFromErrno(errno, true);
  *h = fd;
  return 0;
}

// Whether an existing file can be renamed over; 0, or the errno a rename
// would fail with, and the reason kept for the message.
int CheckReplaceable(const char* target, const char* dir, const struct stat& st) {
  struct stat ds;
  if (::stat(dir, &ds) != 0) return errno;
  // Only the owner of the file or of the directory may replace a file in a
  // sticky directory.
  const uid_t me = ::geteuid();
  if ((ds.st_mode & S_ISVTX) && me != 0 && st.st_uid != me && ds.st_uid != me) {
    gRefusal = &kForeignFile;
    return EPERM;
  }
  // A file (or directory) that may only be added to, or not changed at all.
  for (const char* p : {target, dir}) {
    int fd = ::open(p, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    int flags = 0;
    const bool got = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    if (got && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL))) {
      gRefusal = p == target ? &kFileLocked : &kDirectoryLocked;
      return EPERM;
    }
  }
  // A file system mounted on the name itself (a bind mount of one file).
  struct statx sx;
  const bool mountRoot =
      ::statx(AT_FDCWD, target, AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS, &sx) == 0 &&
      (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
      (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
  if (mountRoot || st.st_dev != ds.st_dev) {
    gRefusal = &kMountedOn;
    return EBUSY;
  }
  return 0;
}

// A directory to make the new file in for a file written in place: that of
// the name as given, else the system's place for temporary files.
void PlaceForCopies(const char* named, char* out, std::size_t outSize) {
  char dir[4096];
  const char* base;
  SplitPath(named, dir, sizeof dir, &base);
  if (::access(dir, W_OK | X_OK) == 0) {
    std::snprintf(out, outSize, "%s", dir);
    return;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::snprintf(out, outSize, "%s", tmp && *tmp ? tmp : "/tmp");
}

// The directory a program path names, without its trailing separator.
void DirectoryOf(std::string_view directory, char* d, std::size_t size) {
  HostPath(directory, d, size);
  std::size_t dl = std::strlen(d);
  while (dl > 1 && d[dl - 1] == '/') d[--dl] = '\0';
  if (dl == 0) std::snprintf(d, size, ".");
}

}  // namespace

void RemovePendingReplacements() {
  // Only calls that are safe in a signal handler.
  if (gCommitting) return;
  for (auto& f : gPending) {
    if (!f.used) continue;
    if (f.fd >= 0 && !f.closed) ::close(f.fd);
    ::unlink(f.names.temp.data);
    Forget(f);
  }
}

std::string_view HostPlatform::RefusalReason() {
  return gRefusal ? (*gRefusal)(con_.language) : std::string_view();
}

int HostPlatform::CreateReplacement(std::string_view path, FileHandle* h) {
  gRefusal = nullptr;
  // A name with a control byte (a NUL would end it early) is no name.
  if (HasControlByte(path)) return kErrPathNotFound;
  char p[4096];
  HostPath(path, p, sizeof p);
  PendingFile* slot = nullptr;
  for (auto& f : gPending) {
    if (f.used) continue;
    slot = &f;
    break;
  }
  if (slot == nullptr) return kErrTooManyOpenFiles;
  ReplacementNames& n = slot->names;
  n = ReplacementNames();
  // The name must be a file: an empty one is only the directory.
  const std::size_t pl = std::strlen(p);
  if (pl == 0 || p[pl - 1] == '/') return kErrAccessDenied;
  struct stat st;
  bool exists = false;
  int err = Resolve(p, n.target.data, LongPath::kCapacity, &st, &exists);
  if (err != 0) {
    return err == ENOENT   ? kErrPathNotFound
           : err == EISDIR ? kErrAccessDenied
                           : DosErrorFromErrno(err, true);
  }
  n.target.len = std::strlen(n.target.data);
  char dir[4096];
  const char* base;
  SplitPath(n.target.data, dir, sizeof dir, &base);
  n.oldExists = exists;
  // What a create of the name itself would have refused stays refused.
  if (exists) {
    if (S_ISDIR(st.st_mode)) return kErrAccessDenied;
    if (::access(n.target.data, W_OK) != 0) return DosErrorFromErrno(errno, true);
    if (!S_ISREG(st.st_mode)) return OpenDevice(n.target.data, h);
  }
  if (::access(dir, W_OK | X_OK) != 0) {
    // The directory closed, the file open: written in place.
    if (!exists || (errno != EACCES && errno != EROFS)) return DosErrorFromErrno(errno, true);
    n.inPlace = true;
  } else if (exists) {
    err = CheckReplaceable(n.target.data, dir, st);
    if (err != 0) return DosErrorFromErrno(err, true);
  }
  char copies[4096];
  if (n.inPlace) {
    PlaceForCopies(p, copies, sizeof copies);
  } else {
    std::snprintf(copies, sizeof copies, "%s", dir);
    RemoveLeftovers(dir);
  }
  // Registered before it exists, so that no end of the run can miss it.
  slot->fd = -1;
  slot->closed = 0;
  slot->used = 1;
  int fd = -1;
  for (int k = 0; k < 100 && fd < 0; ++k) {
    NameBeside(copies, base, k, ".tmp", n.temp.data, LongPath::kCapacity);
    NameBeside(copies, base, k, ".old", n.keep.data, LongPath::kCapacity);
    // Never another's file: a name in use gets the next number.
    fd = ::open(n.temp.data, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int e = errno;
    Forget(*slot);
    return e == ENOENT ? kErrPathNotFound : DosErrorFromErrno(e, true);
  }
  n.temp.len = std::strlen(n.temp.data);
  n.keep.len = std::strlen(n.keep.data);
  slot->fd = fd;
  *h = fd;
  return 0;
}

int HostPlatform::DescribeReplacement(FileHandle h, ReplacementNames* names) {
  PendingFile* f = PendingFor(h);
  if (f == nullptr) return kErrInvalidHandle;
  *names = f->names;
  return 0;
}

int HostPlatform::FinishReplacement(FileHandle h) {
  PendingFile* f = PendingFor(h);
  if (f == nullptr) return kErrInvalidHandle;
  int err = 0;
  if (::fsync(f->fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
  // The old file's owner, group and permissions; a new name gets what the
  // creation gave it.  The owner first, as a change of owner may clear mode
  // bits.  Only root may give a file away: a sysop's run by hand with sudo
  // leaves the bulletins to the BBS's account; for anyone else a refusal
  // leaves the file the run's own, as a new file is.
  struct stat st;
  if (err == 0 && !f->names.inPlace && ::stat(f->names.target.data, &st) == 0) {
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
      if (::fchown(f->fd, st.st_uid, st.st_gid) != 0 && errno != EPERM) err = errno;
    }
    if (err == 0 && ::fchmod(f->fd, st.st_mode & 07777) != 0) err = errno;
  }
  if (::close(f->fd) != 0 && errno != EINTR && err == 0) err = errno;
  // The number stays the slot's: the set is told by the handles it was made with.
  f->closed = 1;
  return DosErrorFromErrno(err, true);
}

void HostPlatform::ForgetReplacement(FileHandle h) {
  if (PendingFile* f = PendingFor(h)) Forget(*f);
}

int HostPlatform::Link(std::string_view existing, std::string_view newName) {
  char a[4096], b[4096];
  HostPath(existing, a, sizeof a);
  HostPath(newName, b, sizeof b);
  if (::link(a, b) != 0) return DosErrorFromErrno(errno, true);
  return 0;
}

int HostPlatform::Flush(FileHandle h) {
  if (::fsync(static_cast<int>(h)) != 0 && errno != EINVAL && errno != EROFS)
    return DosErrorFromErrno(errno, true);
  return 0;
}

int HostPlatform::CreateJournal(std::string_view directory, FileHandle* h, LongPath* name) {
  char d[4096];
  DirectoryOf(directory, d, sizeof d);
  for (int k = 0; k < 100; ++k) {
    NameBeside(d, "", k, ".jnl", name->data, LongPath::kCapacity);
    name->len = std::strlen(name->data);
    int fd = ::open(name->data, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd >= 0) {
      *h = fd;
      return 0;
    }
    if (errno != EEXIST) return DosErrorFromErrno(errno, true);
  }
  return kErrAccessDenied;
}

bool HostPlatform::LeftoverJournal(std::string_view directory, LongPath* name) {
  char d[4096];
  DirectoryOf(directory, d, sizeof d);
  DIR* dir = ::opendir(d);
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* e = ::readdir(dir)) {
    const long pid = MarkedPid(e->d_name, ".jnl");
    // One of this process's own number was left by an earlier process that
    // had it: a run has no journal before it writes.
    if (pid == 0 || (pid != ::getpid() && !Gone(pid))) continue;
    char p[8192];
    std::snprintf(p, sizeof p, "%s/%s", d, e->d_name);
    struct stat st;
    if (::lstat(p, &st) != 0 || !S_ISREG(st.st_mode)) continue;
    name->Assign(p);
    found = true;
    break;
  }
  ::closedir(dir);
  return found;
}

void HostPlatform::HoldBreaks(bool hold) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
  if (hold) {
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    gCommitting = 1;
  } else {
    gCommitting = 0;
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  }
}

int HostPlatform::Identify(std::string_view path, FileIdentity* id) {
  *id = FileIdentity();
  gRefusal = nullptr;
  if (HasControlByte(path)) {
    id->unresolved = true;
    return kErrPathNotFound;
  }
  char p[4096];
  HostPath(path, p, sizeof p);
  struct stat st;
  if (::stat(p, &st) == 0) {
    id->device = static_cast<std::uint64_t>(st.st_dev);
    id->index = static_cast<std::uint64_t>(st.st_ino);
    id->regular = S_ISREG(st.st_mode);
    return 0;
  }
  int e = errno;
  if (e == ENOENT) {
    // Where a new file of that name would be made.
    char full[4096];
    bool exists = false;
    e = Resolve(p, full, sizeof full, &st, &exists);
    if (e == 0) {
      const char* slash = std::strrchr(full, '/');
      id->exists = false;
      id->device = static_cast<std::uint64_t>(st.st_dev);
      id->index = static_cast<std::uint64_t>(st.st_ino);
      const char* base = slash ? slash + 1 : full;
      const std::size_t n =
          std::strlen(base) < sizeof id->name ? std::strlen(base) : sizeof id->name - 1;
      std::memcpy(id->name, base, n);
      id->name[n] = '\0';
      return kErrFileNotFound;
    }
  }
  id->unresolved = e == ELOOP || e == ENOTDIR;
  return e == ENOENT ? kErrPathNotFound : DosErrorFromErrno(e, false);
}

int HostPlatform::Write(FileHandle h, const char* data, std::size_t n) {
  // A request to end that came meanwhile ends the run before the bulletin is
  // put in place; a write that blocks (a stalled share) ends there too.
  ConCheckBreak(con_);
  while (n > 0) {
    ssize_t r = ::write(static_cast<int>(h), data, n);
    if (r < 0) {
      if (errno == EINTR) {
        ConCheckBreak(con_);
        continue;
      }
      return DosErrorFromErrno(errno, true);
    }
    if (r == 0) return kErrDiskWrite;
    data += r;
    n -= static_cast<std::size_t>(r);
  }
  return 0;
}

int HostPlatform::Close(FileHandle h) {
  if (gInPlace.fd == static_cast<int>(h)) {
    DropWindow(gInPlace);
    if (WindowAhead* ahead = WindowAhead::Get()) ahead->Forget(gInPlace.fd);
    gInPlace = InPlace{};
  }
  if (::close(static_cast<int>(h)) != 0 && errno != EINTR) return DosErrorFromErrno(errno, true);
  return 0;
}

int HostPlatform::Rename(std::string_view from, std::string_view to) {
  char f[4096], t[4096];
  HostPath(from, f, sizeof f);
  HostPath(to, t, sizeof t);
  if (::rename(f, t) != 0) return DosErrorFromErrno(errno, true);
  return 0;
}

int HostPlatform::Remove(std::string_view path) {
  char p[4096];
  HostPath(path, p, sizeof p);
  if (::unlink(p) != 0) return DosErrorFromErrno(errno, true);
  return 0;
}

int HostPlatform::GetAttributes(std::string_view path, std::uint16_t* attributes) {
  char p[4096];
  HostPath(path, p, sizeof p);
  struct stat st;
  if (::stat(p, &st) != 0) return DosErrorFromErrno(errno, false);
  *attributes = AttributesOf(p, st);
  return 0;
}

int HostPlatform::SetAttributes(std::string_view path, std::uint16_t attributes) {
  // The DOS bits have no counterpart here that could be set without changing
  // the permissions of a file the front-end owns: leave the file alone.
  (void)path, (void)attributes;
  return 0;
}

Str HostPlatform::GetEnv(const char* name) {
  const char* v = std::getenv(name);
  return Str(v ? std::string_view(v) : std::string_view());
}

Date HostPlatform::Today() {
  return Now().date;
}

LocalTime HostPlatform::Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return LocalTime{Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min};
}

void HostPlatform::Exit(int code) {
  // Whatever ends the run, a new file not yet in place goes.
  RemovePendingReplacements();
  if (!finishing_) {
    finishing_ = true;
    if (output_ && !reportDropped_) output_->Finish(con_);
  }
  std::_Exit(code & 0xFF);
}

void HostPlatform::ExitBySignal(int signal) {
  RemovePendingReplacements();
  // A terminal that hung up cannot be restored; that is no fault to report.
  onConsoleFailure = nullptr;
  if (!finishing_) {
    finishing_ = true;
    if (output_ && !reportDropped_) output_->Finish(con_);
  }
  // Ended by the signal itself, so the one who sent it sees it did.
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);
}

}  // namespace mivok
