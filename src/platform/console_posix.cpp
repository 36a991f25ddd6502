// The real screen on POSIX: a terminal driven with ANSI sequences, or, when
// the output is no terminal (cron, a pipe, a file), a plain-text copy of the
// final screen printed when the run ends.  Also the break (Ctrl-C) handler
// and the error output.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/cp437.h"
#include "platform/host.h"

namespace mivok {

namespace {

volatile std::sig_atomic_t gBreak = 0;

void OnInterrupt(int) {
  gBreak = 1;
}

bool Utf8Locale() {
  const char* vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* v : vars) {
    const char* s = std::getenv(v);
    if (s && *s) {
      return std::strstr(s, "UTF-8") || std::strstr(s, "utf-8") || std::strstr(s, "UTF8") ||
             std::strstr(s, "utf8");
    }
  }
  return false;
}

// Output collected in one fixed buffer and handed to the system in large
// writes; a failed write goes to the platform's failure hook.
struct OutBuffer {
  HostPlatform* sys = nullptr;
  int fd = 1;
  bool failed = false;
  std::size_t len = 0;
  char data[64 * 1024];

  void Flush() {
    std::size_t off = 0;
    while (off < len && !failed) {
      ssize_t r = ::write(fd, data + off, len - off);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        int err = r < 0 ? errno : EIO;
        failed = true;
        len = 0;
        if (sys && sys->onConsoleFailure) {
          sys->onConsoleFailure(err == ENOSPC || err == EPIPE || err == EIO ? 101 : 160);
        }
        return;
      }
      off += static_cast<std::size_t>(r);
    }
    len = 0;
  }
  void Add(const char* s, std::size_t n) {
    if (failed) return;
    if (len + n > sizeof data) Flush();
    if (n > sizeof data) n = sizeof data;
    std::memcpy(data + len, s, n);
    len += n;
  }
  void Add(const char* s) { Add(s, std::strlen(s)); }
  void AddNumber(int v) {
    char b[12];
    int i = sizeof b;
    do {
      b[--i] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    Add(b + i, sizeof b - i);
  }
};

OutBuffer gOut;

void AddGlyph(OutBuffer& o, unsigned char c, bool utf8) {
  if (utf8) {
    o.Add(kCp437Utf8[c]);
  } else {
    char ch = c < 32 || c == 127 ? '?' : static_cast<char>(c);
    o.Add(&ch, 1);
  }
}

// PC colour numbers put blue at 1 and red at 4; ANSI the other way round.
constexpr int kAnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class TerminalOutput : public ConsoleOutput {
 public:
  TerminalOutput(bool utf8, bool color, std::uint8_t startAttr)
      : utf8_(utf8), color_(color), startAttr_(startAttr & 0x7F) {}

  void Put(const Console& con, int row, int col) override {
    MoveTo(con, row, col);
    const Cell& cell = con.cells[row - 1][col - 1];
    SetAttr(cell.attr);
    AddGlyph(gOut, static_cast<unsigned char>(cell.ch), utf8_);
    if (col >= con.width) {
      termCol_ = 0;  // pending wrap: the column is unknown until the next move
    } else {
      termCol_ = col + 1;
    }
    MaybeFlush();
  }

  void Scroll(const Console& con) override {
    MoveRow(con.height);
    if (color_ && termAttr_ != startAttr_) SetAttr(startAttr_);
    gOut.Add("\n");
    termCol_ = 0;
  }

  void Flush(const Console&) override { gOut.Flush(); }

  void Finish(const Console& con) override {
    // Leave the cursor where the model has it, colours as the terminal's own.
    MoveTo(con, con.row, con.col);
    if (color_ && termAttr_ != startAttr_) gOut.Add("\x1b[0m");
    gOut.Flush();
  }

  void SetStartRow(int row) {
    termRow_ = row;
    termCol_ = 1;
  }

 private:
  void MoveRow(int row) {
    if (row < termRow_) {
      gOut.Add("\x1b[");
      gOut.AddNumber(termRow_ - row);
      gOut.Add("A");
    } else if (row > termRow_) {
      gOut.Add("\x1b[");
      gOut.AddNumber(row - termRow_);
      gOut.Add("B");
    }
    termRow_ = row;
  }

  void MoveTo(const Console&, int row, int col) {
    MoveRow(row);
    if (termCol_ == col) return;
    if (col == 1 || termCol_ == 0) {
      gOut.Add("\r");
      termCol_ = 1;
    }
    if (col > termCol_) {
      gOut.Add("\x1b[");
      gOut.AddNumber(col - termCol_);
      gOut.Add("C");
    } else if (col < termCol_) {
      gOut.Add("\x1b[");
      gOut.AddNumber(termCol_ - col);
      gOut.Add("D");
    }
    termCol_ = col;
  }

  // The attribute found at start stands for the terminal's own colours.
  void SetAttr(std::uint8_t attr) {
    if (!color_ || attr == termAttr_) return;
    termAttr_ = attr;
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    gOut.Add("\x1b[0");
    if (attr & 0x80) gOut.Add(";5");
    if (fg != (startAttr_ & 0x0F)) {
      gOut.Add(";");
      gOut.AddNumber((fg & 8 ? 90 : 30) + kAnsiOrder[fg & 7]);
    }
    if (bg != ((startAttr_ >> 4) & 0x07)) {
      gOut.Add(";");
      gOut.AddNumber(40 + kAnsiOrder[bg]);
    }
    gOut.Add("m");
  }

  // Hand output over now and then so the progress marks show while a large
  // log is read, without a system call for every line.
  void MaybeFlush() {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    long long now = ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
    if (now - lastFlushMs_ >= 50) {
      gOut.Flush();
      lastFlushMs_ = now;
    }
  }

  bool utf8_;
  bool color_;
  std::uint8_t startAttr_;
  std::uint8_t termAttr_ = 0x07;
  int termRow_ = 1;
  int termCol_ = 1;
  long long lastFlushMs_ = 0;
};

// No terminal: keep the screen in the model and print its rows at the end.
class PlainOutput : public ConsoleOutput {
 public:
  explicit PlainOutput(bool utf8) : utf8_(utf8) {}
  void Put(const Console&, int, int) override {}
  void Scroll(const Console& con) override {
    // Row 1 is about to leave the screen: print it now so nothing is lost.
    if (con.firstRowWritten == 1) EmitRow(con, 1);
  }
  void Flush(const Console&) override {}
  void Finish(const Console& con) override {
    if (con.firstRowWritten == 0) return;
    for (int r = con.firstRowWritten; r <= con.lastRowWritten; ++r) EmitRow(con, r);
    gOut.Flush();
  }

