// The platform kept wholly in memory, for tests and fuzzing.
//
// A third implementation beside the POSIX and Win32 ones: a file system of
// files and directories with DOS attribute bits and DOS name matching (letter
// case does not count, "\" and "/" both separate; each drive a file system
// of its own that numbers its files from 1), a handle table, the
// environment, the date and the free memory as the test sets them, the screen
// in memory (80x25 unless a test resets it) and the end of the run thrown as
// RunEnded.  Every file and memory call is recorded in order, and a fault plan
// makes chosen calls fail the way a real system does.
//
// Using the fault plan:
//
//   MemoryPlatform sys;
//   sys.AddFile("C:\\FD\\LINE1.LOG", bytes);
//   sys.plan.Fail(Op::kWrite, 3, kErrDiskWrite);         // the 3rd write of the run
//   sys.plan.Fail(Op::kCreate, 1, kErrAccessDenied, "C:\\OUT\\IN.AVT");  // the 1st of that file
//   sys.plan.FailFrom(Op::kRead, 2, kErrDiskRead);       // every read from the 2nd on
//   sys.plan.FillDiskAfter(4096);                        // 4096 more bytes fit, then 101
//   sys.plan.DenySharing("C:\\OUT\\IN.AVT", Share::kDenyWrite);  // held by another program
//   sys.plan.ShortReads({1, 7});                         // reads give 1, 7, 1, 7, ... bytes
//   sys.plan.Before(Op::kRename, 1, [&] { flag = 1; });  // e.g. a signal at the first rename
//
// Calls are counted from 1 per operation over the platform's life (or per
// file, when the fault names one).  A failing call changes nothing, except a
// close, which gives the handle back all the same, and a write into a full
// disk, which keeps the part that fit.  After the run, `calls` (or Trace())
// tells what was done, Contents() and Exists() what is on the disk, and
// OpenHandles() what was left open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace mivok {

// How the run ended on the in-memory platform: Exit() throws it.
struct RunEnded {
  int code;
  int signal = 0;  // ended by a request from outside: its signal (code is 128 + it)
};

// The calls the platform records and the fault plan can make fail.
enum class Op {
  kFindFirst,
  kOpen,  // OpenRead
  kRead,
  kCreate,
  kWrite,
  kClose,
  kRename,
  kRemove,
  kGetAttributes,
  kSetAttributes,
  kReserve,
  kRelease,
  kLink,
  kFlush,
};

// What another program holding a file open lets us do with it, from the
// least to the most it denies.
enum class Share {
  kDenyReplace,  // reading and writing into it are allowed; rename and remove are not
  kDenyWrite,    // reading and the attribute bits are allowed; create, rename, remove are not
  kDenyAll,      // not even reading
};

class FaultPlan {
 public:
  // The nth call of op (1-based) fails with error; when path is given, only
  // calls on that file count.
  FaultPlan& Fail(Op op, int nth, int error, std::string_view path = {});
  // The nth call of op and every later one fail with error.
  FaultPlan& FailFrom(Op op, int nth, int error, std::string_view path = {});
  // Runs action just before the nth call of op is carried out (it may throw,
  // or set a break flag as a signal would).
  FaultPlan& Before(Op op, int nth, std::function<void()> action, std::string_view path = {});
  // From now on only this many more bytes fit on the disk; a write that does
  // not fit keeps what fits and fails with kErrDiskWrite.  Removing or
  // emptying a file gives its room back.
  FaultPlan& FillDiskAfter(std::size_t bytes);
  // Another program holds the file open with this sharing mode: what it
  // denies fails with kErrAccessDenied.
  FaultPlan& DenySharing(std::string_view path, Share share);
  // Reads return at most these many bytes, in turn (repeated); empty: as asked.
  FaultPlan& ShortReads(std::vector<std::size_t> sizes);
  // Blocks are handed out in place (ReadInPlace), of the sizes ShortReads
  // gives, while more than kInPlaceSlack bytes of the file follow them; the
  // rest is read, as the real systems read the end of a file.
  FaultPlan& InPlace();
  // Back to no faults at all.
  void Clear() { *this = FaultPlan(); }

