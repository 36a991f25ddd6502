// The real screen on Windows: the console window driven through the classic
// console calls, or, when the output is no console (a pipe, a file), a
// plain-text copy of the final screen printed when the run ends.  Also the
// break (Ctrl-C, Ctrl-Break) handler and the error output.
//
// Characters go straight into the screen cells with their attributes, as a
// PC program writes video memory: no wrapping or scrolling by the console
// behind the model's back, and control bytes show as the PC's pictures.  The
// only thing the console is asked to do itself is to scroll, by a line feed
// written at the bottom row of the window.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"
#include "platform/text_win32.h"

namespace mivok {

namespace {

// Global because the control handler, called on a thread of its own, can
// reach nothing else.
volatile std::sig_atomic_t gBreak = 0;

BOOL WINAPI OnControl(DWORD type) {
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) {
    gBreak = kBreakKey;  // acted on at the next screen output
    return TRUE;
  }
  // The window closes or the user logs off: the process ends as soon as
  // this returns, so the new files not yet in place go now.
  RemovePendingReplacements();
  return FALSE;
}

// Writes all bytes to a file or pipe handle; the Win32 error number or 0.
DWORD WriteAll(HANDLE h, const char* data, std::size_t n) {
  while (n > 0) {
    DWORD w = 0;
    if (!::WriteFile(h, data, static_cast<DWORD>(n), &w, nullptr)) return ::GetLastError();
    if (w == 0) return ERROR_DISK_FULL;
    data += w;
    n -= w;
  }
  return 0;
}

// The console window: the model's screen is the visible window (at most the
// model's largest screen, taken from the window's top left).
class WindowOutput : public ConsoleOutput {
 public:
  WindowOutput(HostPlatform* sys, HANDLE out, SHORT left, SHORT top, WORD startAttr)
      : sys_(sys), out_(out), left_(left), top_(top), startAttr_(startAttr) {}

  void Put(const Console& con, int row, int col) override {
    // Runs of neighbouring cells on one row go to the console in one call.
    if (len_ > 0 && (row != runRow_ || col != runCol_ + len_ || len_ == kRun)) FlushRun();
    if (len_ == 0) {
      runRow_ = row;
      runCol_ = col;
    }
    const Cell& cell = con.cells[row - 1][col - 1];
    chars_[len_] = Cp437Char(static_cast<unsigned char>(cell.ch), true);
    attrs_[len_] = cell.attr;
    ++len_;
    // Hand output over now and then so the progress marks show while a
    // large log is read, without a console call for every character.
    ULONGLONG now = ::GetTickCount64();
    if (now - lastFlush_ >= 50) {
      Flush(con);
      lastFlush_ = now;
    }
  }

  void Scroll(const Console& con) override {
    FlushRun();
    // A line feed at the bottom row: the window (or, at the end of the
    // buffer, the buffer) moves up by one row, the new row in the console's
    // own colours.
    SHORT bottom = static_cast<SHORT>(top_ + con.height - 1);
    if (!Check(::SetConsoleCursorPosition(out_, COORD{left_, bottom}))) return;
    ::SetConsoleTextAttribute(out_, startAttr_);
    DWORD w = 0;
    if (!Check(::WriteConsoleW(out_, L"\n", 1, &w, nullptr))) return;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(out_, &info)) {
      top_ = static_cast<SHORT>(info.dwCursorPosition.Y - (con.height - 1));
      if (top_ < 0) top_ = 0;
    }
  }

  void Flush(const Console& con) override {
    FlushRun();
    PlaceCursor(con);
  }

  void Finish(const Console& con) override {
    FlushRun();
    if (!leaveCursor) PlaceCursor(con);
    ::SetConsoleTextAttribute(out_, startAttr_);
  }

  // Set once the error output has written on the window: the cursor stays
  // below that line.
  bool leaveCursor = false;

 private:
  static constexpr int kRun = kMaxScreenCols;

  void FlushRun() {
    if (len_ == 0) return;
    COORD at{static_cast<SHORT>(left_ + runCol_ - 1), static_cast<SHORT>(top_ + runRow_ - 1)};
    DWORD n = static_cast<DWORD>(len_), w = 0;
    len_ = 0;
    if (!Check(::WriteConsoleOutputCharacterW(out_, chars_, n, at, &w))) return;
    Check(::WriteConsoleOutputAttribute(out_, attrs_, n, at, &w));
  }

  void PlaceCursor(const Console& con) {
    COORD at{static_cast<SHORT>(left_ + con.col - 1), static_cast<SHORT>(top_ + con.row - 1)};
    ::SetConsoleCursorPosition(out_, at);
  }

  // A failed console call is the run-time error stop's business.
  bool Check(BOOL ok) {
    if (ok || failed_) return ok != 0;
    failed_ = true;
    if (sys_ && sys_->onConsoleFailure)
      sys_->onConsoleFailure(sys_->failureContext, 160);  // device write fault
    return false;
  }

