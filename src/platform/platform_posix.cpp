// POSIX implementation of the host platform: files, environment, date,
// memory and process.  The console back ends are in console_posix.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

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

// A page of the window that is the file's no longer (cut, or lost to a disk
// error) is replaced by zeros, so that the block being scanned can be
// finished; the next block tells what happened.  Any other fault is left to
// the handler there was before (or the default), by running the faulting
// access once more.
void OnBusFault(int signal, siginfo_t* info, void*) {
  char* at = static_cast<char*>(info->si_addr);
  char* base = gInPlace.base;
  if (info->si_code > 0 && base != nullptr && at >= base && at < base + gInPlace.length) {
    auto page = reinterpret_cast<std::uintptr_t>(at) & ~(std::uintptr_t{gPageSize} - 1);
    if (::mmap(reinterpret_cast<void*>(page), gPageSize, PROT_READ,
               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      gInPlaceFaulted = 1;
      return;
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

void DropWindow(InPlace& v) {
  if (v.base != nullptr) {
    char* base = v.base;
    std::size_t length = v.length;
    v.base = nullptr;  // first, for the fault handler
    ::munmap(base, length);
  }
  gInPlaceFaulted = 0;
}

// From here on this file is read with read(), from where the window left it.
bool StopInPlace(InPlace& v) {
  DropWindow(v);
  v.off = true;
  ::lseek(v.fd, static_cast<off_t>(v.next), SEEK_SET);
  return false;
}

}  // namespace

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
    void* m = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(start));
    if (m == MAP_FAILED) return StopInPlace(v);
    // A log cold on the disk is read ahead as read() would read it.
    ::madvise(m, length, MADV_SEQUENTIAL);
    v.start = start;
    v.length = length;
    v.base = static_cast<char*>(m);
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
// slots are small and their names apart, all zero at the start, so that the
// storage costs memory only for the slots a run takes.
constexpr std::size_t kPendingPath = 4096;
char gPendingNames[16][2][kPendingPath];
struct PendingFile {
  volatile std::sig_atomic_t used;
  int fd;  // set when the slot is taken
  char* temp;
  char* target;
};
PendingFile gPending[16];

constexpr const char* kTempMark = ".mivok-";
constexpr const char* kTempEnd = ".tmp";

PendingFile* PendingFor(FileHandle h) {
  for (auto& f : gPending)
    if (f.used && f.fd == static_cast<int>(h)) return &f;
  return nullptr;
}

// The file a name leads to, following links of the last component (a link
// in a directory part leads the rename to the same place anyway).
void FollowLinks(const char* path, char* out, std::size_t outSize) {
  std::snprintf(out, outSize, "%s", path);
  for (int hops = 0; hops < 40; ++hops) {
    char link[4096];
    ssize_t n = ::readlink(out, link, sizeof link - 1);
    if (n < 0) return;
    link[n] = '\0';
    if (link[0] == '/') {
      std::snprintf(out, outSize, "%s", link);
      continue;
    }
    // A relative link is read from the link's own directory.
    const char* slash = std::strrchr(out, '/');
    std::size_t dirLen = slash ? static_cast<std::size_t>(slash - out + 1) : 0;
    std::size_t linkLen = static_cast<std::size_t>(n);
    if (dirLen + linkLen >= outSize) return;
    std::memcpy(out + dirLen, link, linkLen + 1);
  }
}

// A leftover new file "NAME.mivok-PID.tmp" of a run that no longer lives.
bool IsLeftover(const char* entry, const char* base) {
  std::size_t bl = std::strlen(base), ml = std::strlen(kTempMark), el = std::strlen(kTempEnd);
  std::size_t len = std::strlen(entry);
  if (len <= bl + ml + el || std::strncmp(entry, base, bl) != 0) return false;
  if (std::strncmp(entry + bl, kTempMark, ml) != 0) return false;
  if (std::strcmp(entry + len - el, kTempEnd) != 0) return false;
  long pid = 0;
  for (const char* c = entry + bl + ml; c < entry + len - el; ++c) {
    if (*c < '0' || *c > '9' || pid > 99999999) return false;
    pid = pid * 10 + (*c - '0');
  }
  if (pid <= 0 || pid == ::getpid()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void RemoveLeftovers(const char* dir, const char* base) {
  DIR* d = ::opendir(dir);
  if (d == nullptr) return;
  while (dirent* e = ::readdir(d)) {
    if (!IsLeftover(e->d_name, base)) continue;
    char p[8192];
    std::snprintf(p, sizeof p, "%s%s", dir, e->d_name);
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

}  // namespace

void RemovePendingReplacements() {
  // Only calls that are safe in a signal handler.
  for (auto& f : gPending) {
    if (!f.used) continue;
    if (f.fd >= 0) ::close(f.fd);
    ::unlink(f.temp);
    Forget(f);
  }
}

int HostPlatform::CreateReplacement(std::string_view path, FileHandle* h) {
  char p[4096];
  HostPath(path, p, sizeof p);
  PendingFile* slot = nullptr;
  for (auto& f : gPending) {
    if (f.used) continue;
    slot = &f;
    break;
  }
  if (slot == nullptr) return kErrTooManyOpenFiles;
  slot->temp = gPendingNames[slot - gPending][0];
  slot->target = gPendingNames[slot - gPending][1];
  FollowLinks(p, slot->target, kPendingPath);
  const char* t = slot->target;
  const char* slash = std::strrchr(t, '/');
  const char* base = slash ? slash + 1 : t;
  // The name must be a file: an empty one is only the directory.
  if (*base == '\0') return kErrAccessDenied;
  char dir[4096];
  std::snprintf(dir, sizeof dir, "%.*s", static_cast<int>(base - t), t);
  struct stat st;
  if (::stat(dir[0] ? dir : ".", &st) != 0) {
    return errno == ENOENT ? kErrPathNotFound : DosErrorFromErrno(errno, true);
  }
  if (!S_ISDIR(st.st_mode)) return kErrPathNotFound;
  // What a create of the name itself would have refused stays refused.
  if (::stat(t, &st) == 0) {
    if (S_ISDIR(st.st_mode)) return kErrAccessDenied;
    if (::access(t, W_OK) != 0) return DosErrorFromErrno(errno, true);
    if (!S_ISREG(st.st_mode)) return OpenDevice(t, h);
  }
  RemoveLeftovers(dir[0] ? dir : "./", base);
  int written = std::snprintf(slot->temp, kPendingPath, "%s%s%ld%s", t, kTempMark,
                              static_cast<long>(::getpid()), kTempEnd);
  if (written < 0 || static_cast<std::size_t>(written) >= kPendingPath) {
    return kErrPathNotFound;
  }
  // Registered before it exists, so that no end of the run can miss it.
  slot->fd = -1;
  slot->used = 1;
  int fd = -1;
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    fd = ::open(slot->temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    // A file of our own name is one that an earlier process of this number
    // left behind.
    if (fd < 0 && errno == EEXIST && attempt == 0) ::unlink(slot->temp);
  }
  if (fd < 0) {
    int err = errno;
    Forget(*slot);
    return err == ENOENT ? kErrPathNotFound : DosErrorFromErrno(err, true);
  }
  slot->fd = fd;
  *h = fd;
  return 0;
}

int HostPlatform::CommitReplacement(FileHandle h, bool* inPlace) {
  *inPlace = false;
  ConCheckBreak(con_);  // the last moment a break keeps the old file
  PendingFile* f = PendingFor(h);
  if (f == nullptr) return Close(h);  // a device written as it is
  int err = 0;
  if (::fsync(f->fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
  // The old file's owner, group and permissions; a new name gets what the
  // creation gave it.  The owner first, as a change of owner may clear mode
  // bits.  Only root may give a file away: a sysop's run by hand with sudo
  // leaves the bulletins to the BBS's account; for anyone else a refusal
  // leaves the file the run's own, as a new file is.
  struct stat st;
  if (err == 0 && ::stat(f->target, &st) == 0) {
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
      if (::fchown(f->fd, st.st_uid, st.st_gid) != 0 && errno != EPERM) err = errno;
    }
    if (err == 0 && ::fchmod(f->fd, st.st_mode & 07777) != 0) err = errno;
  }
  if (::close(f->fd) != 0 && errno != EINTR && err == 0) err = errno;
  f->fd = -1;
  if (err == 0 && ::rename(f->temp, f->target) != 0) err = errno;
  if (err != 0) {
    ::unlink(f->temp);
    Forget(*f);
    return DosErrorFromErrno(err, true);
  }
  Forget(*f);
  return 0;
}

int HostPlatform::Identify(std::string_view path, FileIdentity* id) {
  char p[4096];
  HostPath(path, p, sizeof p);
  struct stat st;
  if (::stat(p, &st) != 0) return DosErrorFromErrno(errno, false);
  id->device = static_cast<std::uint64_t>(st.st_dev);
  id->index = static_cast<std::uint64_t>(st.st_ino);
  id->regular = S_ISREG(st.st_mode);
  return 0;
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
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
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