 private:
  friend class MemoryPlatform;
  struct Fault {
    Op op;
    int nth;
    bool repeat;
    int error;
    std::string path;
    std::function<void()> action;
    int seen = 0;
  };
  std::vector<Fault> faults_;
  std::optional<std::size_t> diskFree_;
  std::vector<std::pair<std::string, Share>> held_;
  std::vector<std::size_t> readSizes_;
  std::size_t readTurn_ = 0;
  bool inPlace_ = false;
};

// One recorded call.  `path` is the file as the platform names it (its full
// path in upper case), or the handle's file for read, write and close.
struct Call {
  Op op;
  std::string path;
  std::string to;  // rename: the new name
  FileHandle handle = kNoFile;
  std::size_t amount = 0;  // bytes asked to read/write, attributes to set, block size
  int result = 0;          // the DOS error number returned (0: success)
};

// "open C:\FD\LINE1.LOG", "write C:\OUT\IN.AVT 80", "set C:\A.LOG 0x20",
// "rename C:\A.$$$ C:\A.AVT", with " = 5" appended when the call failed.
std::string Describe(const Call& call);

class MemoryPlatform : public Platform {
 public:
  MemoryPlatform();
  ~MemoryPlatform() override;
  MemoryPlatform(const MemoryPlatform&) = delete;
  MemoryPlatform& operator=(const MemoryPlatform&) = delete;

  // ----- The Platform interface. -----
  Console& console() override { return con_; }
  bool FindFirst(std::string_view path, std::uint8_t attrMask, std::uint8_t* attributes) override;
  Str CurrentDirectory() override;
  int OpenRead(std::string_view path, FileHandle* h) override;
  int Read(FileHandle h, char* buf, std::size_t n, std::size_t* got) override;
  bool ReadInPlace(FileHandle h, std::size_t n, const char** data, std::size_t* got) override;
  int Create(std::string_view path, FileHandle* h) override;
  int Write(FileHandle h, const char* data, std::size_t n) override;
  int Close(FileHandle h) override;
  int Rename(std::string_view from, std::string_view to) override;
  int Remove(std::string_view path) override;
  // A replacement is "NAME.mivok-PID.tmp" beside the file (PID is
  // processId; "-2" and on where that name is taken), its keep
  // "NAME.mivok-PID.old"; the fault plan counts the new file's create,
  // writes and close as calls on the file itself.  A file held with
  // kDenyReplace is written into in place.
  int CreateReplacement(std::string_view path, FileHandle* h) override;
  int DescribeReplacement(FileHandle h, ReplacementNames* names) override;
  int FinishReplacement(FileHandle h) override;
  void ForgetReplacement(FileHandle h) override;
  int Link(std::string_view existing, std::string_view newName) override;
  int Flush(FileHandle h) override;
  // The journal is "DIR\.mivok-PID.jnl"; one of another processId is a
  // leftover of a run that is gone.
  int CreateJournal(std::string_view directory, FileHandle* h, LongPath* name) override;
  bool LeftoverJournal(std::string_view directory, LongPath* name) override;
  void HoldBreaks(bool hold) override;
  int Identify(std::string_view path, FileIdentity* id) override;
  int GetAttributes(std::string_view path, std::uint16_t* attributes) override;
  int SetAttributes(std::string_view path, std::uint16_t attributes) override;
  Str GetEnv(const char* name) override;
  Date Today() override { return today; }
  LocalTime Now() override { return now; }
  bool EmptyPathIsRoot() const override { return emptyPathIsRoot; }
  std::size_t LargestFreeBlock(std::size_t wanted) override;
  void* Reserve(std::size_t bytes) override;
  void Release(void* block) override;
  [[noreturn]] void Exit(int code) override;
  [[noreturn]] void ExitBySignal(int signal) override;
  void WriteErrorLine(std::string_view line) override;

  // ----- Setting the scene. -----
  // A file with these bytes; missing directories on its path are made.
  void AddFile(std::string_view path, std::string_view bytes,
               std::uint8_t attributes = kAttrArchive);
  // Another program writes on at the end of the file (made when missing);
  // handles open on it see the new bytes.
  void AppendToFile(std::string_view path, std::string_view bytes);
  // A directory and, as needed, the directories above it.
  void AddDirectory(std::string_view path, std::uint8_t attributes = kAttrDirectory);
  // Makes the directory (made if missing) the current one; "C:\" at the start.
  void SetCurrentDirectory(std::string_view path);
  // Puts the cursor on (row, col) of an empty screen whose cell there has attr.
  void StartScreen(int row, int col = 1, std::uint8_t attr = 0x07);

