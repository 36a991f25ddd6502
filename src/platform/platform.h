// What the program needs of the operating system, in one interface.
//
// Files (with DOS-style paths and DOS error numbers), the environment, the
// date, memory for the session tables, the console and the end of the
// process.  The program's logic sees only this interface; platform_posix.cpp
// and platform_win32.cpp implement it for the real systems, and
// platform_memory.cpp keeps everything in memory for the tests, with a plan
// of faults to inject.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/console.h"
#include "text/text.h"

namespace mivok {

// DOS attribute bits, as directory searches and attribute calls speak them.
enum : std::uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

// DOS error numbers the rest of the program speaks (0 is success).
enum : int {
  kErrNone = 0,
  kErrFileNotFound = 2,
  kErrPathNotFound = 3,
  kErrTooManyOpenFiles = 4,
  kErrAccessDenied = 5,
  kErrInvalidHandle = 6,
  kErrDiskRead = 100,
  kErrDiskWrite = 101,
  kErrWriteProtected = 150,
};

using FileHandle = std::intptr_t;
constexpr FileHandle kNoFile = -1;

// Bytes past those ReadInPlace hands out that may be read (a block scan looks
// a little beyond its data).
constexpr std::size_t kInPlaceSlack = 128;

// What makes a file the same file under any of its names: the device and
// the file's number there, after following links.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool regular = false;  // a plain file (not a directory, pipe, device or socket)
  // For a name that leads to no file yet (a dangling link included): device
  // and index are those of the directory it would be made in, and name the
  // last part of the name it would get there.
  bool exists = true;
  char name[256] = {};
  // The system cannot resolve the name (a loop of links, a part that is no
  // directory): it is no name of any file, present or to be made.
  bool unresolved = false;
};

// A path as long as the system's own paths (a link may lead far from the
// directory named in MIVOK.CFG).
struct LongPath {
  static constexpr std::size_t kCapacity = 4096;
  char data[kCapacity] = {};
  std::size_t len = 0;
  void Assign(std::string_view s) {
    len = s.size() < kCapacity ? s.size() : kCapacity - 1;
    for (std::size_t i = 0; i < len; ++i) data[i] = s[i];
    data[len] = '\0';
  }
  std::string_view view() const { return std::string_view(data, len); }
};

// What putting one new file in place of an old one involves.
struct ReplacementNames {
  LongPath target;  // the file replaced, links resolved
  LongPath temp;    // the new file until it takes the target's place
  LongPath keep;    // the old file's second name while the set is put in place
  bool oldExists = false;
  // The target's directory may not be written: the new content is copied
  // into the file, and the keep is a copy of the old one.
  bool inPlace = false;
  // Where a rename is refused because another program holds the file open,
  // the content may be copied into it instead (Windows).
  bool inPlaceWhenHeld = false;
  // The keep is a copy, never a second name of the same file (a file held
  // open could not lose that name again).
  bool keepByCopy = false;
};

struct Date {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
};

// A moment of the local clock, to the minute.
struct LocalTime {
  Date date;
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
};

class Platform {
 public:
  virtual ~Platform() = default;

  virtual Console& console() = 0;

  // ----- Files.  Paths are the program's DOS-style texts (backslashes). -----
  // Searches for the entry named by path whose attributes fit the mask
  // (directory, hidden, system and volume entries are found only when the
  // mask has their bit).  Returns true and the attributes when found.
  virtual bool FindFirst(std::string_view path, std::uint8_t attrMask,
                         std::uint8_t* attributes) = 0;
  // The current directory, as the system names it.
  virtual Str CurrentDirectory() = 0;

  // Opens for reading only, asking for no exclusive use (deny-none).  Only a
  // regular file opens (anything else: access denied), and the open never
  // waits for another process.
  virtual int OpenRead(std::string_view path, FileHandle* h) = 0;
  // Reads up to n bytes; *got is 0 at the end of the file.
  virtual int Read(FileHandle h, char* buf, std::size_t n, std::size_t* got) = 0;
  // Reads up to n bytes in place where the system can: *data then points at
  // the file's next *got bytes (at least 1) where they lie in memory, and the
  // file's position moves past them as Read would move it.  At least
  // kInPlaceSlack bytes after them may be read as well (what they hold means
  // nothing); all stay readable until the next call on the handle or its
  // close.  False where the bytes are to be read with Read instead: a system
  // or file that cannot, a part of the file too small to be worth it (its
  // end, and what it grows by), a file that changed size.  Either way the
  // file's position is where the next byte is, for whichever call comes next.
  virtual bool ReadInPlace(FileHandle h, std::size_t n, const char** data, std::size_t* got) {
    (void)h, (void)n;
    *data = nullptr;
    *got = 0;
    return false;
  }
  // Creates (or empties) a file for writing.
  virtual int Create(std::string_view path, FileHandle* h) = 0;
  virtual int Write(FileHandle h, const char* data, std::size_t n) = 0;
  virtual int Close(FileHandle h) = 0;
  // Gives the file a new name in one step, replacing a file of that name.
  virtual int Rename(std::string_view from, std::string_view to) = 0;
  // Deletes a file (not a directory).
  virtual int Remove(std::string_view path) = 0;

