// Win32 implementation of the host platform: files, environment, date,
// memory and process.  The console back ends are in console_win32.cpp.
//
// The program's texts are code page 437, whatever the system's ANSI or OEM
// code page is, so every name crosses to the system through the wide-char
// calls with our own code page 437 table.  Win32 error numbers below 19 are
// the DOS ones; the rest are folded into the numbers the program knows.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/host.h"
#include "platform/text_win32.h"

namespace mivok {

int DosErrorFromWin32(unsigned long err, bool writing) {
  switch (err) {
    case ERROR_SUCCESS:
      return kErrNone;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      // The DOS open reports a refused share as plain access denied.
      return kErrAccessDenied;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return kErrDiskWrite;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return kErrPathNotFound;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return kErrDiskWrite;
    default:
      break;
  }
  // Write protection to general failure: the critical-error range 150..162.
  if (err >= ERROR_WRITE_PROTECT && err <= ERROR_GEN_FAILURE) {
    return static_cast<int>(err - ERROR_WRITE_PROTECT) + kErrWriteProtected;
  }
  // The file-service numbers of DOS itself.
  if (err < ERROR_WRITE_PROTECT) return static_cast<int>(err);
  return writing ? kErrDiskWrite : kErrDiskRead;
}

void HostPath(std::string_view dosPath, char* out, std::size_t outSize) {
  // Backslashes are this system's own separators: the path stays as it is.
  if (outSize == 0) return;
  std::size_t n = dosPath.size() < outSize - 1 ? dosPath.size() : outSize - 1;
  std::memcpy(out, dosPath.data(), n);
  out[n] = '\0';
}

HostPlatform::HostPlatform() {
  ConReset(con_, 80, 25, 1, 1, 0x07);
  con_.sys = this;
}

HostPlatform::~HostPlatform() = default;

// The DOS attribute bits among the system's (read-only, hidden, system,
// directory, archive sit on the same bits).
static std::uint8_t DosAttributes(DWORD a) {
  return static_cast<std::uint8_t>(a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                        FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                                        FILE_ATTRIBUTE_ARCHIVE));
}

bool HostPlatform::FindFirst(std::string_view path, std::uint8_t attrMask,
                             std::uint8_t* attributes) {
  // A directory named with its trailing separator is searched for by its own
  // name; a bare root ("\", "C:\") is no entry of any directory.
  std::size_t n = path.size();
  while (n > 0 && (path[n - 1] == '\\' || path[n - 1] == '/')) --n;
  if (n == 0 || (n == 2 && path[1] == ':')) return false;
  wchar_t wide[kMaxWidePath];
  if (!Cp437ToWide(path.substr(0, n), wide, kMaxWidePath)) return false;
  WIN32_FIND_DATAW fd;
  HANDLE h = ::FindFirstFileW(wide, &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    std::uint8_t a = DosAttributes(fd.dwFileAttributes);
    // Hidden, system and directory entries are found only when asked for.
    if ((a & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~attrMask) == 0) {
      if (attributes) *attributes = a;
      found = true;
    }
  } while (!found && ::FindNextFileW(h, &fd));
  ::FindClose(h);
  return found;
}

Str HostPlatform::CurrentDirectory() {
  wchar_t wide[kMaxWidePath];
  DWORD n = ::GetCurrentDirectoryW(kMaxWidePath, wide);
  if (n == 0 || n >= kMaxWidePath) return Str(".");
  return WideToCp437(wide, n);
}

int HostPlatform::OpenRead(std::string_view path, FileHandle* h) {
  wchar_t wide[kMaxWidePath];
  if (!Cp437ToWide(path, wide, kMaxWidePath)) return kErrPathNotFound;
  // Read access only; the front-end may go on reading, writing, even
  // renaming the log while we have it open.
  HANDLE f =
      ::CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return DosErrorFromWin32(::GetLastError(), false);
  *h = reinterpret_cast<FileHandle>(f);
  return 0;
}

int HostPlatform::Read(FileHandle h, char* buf, std::size_t n, std::size_t* got) {
  DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
  DWORD r = 0;
  if (!::ReadFile(reinterpret_cast<HANDLE>(h), buf, want, &r, nullptr)) {
    DWORD err = ::GetLastError();
    if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE) {
      *got = 0;
      return 0;
    }
    return DosErrorFromWin32(err, false);
  }
  *got = r;
  return 0;
}