 private:
  void EmitRow(const Console& con, int r) {
    int n = con.width;
    while (n > 0 && con.cells[r - 1][n - 1].ch == ' ') --n;
    for (int c = 0; c < n; ++c) {
      AddGlyph(gOut, static_cast<unsigned char>(con.cells[r - 1][c].ch), utf8_);
    }
    gOut.Add("\n");
  }

  bool utf8_;
};

// Asks the terminal where the cursor is; 0 when it does not answer quickly.
int QueryCursorRow() {
  if (!::isatty(0)) return 0;
  termios saved;
  if (::tcgetattr(0, &saved) != 0) return 0;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(0, TCSANOW, &raw) != 0) return 0;
  int row = 0;
  if (::write(1, "\x1b[6n", 4) == 4) {
    char buf[32];
    std::size_t n = 0;
    for (;;) {
      pollfd p{0, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) break;
      ssize_t r = ::read(0, buf + n, sizeof buf - 1 - n);
      if (r <= 0) break;
      n += static_cast<std::size_t>(r);
      buf[n] = '\0';
      if (std::strchr(buf, 'R') || n >= sizeof buf - 1) break;
    }
    const char* e = std::strstr(buf, "\x1b[");
    if (n > 0 && e) row = std::atoi(e + 2);
  }
  ::tcsetattr(0, TCSANOW, &saved);
  return row;
}

}  // namespace

void HostPlatform::AttachRealConsole() {
  gOut.sys = this;
  gOut.fd = 1;
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  con_.breakFlag = &gBreak;

  const char* term = std::getenv("TERM");
  bool dumb = term == nullptr || std::strcmp(term, "dumb") == 0 || *term == '\0';
  bool tty = ::isatty(1) && !dumb;
  bool utf8 = Utf8Locale();
  if (!tty) {
    ConReset(con_, 80, 25, 1, 1, 0x07);
    static PlainOutput plain(utf8);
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
  const char* noColor = std::getenv("NO_COLOR");
  bool color = noColor == nullptr || *noColor == '\0';
  static TerminalOutput terminal(utf8, color, 0x07);
  terminal.SetStartRow(row);
  output_ = &terminal;
  con_.out = output_;
}

void HostPlatform::WriteErrorLine(std::string_view line) {
  OutBuffer& o = gOut;
  o.Flush();
  bool utf8 = Utf8Locale();
  std::string text;
  for (char c : line) {
    auto u = static_cast<unsigned char>(c);
    if (utf8) {
      text += kCp437Utf8[u];
    } else {
      text += c;
    }
  }
  text += '\n';
  std::size_t off = 0;
  while (off < text.size()) {
    ssize_t r = ::write(2, text.data() + off, text.size() - off);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    off += static_cast<std::size_t>(r);
  }
}

}  // namespace mivok
