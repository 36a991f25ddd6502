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

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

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

// The bits SetFileAttributes can set that DOS has no name for.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE;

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
  // Only a file on a disk is read: a pipe or a device could be read for ever.
  if (::GetFileType(f) != FILE_TYPE_DISK) {
    ::CloseHandle(f);
    return kErrAccessDenied;
  }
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

int HostPlatform::Remove(std::string_view path) {
  wchar_t wide[kMaxWidePath];
  if (!Cp437ToWide(path, wide, kMaxWidePath)) return kErrPathNotFound;
  if (!::DeleteFileW(wide)) return DosErrorFromWin32(::GetLastError(), true);
  return 0;
}

// ----- Replacing a file whole -----

namespace {

// The new files not yet in place, removed at every end of the run: global
// because the console's control handler, on a thread of its own, removes
// them too.  Their names are kept as the program writes them (code page
// 437), as the set commit speaks them, and as the system's wide ones.
struct PendingFile {
  bool used;  // all zero at the start: no room in the program's data
  bool closed;
  HANDLE handle;  // set when the slot is taken; the slot is found by it
  wchar_t temp[kMaxWidePath];
  ReplacementNames names;
};
PendingFile gPending[16];
// Set while a set is put in place: its files are the journal's then.
volatile LONG gCommitting = 0;

constexpr const char* kTempMark = ".mivok-";
constexpr std::size_t kNameMax = 255;

PendingFile* PendingFor(FileHandle h) {
  for (auto& f : gPending)
    if (f.used && f.handle == reinterpret_cast<HANDLE>(h)) return &f;
  return nullptr;
}

// The process number in "<anything>.mivok-PID[-K]END" (wide), or 0.
unsigned long MarkedPid(const wchar_t* entry, const wchar_t* end) {
  const wchar_t* mark = nullptr;
  for (const wchar_t* at = std::wcsstr(entry, L".mivok-"); at; at = std::wcsstr(at + 1, L".mivok-"))
    mark = at;
  if (mark == nullptr) return 0;
  const std::size_t el = std::wcslen(end), len = std::wcslen(entry);
  if (len < el || ::lstrcmpiW(entry + len - el, end) != 0) return 0;
  unsigned long pid = 0;
  for (const wchar_t* c = mark + 7; c < entry + len - el && *c != L'-'; ++c) {
    if (*c < L'0' || *c > L'9' || pid > 99999999) return 0;
    pid = pid * 10 + static_cast<unsigned long>(*c - L'0');
  }
  return pid;
}

bool Gone(unsigned long pid) {
  if (pid == 0 || pid == ::GetCurrentProcessId()) return false;
  HANDLE proc = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (proc != nullptr) {
    // Still running, unless it has ended and only its handle lives on.
    bool ended = ::WaitForSingleObject(proc, 0) == WAIT_OBJECT_0;
    ::CloseHandle(proc);
    return ended;
  }
  return ::GetLastError() == ERROR_INVALID_PARAMETER;  // else there, but not ours to look at
}

// The directory part of a wide path, with its separator ("" for a bare name).
std::size_t DirLength(const wchar_t* path) {
  const wchar_t* slash = std::wcsrchr(path, L'\\');
  const wchar_t* other = std::wcsrchr(path, L'/');
  if (other > slash) slash = other;
  return slash ? static_cast<std::size_t>(slash - path + 1) : 0;
}

// Removes new files and second names beside target that runs which are
// gone left; their journals were seen to before this run began to write.
void RemoveLeftovers(const wchar_t* target) {
  const std::size_t dirLen = DirLength(target);
  if (dirLen + 16 >= kMaxWidePath) return;
  wchar_t pattern[kMaxWidePath];
  std::wmemcpy(pattern, target, dirLen);
  ::lstrcpyW(pattern + dirLen, L"*.mivok-*");
  WIN32_FIND_DATAW fd;
  HANDLE h = ::FindFirstFileW(pattern, &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    unsigned long pid = MarkedPid(fd.cFileName, L".tmp");
    if (pid == 0) pid = MarkedPid(fd.cFileName, L".old");
    if (!Gone(pid)) continue;
    wchar_t old[kMaxWidePath];
    if (dirLen + std::wcslen(fd.cFileName) >= kMaxWidePath) continue;
    std::wmemcpy(old, target, dirLen);
    ::lstrcpyW(old + dirLen, fd.cFileName);
    ::DeleteFileW(old);
  } while (::FindNextFileW(h, &fd));
  ::FindClose(h);
}

void Forget(PendingFile& f) {
  f.used = false;
  f.handle = INVALID_HANDLE_VALUE;
}

bool HeldOpen(DWORD err) {
  return err == ERROR_SHARING_VIOLATION || err == ERROR_ACCESS_DENIED ||
         err == ERROR_LOCK_VIOLATION;
}

// "NAME.mivok-PID[-K]END" for the program path name, NAME cut so that the
// last part stays within 255 characters.
void NameBeside(std::string_view name, int k, const char* end, LongPath* out) {
  char suffix[64];
  const unsigned long pid = ::GetCurrentProcessId();
  if (k == 0) {
    std::snprintf(suffix, sizeof suffix, "%s%lu%s", kTempMark, pid, end);
  } else {
    std::snprintf(suffix, sizeof suffix, "%s%lu-%d%s", kTempMark, pid, k, end);
  }
  std::size_t base = name.size();
  while (base > 0 && name[base - 1] != '\\' && name[base - 1] != '/' && name[base - 1] != ':')
    --base;
  std::size_t keep = name.size() - base;
  const std::size_t room = kNameMax - std::strlen(suffix);
  if (keep > room) keep = room;
  char buf[LongPath::kCapacity];
  std::snprintf(buf, sizeof buf, "%.*s%s", static_cast<int>(base + keep), name.data(), suffix);
  out->Assign(buf);
}

}  // namespace

