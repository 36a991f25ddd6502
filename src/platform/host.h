// The platform of the machine the program runs on.
//
// One class, implemented once per system (platform_posix.cpp, platform_win32.cpp): real
// files with DOS-style paths and DOS error numbers, the environment, the
// date, memory, the process.  The console starts as an in-memory screen;
// AttachRealConsole() connects it to the terminal, or to a plain report of
// the final screen when the output is no terminal.
#pragma once

#include "platform/platform.h"

namespace mivok {

class HostPlatform : public Platform {
 public:
  HostPlatform();
  ~HostPlatform() override;

  Console& console() override { return con_; }

  bool FindFirst(std::string_view path, std::uint8_t attrMask, std::uint8_t* attributes) override;
  Str CurrentDirectory() override;
  int OpenRead(std::string_view path, FileHandle* h) override;
  int Read(FileHandle h, char* buf, std::size_t n, std::size_t* got) override;
#ifndef _WIN32
  // A large file on a local disk is shown through a window mapped into
  // memory; Windows reads every block.
  bool ReadInPlace(FileHandle h, std::size_t n, const char** data, std::size_t* got) override;
#endif
  int Create(std::string_view path, FileHandle* h) override;
  int Write(FileHandle h, const char* data, std::size_t n) override;
  int Close(FileHandle h) override;
  int Rename(std::string_view from, std::string_view to) override;
  int Remove(std::string_view path) override;
  int CreateReplacement(std::string_view path, FileHandle* h) override;
  int DescribeReplacement(FileHandle h, ReplacementNames* names) override;
  int FinishReplacement(FileHandle h) override;
  void ForgetReplacement(FileHandle h) override;
  int Link(std::string_view existing, std::string_view newName) override;
  int Flush(FileHandle h) override;
  int CreateJournal(std::string_view directory, FileHandle* h, LongPath* name) override;
  bool LeftoverJournal(std::string_view directory, LongPath* name) override;
  void HoldBreaks(bool hold) override;
  std::string_view RefusalReason() override;
  int Identify(std::string_view path, FileIdentity* id) override;
  int GetAttributes(std::string_view path, std::uint16_t* attributes) override;
  int SetAttributes(std::string_view path, std::uint16_t attributes) override;
  Str GetEnv(const char* name) override;
  Date Today() override;
  LocalTime Now() override;
  std::size_t LargestFreeBlock(std::size_t wanted) override;
  void* Reserve(std::size_t bytes) override;
  void Release(void* block) override;
  [[noreturn]] void Exit(int code) override;
  [[noreturn]] void ExitBySignal(int signal) override;
  void WriteErrorLine(std::string_view line) override;

  // Connects the console to the real screen and installs the break handler.
  // A quiet run keeps the screen for a plain report at the end, which
  // DropReport() cancels.
  void AttachRealConsole(bool quiet = false);
  // The run ended well and has nothing to report: its screen is not printed.
  void DropReport() {
    reportDropped_ = true;
  }
  // Writes one line of text (code page 437) to the standard or the error
  // output, outside the console model, in the characters the console
  // writes; returns 0 or the DOS error number.
  int WriteTextLine(std::string_view line, bool errorOutput);
  // Called with failureContext when writing to the real screen fails (with
  // the DOS number); the program's entry points it at its run-time error stop.
  void (*onConsoleFailure)(void* context, int code) = nullptr;
  void* failureContext = nullptr;

 protected:
  Console con_;
  ConsoleOutput* output_ = nullptr;
  bool finishing_ = false;
  bool reportDropped_ = false;
};

// How much of a large file on a local disk is mapped at a time where it is
// read in place (POSIX): memory for it stays that small whatever the file's
// size.  Exposed for tests.
constexpr std::size_t kInPlaceWindow = std::size_t{4} << 20;
// For tests: while held, the next window is asked for but not made; and a
// wait until whatever was asked for is made and what was given up unmapped.
void HoldWindowAhead(bool hold);
void WaitForWindowAhead();

// The output choice for this process's standard output, from the system and
// the environment: what the console, the error output and the viewer follow.
OutputChoice StandardOutputChoice();

// Removes the new files of replacements not yet committed; safe to call from
// a signal handler.
void RemovePendingReplacements();

// The host path for a program path: backslashes become the system's separator
// and, where a name does not exist as written, one differing only in letter
// case is used.  Exposed for tests.
void HostPath(std::string_view dosPath, char* out, std::size_t outSize);

// The DOS error number for a C library error number (errno), as the file and
// console calls report it; writing tells a failed write from a failed read
// where the system does not.  Exposed for tests.
int DosErrorFromErrno(int err, bool writing);

}  // namespace mivok
