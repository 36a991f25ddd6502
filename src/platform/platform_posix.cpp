// POSIX implementation of the host platform: files, environment, date,
// memory and process.  The console back ends are in console_posix.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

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

void HostPath(std::string_view dosPath, char* out, std::size_t outSize) {
  // Backslashes are the program's separators; the system's is "/".
  char plain[4096];
  std::size_t n = dosPath.size() < sizeof plain - 1 ? dosPath.size() : sizeof plain - 1;
  for (std::size_t i = 0; i < n; ++i) plain[i] = dosPath[i] == '\\' ? '/' : dosPath[i];
  plain[n] = '\0';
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
  // An open of a stalled share waits until a signal interrupts it: a break
  // ends the run there, any other signal lets it go on waiting.
  while ((fd = ::open(p, O_RDONLY | O_CLOEXEC | O_NOCTTY)) < 0 && errno == EINTR) {
    ConCheckBreak(con_);
  }
  if (fd < 0) return DosErrorFromErrno(errno, false);
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    // A directory is no file to read, as the DOS open refuses it.
    ::close(fd);
    return kErrAccessDenied;
  }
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
    if (errno != EINTR) return DosErrorFromErrno(errno, false);
    ConCheckBreak(con_);  // a break ends a read that blocks, as on a stalled share
  }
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

int HostPlatform::Write(FileHandle h, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t r = ::write(static_cast<int>(h), data, n);
    if (r < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno, true);
    }
    if (r == 0) return kErrDiskWrite;
    data += r;
    n -= static_cast<std::size_t>(r);
  }
  return 0;
}

int HostPlatform::Close(FileHandle h) {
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
  if (!finishing_) {
    finishing_ = true;
    if (output_ && !reportDropped_) output_->Finish(con_);
  }
  std::_Exit(code & 0xFF);
}

}  // namespace mivok