void RemovePendingReplacements() {
  if (gCommitting) return;
  for (auto& f : gPending) {
    if (!f.used) continue;
    if (f.handle != INVALID_HANDLE_VALUE && !f.closed) ::CloseHandle(f.handle);
    ::DeleteFileW(f.temp);
    Forget(f);
  }
}

int HostPlatform::CreateReplacement(std::string_view path, FileHandle* h) {
  PendingFile* slot = nullptr;
  for (auto& f : gPending)
    if (!f.used) slot = &f;
  if (slot == nullptr) return kErrTooManyOpenFiles;
  // A name with a control byte is no name.
  for (char c : path)
    if (static_cast<unsigned char>(c) < 0x20) return kErrPathNotFound;
  wchar_t wide[kMaxWidePath];
  if (!Cp437ToWide(path, wide, kMaxWidePath)) return kErrPathNotFound;
  // The name must be a file: an empty one is only the directory.
  std::size_t n = std::wcslen(wide);
  if (n == 0 || wide[n - 1] == L'\\' || wide[n - 1] == L'/') return kErrAccessDenied;
  // A name that leads to a device (NUL) is written to as it is: there is no
  // file to replace.
  HANDLE device = ::CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (device != INVALID_HANDLE_VALUE) {
    if (::GetFileType(device) != FILE_TYPE_DISK) {
      *h = reinterpret_cast<FileHandle>(device);
      return 0;
    }
    ::CloseHandle(device);
  }
  DWORD a = ::GetFileAttributesW(wide);
  // What a create of the name itself would have refused stays refused.
  if (a != INVALID_FILE_ATTRIBUTES && (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
    return kErrAccessDenied;
  }
  ReplacementNames& names = slot->names;
  names = ReplacementNames();
  names.target.Assign(path);
  names.oldExists = a != INVALID_FILE_ATTRIBUTES;
  // A BBS showing the bulletin to a caller holds it open: written into then.
  names.inPlaceWhenHeld = true;
  names.keepByCopy = true;
  RemoveLeftovers(wide);
  slot->closed = false;
  slot->handle = INVALID_HANDLE_VALUE;
  HANDLE f = INVALID_HANDLE_VALUE;
  DWORD err = ERROR_FILE_EXISTS;
  for (int k = 0; k < 100 && err == ERROR_FILE_EXISTS; ++k) {
    NameBeside(path, k, ".tmp", &names.temp);
    NameBeside(path, k, ".old", &names.keep);
    if (!Cp437ToWide(names.temp.view(), slot->temp, kMaxWidePath)) return kErrPathNotFound;
    // Registered before it exists, so that no end of the run can miss it.
    slot->used = true;
    // Never another's file: a name in use gets the next number.
    f = ::CreateFileW(slot->temp, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    err = f == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
    if (err != ERROR_SUCCESS) slot->used = false;
  }
  if (f == INVALID_HANDLE_VALUE) {
    Forget(*slot);
    return err == ERROR_FILE_NOT_FOUND ? kErrPathNotFound : DosErrorFromWin32(err, true);
  }
  slot->used = true;
  slot->handle = f;
  *h = reinterpret_cast<FileHandle>(f);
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
  DWORD err = ::FlushFileBuffers(f->handle) ? ERROR_SUCCESS : ::GetLastError();
  if (!::CloseHandle(f->handle) && err == ERROR_SUCCESS) err = ::GetLastError();
  f->closed = true;
  return err == ERROR_SUCCESS ? 0 : DosErrorFromWin32(err, true);
}

void HostPlatform::ForgetReplacement(FileHandle h) {
  if (PendingFile* f = PendingFor(h)) Forget(*f);
}

int HostPlatform::Rename(std::string_view from, std::string_view to) {
  wchar_t wideFrom[kMaxWidePath], wideTo[kMaxWidePath];
  if (!Cp437ToWide(from, wideFrom, kMaxWidePath) || !Cp437ToWide(to, wideTo, kMaxWidePath))
    return kErrPathNotFound;
  // The new file gets the old one's attribute bits (archive set: the
  // content is new).  A move rather than ReplaceFile, which can leave a
  // backup file of its own beside the bulletin when the old one is held.
  const DWORD old = ::GetFileAttributesW(wideTo);
  if (old != INVALID_FILE_ATTRIBUTES) {
    const DWORD keep = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | kKeptAttributes;
    ::SetFileAttributesW(wideFrom, (old & keep) | FILE_ATTRIBUTE_ARCHIVE);
  }
  DWORD err = ERROR_SUCCESS;
  // A BBS showing the file to a caller holds it open for a moment.
  for (int attempt = 0; attempt < 20; ++attempt) {
    err = ::MoveFileExW(wideFrom, wideTo, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
              ? ERROR_SUCCESS
              : ::GetLastError();
    if (err == ERROR_SUCCESS || !HeldOpen(err) || old == INVALID_FILE_ATTRIBUTES) break;
    ::Sleep(100);
  }
  return err == ERROR_SUCCESS ? 0 : DosErrorFromWin32(err, true);
}

int HostPlatform::Link(std::string_view existing, std::string_view newName) {
  wchar_t a[kMaxWidePath], b[kMaxWidePath];
  if (!Cp437ToWide(existing, a, kMaxWidePath) || !Cp437ToWide(newName, b, kMaxWidePath))
    return kErrPathNotFound;
  if (!::CreateHardLinkW(b, a, nullptr)) return DosErrorFromWin32(::GetLastError(), true);
  return 0;
}

int HostPlatform::Flush(FileHandle h) {
  if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(h)))
    return DosErrorFromWin32(::GetLastError(), true);
  return 0;
}

int HostPlatform::CreateJournal(std::string_view directory, FileHandle* h, LongPath* name) {
  for (int k = 0; k < 100; ++k) {
    Str dir(directory);
    NameBeside(dir.view(), k, ".jnl", name);
    wchar_t wide[kMaxWidePath];
    if (!Cp437ToWide(name->view(), wide, kMaxWidePath)) return kErrPathNotFound;
    HANDLE f = ::CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      *h = reinterpret_cast<FileHandle>(f);
      return 0;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) return DosErrorFromWin32(::GetLastError(), true);
  }
  return kErrAccessDenied;
}