  // Replacing files whole, as one set (replace_set.h puts a set in place).
  // CreateReplacement makes a new, empty file for the file that path leads
  // to (links resolved as the system resolves them), under a name of its own
  // that no other run uses, beside that file.  Before anything is written it
  // checks that the file can be replaced: a name the system cannot resolve,
  // a name with a control byte, a file that may not be written or renamed
  // over (an append-only or immutable one, a mount point, another user's file
  // in a sticky directory) or a directory are refused as a create of it
  // would be.  Where the file may be written but its directory may not, the
  // new file is made elsewhere and later copied into it (in place).  A device
  // or pipe is opened for writing as it is (nothing to replace).  Until the
  // set is committed, every end of the run removes the new files; leftovers
  // of runs that were killed outright are removed here.
  virtual int CreateReplacement(std::string_view path, FileHandle* h) = 0;
  // The names of a replacement in the making; kErrInvalidHandle for a handle
  // that is no replacement (a device written as it is).
  virtual int DescribeReplacement(FileHandle h, ReplacementNames* names) = 0;
  // Flushes the new file to the disk, gives it the old file's permissions
  // and closes it; it stays a replacement in the making.
  virtual int FinishReplacement(FileHandle h) = 0;
  // The replacement is settled (put in place or given up): its files are
  // no longer removed at the end of the run.
  virtual void ForgetReplacement(FileHandle h) = 0;
  // A second name for an existing file (a hard link).
  virtual int Link(std::string_view existing, std::string_view newName) = 0;
  // Writes what the system still holds of the file to the disk.
  virtual int Flush(FileHandle h) = 0;
  // Creates this run's commit journal in the directory (which ends in a
  // separator), exclusively; its name in *name.
  virtual int CreateJournal(std::string_view directory, FileHandle* h, LongPath* name) = 0;
  // The name of a commit journal in the directory that a run which is gone
  // left behind; false when there is none.
  virtual bool LeftoverJournal(std::string_view directory, LongPath* name) = 0;
  // While held, a request to end (a break, SIGTERM, SIGHUP) waits; it is
  // acted on at the next check after the hold ends.
  virtual void HoldBreaks(bool hold) = 0;
  // Why the last create was refused, when the error number alone does not
  // say it (a line of its own under the error); empty otherwise.
  virtual std::string_view RefusalReason() { return {}; }
  // Which file a name leads to, links resolved as the system resolves them.
  // kErrFileNotFound when it leads to none yet, with id telling where it
  // would be made (exists false); another number when the name cannot be
  // resolved at all (a loop of links, a part that is no directory).
  virtual int Identify(std::string_view path, FileIdentity* id) = 0;

  // Attribute bits by name.  Where the system has no such bits the read
  // derives them and the set leaves the file alone.
  virtual int GetAttributes(std::string_view path, std::uint16_t* attributes) = 0;
  virtual int SetAttributes(std::string_view path, std::uint16_t attributes) = 0;

  // Whether an empty directory in the settings means the root directory (of
  // the current drive, as DOS and Windows read it).  Elsewhere an empty
  // directory is a setting forgotten, not "/".
  virtual bool EmptyPathIsRoot() const {
#ifdef _WIN32
    return true;
#else
    return false;
#endif
  }

  // ----- Environment, date. -----
  // An unset variable reads as empty.
  virtual Str GetEnv(const char* name) = 0;
  virtual Date Today() = 0;
  // The local date and time: when a web page says it was made.
  virtual LocalTime Now() = 0;

  // ----- Memory for the session tables. -----
  // The largest block that can be had, or at least `wanted` when it can.
  virtual std::size_t LargestFreeBlock(std::size_t wanted) = 0;
  virtual void* Reserve(std::size_t bytes) = 0;
  virtual void Release(void* block) = 0;

  // ----- Process. -----
  // Ends the run with the exit code: finishes the console first.
  [[noreturn]] virtual void Exit(int code) = 0;
  // Ends the run as a request to end from outside (SIGTERM, SIGHUP) asks:
  // the console finished, new files not yet in place removed, and the
  // process ended by that signal, as the one who sent it expects.
  [[noreturn]] virtual void ExitBySignal(int signal) = 0;
  // Writes one line to the error output (used by mivok2's error stop).
  virtual void WriteErrorLine(std::string_view line) = 0;
};

// A program path (backslashes) as this system writes paths, for messages:
// unchanged on Windows, with "/" for every backslash elsewhere.
inline Str SystemPath(std::string_view programPath) {
  Str p(programPath);
#ifndef _WIN32
  for (std::uint8_t i = 0; i < p.len; ++i) {
    if (p.data[i] == '\\') p.data[i] = '/';
  }
#endif
  return p;
}

// Ends the run with the exit code through the platform.
[[noreturn]] inline void EndRun(Platform& sys, int code) {
  sys.Exit(code);
  std::abort();  // Exit does not return; this keeps the compiler sure of it
}

}  // namespace mivok