int HostPlatform::Create(std::string_view path, FileHandle* h) {
  wchar_t wide[kMaxWidePath];
  if (!Cp437ToWide(path, wide, kMaxWidePath)) return kErrPathNotFound;
  // Others may read the bulletin while it is written; a file of the name is
  // replaced.
  HANDLE f = ::CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return DosErrorFromWin32(::GetLastError(), true);
  *h = reinterpret_cast<FileHandle>(f);
  return 0;
}

int HostPlatform::Write(FileHandle h, const char* data, std::size_t n) {
  while (n > 0) {
    DWORD chunk = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    DWORD w = 0;
    if (!::WriteFile(reinterpret_cast<HANDLE>(h), data, chunk, &w, nullptr)) {
      return DosErrorFromWin32(::GetLastError(), true);
    }
    if (w == 0) return kErrDiskWrite;  // nothing taken: the disk is full
    data += w;
    n -= w;
  }
  return 0;
}

int HostPlatform::Close(FileHandle h) {
  if (!::CloseHandle(reinterpret_cast<HANDLE>(h))) {
    return DosErrorFromWin32(::GetLastError(), true);
  }
  return 0;
}

int HostPlatform::Rename(std::string_view from, std::string_view to) {
  wchar_t wideFrom[kMaxWidePath], wideTo[kMaxWidePath];
  if (!Cp437ToWide(from, wideFrom, kMaxWidePath) || !Cp437ToWide(to, wideTo, kMaxWidePath))
    return kErrPathNotFound;
  if (!::MoveFileExW(wideFrom, wideTo, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return DosErrorFromWin32(::GetLastError(), true);
  return 0;
}

int HostPlatform::Remove(std::string_view path) {
  wchar_t wide[kMaxWidePath];
  if (!Cp437ToWide(path, wide, kMaxWidePath)) return kErrPathNotFound;
  if (!::DeleteFileW(wide)) return DosErrorFromWin32(::GetLastError(), true);
  return 0;
}

int HostPlatform::GetAttributes(std::string_view path, std::uint16_t* attributes) {
  wchar_t wide[kMaxWidePath];
  if (!Cp437ToWide(path, wide, kMaxWidePath)) return kErrPathNotFound;
  DWORD a = ::GetFileAttributesW(wide);
  if (a == INVALID_FILE_ATTRIBUTES) return DosErrorFromWin32(::GetLastError(), false);
  *attributes = DosAttributes(a);
  return 0;
}

int HostPlatform::SetAttributes(std::string_view path, std::uint16_t attributes) {
  // Directory and volume bits cannot be set on a name, as under DOS.
  if (attributes & (kAttrDirectory | kAttrVolume)) return kErrAccessDenied;
  wchar_t wide[kMaxWidePath];
  if (!Cp437ToWide(path, wide, kMaxWidePath)) return kErrPathNotFound;
  DWORD a = attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive);
  if (a == 0) a = FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileAttributesW(wide, a)) return DosErrorFromWin32(::GetLastError(), true);
  return 0;
}

Str HostPlatform::GetEnv(const char* name) {
  wchar_t wideName[256];
  if (!Cp437ToWide(name, wideName, 256)) return Str();
  // Only the first 255 characters are kept; a longer value is read whole
  // first so that its start is what we keep.  The largest value the system
  // allows fits (64 KiB on the stack, asked for a few times a run).
  wchar_t value[32768];
  DWORD n = ::GetEnvironmentVariableW(wideName, value, 32768);
  if (n == 0 || n >= 32768) return Str();
  return WideToCp437(value, n);
}

Date HostPlatform::Today() {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  return Date{st.wYear, st.wMonth, st.wDay};
}

void HostPlatform::Exit(int code) {
  if (!finishing_) {
    finishing_ = true;
    if (output_ && !reportDropped_) output_->Finish(con_);
  }
  // DOS hands on only the low eight bits of the code.
  ::ExitProcess(static_cast<UINT>(code & 0xFF));
}

}  // namespace mivok
