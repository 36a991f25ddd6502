// The real screen on POSIX: a terminal driven with ANSI sequences, or, when
// the output is no terminal (cron, a pipe, a file), a plain-text copy of the
// final screen printed when the run ends.  Also the break (Ctrl-C) handler
// and the error output.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/cp437.h"
#include "platform/display_codes.h"
#include "platform/host.h"
#include "platform/terminal_output.h"

namespace mivok {

// ----- OutputSink -----

long long OutputSink::NowMs() {
  // Asked at every write to the screen; a coarse clock (a few milliseconds)
  // is plenty for hand-overs 50 ms apart and costs a fraction of the fine one.
  timespec ts;
#if defined(CLOCK_MONOTONIC_COARSE)
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
#else
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
#endif
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

long OutputSink::WriteSome(const char* data, std::size_t n, int* err) {
  for (;;) {
    ssize_t r = ::write(fd, data, n);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) *err = errno;
    return static_cast<long>(r);
  }
}

void OutputSink::Flush() {
  std::size_t off = 0;
  while (off < len_ && !failed_) {
    int err = 0;
    long r = WriteSome(data_ + off, len_ - off, &err);
    if (r <= 0) {
      // A write that takes nothing would loop for ever: count it as failed.
      if (r == 0) err = ENOSPC;
      failed_ = true;
      len_ = 0;
      if (onFailure) onFailure(failureContext, DosErrorFromErrno(err, true));
      return;
    }
    off += static_cast<std::size_t>(r);
  }
  len_ = 0;
}

void OutputSink::Add(const char* s, std::size_t n) {
  while (n > 0 && !failed_) {
    if (len_ == sizeof data_) Flush();
    if (failed_) return;
    std::size_t room = sizeof data_ - len_;
    std::size_t k = n < room ? n : room;
    std::memcpy(data_ + len_, s, k);
    len_ += k;
    s += k;
    n -= k;
  }
}

void OutputSink::Add(const char* s) {
  Add(s, std::strlen(s));
}

void OutputSink::AddNumber(int v) {
  char b[12];
  int i = sizeof b;
  unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
  do {
    b[--i] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  if (v < 0) b[--i] = '-';
  Add(b + i, sizeof b - i);
}

void AddGlyph(OutputSink& o, unsigned char c, bool utf8, bool oneColumn) {
  if (utf8) {
    o.Add(kCp437Utf8[c]);
    return;
  }
  const std::string_view ascii = Cp437Ascii(c);
  o.Add(ascii.data(), oneColumn ? 1 : ascii.size());
}

// ----- TerminalOutput -----

TerminalOutput::TerminalOutput(OutputSink& sink, bool utf8, bool color, std::uint8_t startAttr)
    : out_(sink),
      utf8_(utf8),
      color_(color),
      startAttr_(startAttr & 0x7F),
      termAttr_(startAttr & 0x7F) {}

void TerminalOutput::SetStartRow(int row) {
  termRow_ = row;
  termCol_ = 0;
}

// A written cell is only marked; what the terminal gets is each changed
// cell's final state, sent when output is handed over.  A progress mark
// rewritten a hundred thousand times between two hand-overs costs the
// terminal one character.
void TerminalOutput::Put(const Console& con, int row, int col) {
  model_ = &con;
  pending_[row - 1][col - 1] = true;
  if (pendingFirst_[row - 1] == 0 || col < pendingFirst_[row - 1]) pendingFirst_[row - 1] = col;
  if (col > pendingLast_[row - 1]) pendingLast_[row - 1] = col;
  if (row < pendingTop_ || pendingTop_ == 0) pendingTop_ = row;
  if (row > pendingBottom_) pendingBottom_ = row;
  MaybeFlush();
}

// Sends the pending cells, row by row from the left, so that a row of text
// goes out as one run of characters.
void TerminalOutput::Render() {
  if (pendingTop_ == 0 || model_ == nullptr) return;
  const Console& con = *model_;
  for (int row = pendingTop_; row <= pendingBottom_; ++row) {
    int first = pendingFirst_[row - 1];
    if (first == 0) continue;
    for (int col = first; col <= pendingLast_[row - 1]; ++col) {
      if (!pending_[row - 1][col - 1]) continue;
      pending_[row - 1][col - 1] = false;
      MoveTo(row, col);
      const Cell& cell = con.cells[row - 1][col - 1];
      SetAttr(cell.attr);
      // A cell is one column of the terminal: a stand-in keeps its first letter.
      AddGlyph(out_, static_cast<unsigned char>(cell.ch), utf8_, true);
      // After the last column the terminal waits to wrap: the column is
      // unknown until the next carriage return.
      termCol_ = col >= con.width ? 0 : col + 1;
    }
    pendingFirst_[row - 1] = pendingLast_[row - 1] = 0;
  }
  pendingTop_ = pendingBottom_ = 0;
}

void TerminalOutput::Scroll(const Console& con) {
  // What was written before the screen moves must reach it first.
  Render();
  MoveRow(con.height);
  // The row that comes in takes the terminal's own background.
  SetAttr(startAttr_);
  out_.Add("\n");
  termCol_ = 0;
}

void TerminalOutput::Flush(const Console&) {
  Render();
  out_.Flush();
}

void TerminalOutput::Finish(const Console& con) {
  Render();
  // Leave the cursor where the model has it, the colours as the terminal's own.
  MoveTo(con.row, con.col);
  if (color_ && termAttr_ != startAttr_) out_.Add("\x1b[0m");
  out_.Flush();
}

void TerminalOutput::MoveRow(int row) {
  if (row < termRow_) {
    out_.Add("\x1b[");
    out_.AddNumber(termRow_ - row);
    out_.Add("A");
  } else if (row > termRow_) {
    out_.Add("\x1b[");
    out_.AddNumber(row - termRow_);
    out_.Add("B");
  }
  termRow_ = row;
}

void TerminalOutput::MoveTo(int row, int col) {
  MoveRow(row);
  if (termCol_ == col) return;
  if (col == 1 || termCol_ == 0) {
    out_.Add("\r");
    termCol_ = 1;
  }
  if (col > termCol_) {
    out_.Add("\x1b[");
    out_.AddNumber(col - termCol_);
    out_.Add("C");
  } else if (col < termCol_) {
    out_.Add("\x1b[");
    out_.AddNumber(termCol_ - col);
    out_.Add("D");
  }
  termCol_ = col;
}

// Only what changed is sent; the attribute found at start stands for the
// terminal's own colours (39 and 49), so a run leaves a light or a dark
// terminal as it found it.
void TerminalOutput::SetAttr(std::uint8_t attr) {
  if (!color_ || attr == termAttr_) return;
  int parts[3];
  int n = 0;
  if ((attr ^ termAttr_) & 0x80) parts[n++] = attr & 0x80 ? 5 : 25;
  int fg = attr & 0x0F;
  if (fg != (termAttr_ & 0x0F)) {
    parts[n++] = fg == (startAttr_ & 0x0F) ? 39 : AnsiForeground(fg);
  }
  int bg = (attr >> 4) & 0x07;
  if (bg != ((termAttr_ >> 4) & 0x07)) {
    parts[n++] = bg == ((startAttr_ >> 4) & 0x07) ? 49 : AnsiBackground(bg);
  }
  termAttr_ = attr;
  out_.Add("\x1b[");
  for (int i = 0; i < n; ++i) {
    if (i > 0) out_.Add(";");
    out_.AddNumber(parts[i]);
  }
  out_.Add("m");
}

// Hand output over now and then so the progress marks show while a large
// log is read, without a system call for every line.
void TerminalOutput::MaybeFlush() {
  long long now = out_.NowMs();
  if (lastFlushMs_ < 0) {
    lastFlushMs_ = now;
  } else if (now - lastFlushMs_ >= 50) {
    Render();
    out_.Flush();
    lastFlushMs_ = now;
  }
}

// ----- PlainOutput -----

void PlainOutput::EmitRow(const Console& con, int r, int length) {
  for (int c = 0; c < length; ++c) {
    AddGlyph(out_, static_cast<unsigned char>(con.cells[r - 1][c].ch), utf8_, false);
  }
  out_.Add("\n");
}

void PlainOutput::Done() {
  out_.Flush();
}

// ----- The host's console -----

namespace {

// Global because the signal handler can reach nothing else.
volatile std::sig_atomic_t gBreak = 0;

void OnInterrupt(int) {
  gBreak = kBreakKey;
}

void OnEndRequest(int signal) {
  gBreak = kEndRequest + signal;
}

// The one standard output of the process, shared by the console and the
// error output (which flushes it first).  Global as standard output is: one
// buffer per process, whichever platform object writes, keeps the lines in
// their order.
OutputSink gOut;

void ReportConsoleFailure(void* context, int dosError) {
  auto* host = static_cast<HostPlatform*>(context);
  if (host->onConsoleFailure) host->onConsoleFailure(host->failureContext, dosError);
}

// A standard descriptor the process was started without would be handed out
// by the next open, and the screen's lines would land in a log or bulletin.
// Hold such a place with /dev/null: opened for reading on the output
// descriptors, so that writing the screen fails as it should.
void HoldStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int n = ::open("/dev/null", O_RDONLY);
    if (n >= 0 && n != fd) {
      ::dup2(n, fd);
      ::close(n);
    }
  }
}

// Bytes waiting in the terminal's input queue, whole lines or not.
int PendingInput() {
  int n = 0;
  if (::ioctl(0, FIONREAD, &n) != 0) return 0;
  return n;
}

// Hands a byte that was not part of the terminal's answer back to the input
// queue, where the system allows it (newer kernels may refuse); the sysop's
// keys are not ours to take.
void GiveBack(char c) {
#ifdef TIOCSTI
  ::ioctl(0, TIOCSTI, &c);
#else
  (void)c;
#endif
}

// Asks the terminal where the cursor is; 0 when it does not answer within
// two seconds, or when keys typed ahead are waiting: those belong to the
// shell after the run, and the answer would have to be fished out from among
// them.  Terminals answer at once; the wait is long so that a busy machine
// (or a terminal multiplexer kept waiting for the processor) still gets its
// answer in, rather than echoing it late onto the screen.
int QueryCursorRow() {
  // A run in the background must not touch the terminal's modes: that would
  // stop it until brought to the foreground.
  if (!::isatty(0) || ::tcgetpgrp(0) != ::getpgrp()) return 0;
  termios saved;
  if (::tcgetattr(0, &saved) != 0) return 0;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  // Without ICANON the queue counts a line not yet ended as well.
  if (::tcsetattr(0, TCSANOW, &raw) != 0) return 0;
  int row = 0;
  if (PendingInput() == 0 && ::write(1, "\x1b[6n", 4) == 4) {
    // The answer is ESC [ row ; col R.  Read it a byte at a time, so that
    // nothing after it is taken; keys typed meanwhile are given back after.
    char buf[32];
    std::size_t n = 0;
    char stray[64];
    std::size_t strays = 0;
    for (;;) {
      pollfd p{0, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      char c;
      if (::read(0, &c, 1) != 1) break;
      if (n == 0 && c != '\x1b') {
        if (strays < sizeof stray) stray[strays++] = c;
        continue;
      }
      buf[n++] = c;
      buf[n] = '\0';
      if (c == 'R' || n >= sizeof buf - 1) break;
    }
    if (n > 2 && buf[1] == '[') row = std::atoi(buf + 2);
    for (std::size_t i = 0; i < strays; ++i) GiveBack(stray[i]);
  }
  ::tcsetattr(0, TCSANOW, &saved);
  return row;
}

}  // namespace

OutputChoice StandardOutputChoice() {
  return ChooseOutput(::isatty(1), std::getenv("TERM"), std::getenv("NO_COLOR"),
                      std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

void HostPlatform::AttachRealConsole(bool quiet) {
  HoldStandardDescriptors();
  gOut.fd = 1;
  gOut.onFailure = ReportConsoleFailure;
  gOut.failureContext = this;
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);
  // SIGTERM and SIGHUP end the run as a break does, but without "^C" and
  // with the process ended by the signal.
  // One the run was started to ignore (nohup) stays ignored.
  sa.sa_handler = OnEndRequest;
  for (int signal : {SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &sa, nullptr);
  }
  ::signal(SIGPIPE, SIG_IGN);
  con_.breakFlag = &gBreak;

  OutputChoice choice = StandardOutputChoice();
  // A quiet run draws nothing as it goes: its screen is printed at the end
  // only when there is something to report.
  if (quiet || !choice.terminal) {
    ConReset(con_, 80, 25, 1, 1, 0x07);
    static PlainOutput plain(gOut, choice.utf8);
    output_ = &plain;
    con_.out = output_;
    return;
  }
  winsize ws{};
  int width = 80, height = 25;
  if (::ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    width = ws.ws_col;
    height = ws.ws_row;
  }
  int row = QueryCursorRow();
  if (row < 1 || row > height) row = height;
  ConReset(con_, width, height, row, 1, 0x07);
  static TerminalOutput terminal(gOut, choice.utf8, choice.color, 0x07);
  // The model may be smaller than a very large terminal: its rows are what
  // the relative moves count in.
  terminal.SetStartRow(con_.row);
  output_ = &terminal;
  con_.out = output_;
}

void HostPlatform::WriteErrorLine(std::string_view line) {
  (void)WriteTextLine(line, true);
}

int HostPlatform::WriteTextLine(std::string_view line, bool errorOutput) {
  // What the screen holds so far goes out first, so the lines keep their order.
  if (output_) gOut.Flush();
  bool utf8 = StandardOutputChoice().utf8;
  // One line, converted into a fixed buffer (a glyph or stand-in takes at
  // most 3 bytes).
  char text[255 * 3 + 1];
  std::size_t n = 0;
  for (char c : line.substr(0, 255)) {
    auto u = static_cast<unsigned char>(c);
    const std::string_view g = utf8 ? std::string_view(kCp437Utf8[u]) : Cp437Ascii(u);
    std::memcpy(text + n, g.data(), g.size());
    n += g.size();
  }
  text[n++] = '\n';
  int fd = errorOutput ? 2 : 1;
  std::size_t off = 0;
  while (off < n) {
    ssize_t r = ::write(fd, text + off, n - off);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return DosErrorFromErrno(errno, true);
    if (r == 0) return kErrDiskWrite;
    off += static_cast<std::size_t>(r);
  }
  return 0;
}

}  // namespace mivok