  // ----- Looking at the result. -----
  bool Exists(std::string_view path) const;
  // The bytes of a file (empty when there is none; see Exists).
  std::string Contents(std::string_view path) const;
  // The attribute bits of a file or directory (0 when there is none).
  std::uint8_t AttributesOf(std::string_view path) const;
  // Every file below the directory, full paths as first named, in order.
  std::vector<std::string> Files(std::string_view directory = "") const;
  // The files still open, one entry per open handle.
  std::vector<std::string> OpenHandles() const;
  // The recorded calls of the given kinds (all when empty), described.
  std::vector<std::string> Trace(std::initializer_list<Op> ops = {}) const;
  // The full name a path stands for, letter case as given.
  std::string FullName(std::string_view path) const;
  // Whether the two paths name the same file.
  bool SameFile(std::string_view a, std::string_view b) const { return Key(a) == Key(b); }
  // The screen row (1-based) as text, trailing blanks removed.
  std::string Row(int row) const { return ConRowText(con_, row); }
  std::uint8_t AttrAt(int row, int col) const { return con_.cells[row - 1][col - 1].attr; }

  // ----- Memory. -----
  // Every block reserved and not yet released has a guard zone behind it;
  // false when the run wrote into one.
  bool GuardsIntact() const;
  // Released blocks stay readable until this (or the platform's end), so a
  // test can still look at tables the run has given back.
  void FreeReleasedBlocks();
  // The blocks in the order reserved, and the released ones in the order of
  // release (a release of a block never reserved is recorded with result 6).
  std::vector<void*> reserved;
  std::vector<void*> released;

  // ----- A run killed outright. -----
  // The process ends without a word: its handles close, its replacements
  // are forgotten with their files left where they are, and the next run
  // gets a new process number.
  void KillProcess();
  int processId = 1;
  // Whether requests to end are held now, and how often they were.
  bool breaksHeld = false;
  int holds = 0;

  // ----- What the test sets and reads. -----
  FaultPlan plan;
  std::vector<Call> calls;
  // Off: no calls are recorded (for runs of many thousand reads).
  bool recording = true;
  std::map<std::string, std::string> env;
  Date today{2026, 12, 16};
  LocalTime now{{2026, 12, 17}, 0, 5};
  // The paths here are DOS's: an empty directory is the current drive's root.
  bool emptyPathIsRoot = true;
  std::size_t freeMemory = static_cast<std::size_t>(-1);
  // Handles that may be open at once; DOS gives a program 15 of its 20.
  int maxOpenFiles = 15;
  std::string errorOutput;

 private:
  struct Node;
  struct Open;
  std::string Key(std::string_view path) const;
  Node* Find(const std::string& key) const;
  // kErrNone when the directory holding key exists, else kErrPathNotFound.
  int ParentError(const std::string& key) const;
  // What a call on a name that is not there answers (file or path not found).
  int MissingError(const std::string& key) const;
  // Runs the plan for a call about to be made; the error to fail with (or 0).
  int Planned(Op op, const std::string& key);
  bool Held(const std::string& key, Share atLeast) const;
  // A new file or directory under key, numbered on its drive.
  std::shared_ptr<Node> NewNode(const std::string& key);
  int NewHandle(std::shared_ptr<Node> node, const std::string& key, bool writing, FileHandle* h);
  int RenameAs(std::string_view from, std::string_view to, const std::string& planKey);
  // Every end of the run removes the replacements not yet in place.
  void RemovePendingReplacements();
  struct Replacement {
    FileHandle handle;
    std::string temp;    // key of the new file
    std::string target;  // key of the file it replaces
    ReplacementNames names;
  };
  std::vector<Replacement> pending_;
  Open* HandleOf(FileHandle h);
  int Record(Call call);
  void Truncate(Node& node);

  Console con_;
  std::string cwd_ = "C:";
  std::map<std::string, std::shared_ptr<Node>> nodes_;  // by key
  std::map<FileHandle, std::unique_ptr<Open>> handles_;
  std::map<Op, int> counts_;
  std::map<char, std::uint64_t> lastId_;  // the last file number given, by drive
  std::map<void*, std::size_t> blocks_;   // live and released blocks, by size
};

}  // namespace mivok