bool HostPlatform::LeftoverJournal(std::string_view directory, LongPath* name) {
  wchar_t pattern[kMaxWidePath];
  Str p(directory);
  p.Append("*.mivok-*.jnl");
  if (!Cp437ToWide(p.view(), pattern, kMaxWidePath)) return false;
  WIN32_FIND_DATAW fd;
  HANDLE h = ::FindFirstFileW(pattern, &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const unsigned long pid = MarkedPid(fd.cFileName, L".jnl");
    // One of this process's own number is an earlier process's that had it.
    if (pid == 0 || (pid != ::GetCurrentProcessId() && !Gone(pid))) continue;
    Str full(directory);
    full.Append(WideToCp437(fd.cFileName, std::wcslen(fd.cFileName)).view());
    name->Assign(full.view());
    found = true;
  } while (!found && ::FindNextFileW(h, &fd));
  ::FindClose(h);
  return found;
}

std::string_view HostPlatform::RefusalReason() {
  return {};
}

void HostPlatform::HoldBreaks(bool hold) {
  // A break waits for the next screen output anyway; a closing window must
  // not take the set's files away in the middle.
  ::InterlockedExchange(&gCommitting, hold ? 1 : 0);
}

int HostPlatform::Identify(std::string_view path, FileIdentity* id) {
  *id = FileIdentity();
  for (char c : path) {
    if (static_cast<unsigned char>(c) < 0x20) {
      id->unresolved = true;
      return kErrPathNotFound;
    }
  }
  wchar_t wide[kMaxWidePath];
  if (!Cp437ToWide(path, wide, kMaxWidePath)) return kErrPathNotFound;
  HANDLE f = ::CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    id->unresolved = err == ERROR_CANT_RESOLVE_FILENAME || err == ERROR_DIRECTORY;
    return DosErrorFromWin32(err, false);
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool ok = ::GetFileInformationByHandle(f, &info) != 0;
  DWORD type = ::GetFileType(f);
  DWORD err = ok ? ERROR_SUCCESS : ::GetLastError();
  ::CloseHandle(f);
  if (!ok) return DosErrorFromWin32(err, false);
  id->device = info.dwVolumeSerialNumber;
  id->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id->regular = type == FILE_TYPE_DISK && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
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
  // The bits DOS does not know (not content-indexed, temporary, offline) are
  // the file's own: they stay as they are.
  DWORD now = ::GetFileAttributesW(wide);
  if (now != INVALID_FILE_ATTRIBUTES) a |= now & kKeptAttributes;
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
  return Now().date;
}

LocalTime HostPlatform::Now() {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  return LocalTime{Date{st.wYear, st.wMonth, st.wDay}, st.wHour, st.wMinute};
}

void HostPlatform::Exit(int code) {
  // Whatever ends the run, a new file not yet in place goes.
  RemovePendingReplacements();
  if (!finishing_) {
    finishing_ = true;
    if (output_ && !reportDropped_) output_->Finish(con_);
  }
  // DOS hands on only the low eight bits of the code.
  ::ExitProcess(static_cast<UINT>(code & 0xFF));
}

void HostPlatform::ExitBySignal(int signal) {
  // Windows sends no such signals; a request to end ends as the C runtime
  // ends a process on one.
  HostPlatform::Exit(128 + signal);
}

}  // namespace mivok