  HostPlatform* sys_;
  HANDLE out_;
  SHORT left_;
  SHORT top_;
  WORD startAttr_;
  bool failed_ = false;
  int runRow_ = 0;
  int runCol_ = 0;
  int len_ = 0;
  ULONGLONG lastFlush_ = 0;
  wchar_t chars_[kRun];
  WORD attrs_[kRun];
};

// No console: the plain report, code page 437 bytes as they are, each row
// handed to the file or pipe as it is printed.
class PlainOutput : public PlainReport {
 public:
  PlainOutput(HostPlatform* sys, HANDLE out) : sys_(sys), out_(out) {}

 private:
  void EmitRow(const Console& con, int r, int length) override {
    if (failed_) return;
    char line[kMaxScreenCols + 1];
    for (int c = 0; c < length; ++c) line[c] = con.cells[r - 1][c].ch;
    line[length] = '\n';
    DWORD err = WriteAll(out_, line, static_cast<std::size_t>(length) + 1);
    if (err != 0) {
      failed_ = true;
      if (sys_ && sys_->onConsoleFailure)
        sys_->onConsoleFailure(sys_->failureContext, DosErrorFromWin32(err, true));
    }
  }

  HostPlatform* sys_;
  HANDLE out_;
  bool failed_ = false;
};

}  // namespace

// The console window shows code page 437 through the wide-character calls, so
// no locale is asked; ANSI colour only where a terminal says it speaks it.
OutputChoice StandardOutputChoice() {
  return ChooseOutput(_isatty(_fileno(stdout)) != 0, std::getenv("TERM"), std::getenv("NO_COLOR"),
                      nullptr, nullptr, nullptr);
}

void HostPlatform::AttachRealConsole(bool quiet) {
  ::SetConsoleCtrlHandler(OnControl, TRUE);
  con_.breakFlag = &gBreak;

  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  // A quiet run draws nothing as it goes: its screen is printed at the end
  // only when there is something to report.
  if (quiet || out == nullptr || out == INVALID_HANDLE_VALUE ||
      !::GetConsoleScreenBufferInfo(out, &info)) {
    ConReset(con_, 80, 25, 1, 1, 0x07);
    static PlainOutput plain(this, out);
    output_ = &plain;
    con_.out = output_;
    return;
  }
  int width = info.srWindow.Right - info.srWindow.Left + 1;
  int height = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (width > kMaxScreenCols) width = kMaxScreenCols;
  if (height > kMaxScreenRows) height = kMaxScreenRows;
  int row = info.dwCursorPosition.Y - info.srWindow.Top + 1;
  int col = info.dwCursorPosition.X - info.srWindow.Left + 1;
  // A cursor scrolled out of view: the screen ends at it.
  SHORT top = info.srWindow.Top;
  if (row > height) {
    top = static_cast<SHORT>(info.dwCursorPosition.Y - height + 1);
    row = height;
  } else if (row < 1) {
    top = info.dwCursorPosition.Y;
    row = 1;
  }
  if (col < 1 || col > width) col = 1;
  // The attribute of the cell under the cursor is where the colours start.
  WORD cellAttr = info.wAttributes;
  DWORD got = 0;
  WORD under = 0;
  if (::ReadConsoleOutputAttribute(out, &under, 1, info.dwCursorPosition, &got) && got == 1) {
    cellAttr = under;
  }
  ConReset(con_, width, height, row, col, static_cast<std::uint8_t>(cellAttr & 0xFF));
  static WindowOutput window(this, out, info.srWindow.Left, top, info.wAttributes);
  output_ = &window;
  con_.out = output_;
}

void HostPlatform::WriteErrorLine(std::string_view line) {
  (void)WriteTextLine(line, true);
}

int HostPlatform::WriteTextLine(std::string_view line, bool errorOutput) {
  if (output_) output_->Flush(con_);
  HANDLE h = ::GetStdHandle(errorOutput ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return kErrInvalidHandle;
  DWORD mode = 0;
  if (::GetConsoleMode(h, &mode)) {
    // On the console the line shows in the PC's characters, below the screen
    // output, and the cursor is left after it.
    wchar_t wide[512];
    std::size_t n = 0;
    for (char c : line) {
      if (n + 3 >= sizeof wide / sizeof wide[0]) break;
      wide[n++] = Cp437Char(static_cast<unsigned char>(c), false);
    }
    wide[n++] = L'\r';
    wide[n++] = L'\n';
    DWORD w = 0;
    if (!::WriteConsoleW(h, wide, static_cast<DWORD>(n), &w, nullptr)) {
      return DosErrorFromWin32(::GetLastError(), true);
    }
    // The line stands below the model's screen: the cursor stays after it.
    if (auto* window = dynamic_cast<WindowOutput*>(output_)) window->leaveCursor = true;
    return 0;
  }
  char buf[512];
  std::size_t n = line.size() < sizeof buf - 2 ? line.size() : sizeof buf - 2;
  std::memcpy(buf, line.data(), n);
  buf[n++] = '\n';
  DWORD err = WriteAll(h, buf, n);
  return err == 0 ? 0 : DosErrorFromWin32(err, true);
}

}  // namespace mivok
