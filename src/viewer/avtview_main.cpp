// avtview: shows AVATAR display files (such as mivok's bulletins), and their
// ANSI and plain-text forms, as a BBS caller would see them on an 80x25
// screen.
//
// Page by page on a terminal in colour, waiting for Enter at each pause when
// the input is a terminal; as plain text (--text) for scripts and tests, one
// screen at every pause and at the end; or as one self-contained HTML page
// (--html FILE) with every screen.  Exit codes: 0 all shown, 1 wrong usage,
// 2 a file could not be read or the output could not be written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "viewer/avt_output.h"
#include "viewer/avt_render.h"
#include "viewer/viewer_term.h"

namespace {

using namespace mivok;

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitFile = 2;

// Display files are small; this only keeps a wrong argument (a device, say)
// from filling the memory.
constexpr std::size_t kMaxFileSize = 16u * 1024 * 1024;
// Screens written to a page or a stream before the rest is left out.
constexpr int kMaxScreens = 1000;

constexpr const char* kUsage =
    "Usage: avtview [--text | --html OUTFILE] FILE...\n"
    "Shows AVATAR display files (bulletins), and ANSI (.ANS) and plain-text (.ASC)\n"
    "ones, as a caller sees them on an 80x25 screen.  ANSI files are known by\n"
    "their extension or by escape sequences without any AVATAR code.\n"
    "\n"
    "  (default)      page by page in colour; on a terminal it waits for Enter at\n"
    "                 every pause of the file, otherwise it goes on\n"
    "  --text         every screen (at each pause and at the end) as 25 lines of\n"
    "                 plain text without trailing blanks, screens separated by a\n"
    "                 line holding a form feed; UTF-8 under a UTF-8 locale, else\n"
    "                 the bytes of code page 437 (control bytes shown as '.')\n"
    "  --html OUTFILE one HTML page with every screen in the 16 PC colours\n"
    "  --help         this text\n"
    "\n"
    "Exit codes: 0 done, 1 wrong usage, 2 a file could not be read or written.\n";

enum class Mode { kTerminal, kText, kHtml };

void Complain(const char* what, std::string_view name, int code, const char* why = "") {
  std::string line = "avtview: ";
  line += what;
  line += ' ';
  line.append(name);
  if (code != 0) line += " (error " + std::to_string(code) + ")";
  line += why;
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

// Why a file could not be read, beyond the system's error numbers.
constexpr int kNoRegularFile = -1;
constexpr int kTooLarge = -2;

// Reads the whole file through the platform; 0, the DOS error number, or
// one of the two reasons above.
int ReadWholeFile(Platform& sys, const char* path, std::string& data) {
  // A pipe, a device or a directory could be read for ever or not at all.
  FileIdentity id;
  if (sys.Identify(path, &id) == 0 && !id.regular) return kNoRegularFile;
  FileHandle h = kNoFile;
  int err = sys.OpenRead(path, &h);
  if (err != 0) return err;
  std::vector<char> buf(64 * 1024);
  for (;;) {
    std::size_t got = 0;
    err = sys.Read(h, buf.data(), buf.size(), &got);
    if (err != 0 || got == 0) break;
    if (data.size() + got > kMaxFileSize) {
      err = kTooLarge;
      break;
    }
    data.append(buf.data(), got);
  }
  int closeErr = sys.Close(h);
  return err != 0 ? err : closeErr;
}

void ComplainAboutReading(const char* name, int err) {
  if (err == kNoRegularFile) {
    Complain("refuses", name, 0, " (no regular file: a directory, pipe or device)");
  } else if (err == kTooLarge) {
    Complain("refuses", name, 0, " (larger than 16 MB, no display file is that large)");
  } else if (err == kErrFileNotFound || err == kErrPathNotFound) {
    Complain("cannot find", name, err);
  } else {
    Complain("cannot read", name, err);
  }
}

// Standard output, checked: after a failed write nothing more goes out, and
// the run ends with exit code 2.
struct CheckedOutput {
  bool failed = false;

  // Writes out and empties it.
  void Emit(std::string& out) {
    if (!failed && !out.empty() &&
        (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() ||
         std::fflush(stdout) != 0)) {
      failed = true;
    }
    out.clear();
  }
};

// Waits for a line on standard input; the end of the input counts as one.
void WaitForEnter() {
  for (;;) {
    int c = std::getchar();
    if (c == '\n' || c == EOF) return;
  }
}

struct Options {
  Mode mode = Mode::kTerminal;
  const char* htmlPath = nullptr;
  int firstFile = 0;  // index in argv
};

// 0 when the arguments are good, -1 after --help (shown), else the exit
// code to end with.
int ParseArguments(int argc, char** argv, Options& opt) {
  int i = 1;
  for (; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a.size() < 2 || a[0] != '-') break;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return -1;
    }
    if (a == "--text" && opt.mode == Mode::kTerminal) {
      opt.mode = Mode::kText;
    } else if (a == "--html" && opt.mode == Mode::kTerminal && i + 1 < argc) {
      opt.mode = Mode::kHtml;
      opt.htmlPath = argv[++i];
    } else {
      Complain("cannot use the argument", a, 0);
      std::fputs(kUsage, stderr);
      return kExitUsage;
    }
  }
  if (i >= argc) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  opt.firstFile = i;
  return 0;
}

std::string Caption(std::string_view name, int page, bool last) {
  std::string c(name);
  c += ", page " + std::to_string(page);
  if (last) c += " (end)";
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  int parsed = ParseArguments(argc, argv, opt);
  if (parsed == -1) return kExitOk;
  if (parsed != 0) return parsed;

  static HostPlatform sys;  // static: its screen is too large for the stack
  const OutputChoice choice = StandardOutputChoice();
  const bool utf8 = choice.utf8;
  const bool colour = choice.color;
  // Waiting only makes sense where someone reads the screen and can answer.
  const bool interactive = opt.mode == Mode::kTerminal && colour && ViewerIsTerminal(0);

  int exitCode = kExitOk;
  std::string out;
  CheckedOutput screenOut;
  bool firstScreen = true;
  static AvtScreen screen;  // static: too large for the stack

  // The page goes to its file screen by screen, so that memory stays small.
  FileHandle html = kNoFile;
  int htmlErr = 0;
  auto flushHtml = [&] {
    if (htmlErr == 0) htmlErr = sys.Write(html, out.data(), out.size());
    out.clear();
  };
  if (opt.mode == Mode::kHtml) {
    htmlErr = sys.Create(opt.htmlPath, &html);
    AvtAppendHtmlHead("avtview", out);
  }
  // Any file the viewer accepts may hold a pause every two bytes: what is
  // written without a caller paging through it stops after so many screens.
  int screens = 0;
  bool leftOut = false;

  for (int f = opt.firstFile; f < argc && !leftOut && htmlErr == 0; ++f) {
    const char* name = argv[f];
    std::string data;
    int err = ReadWholeFile(sys, name, data);
    if (err != 0) {
      ComplainAboutReading(name, err);
      exitCode = kExitFile;
      continue;
    }
    AvtReset(screen, AvtIsAnsiFile(name, data));
    std::size_t pos = 0;
    for (;;) {
      AvtStop stop = AvtRenderUntilPause(screen, data, &pos);
      bool atEnd = stop == AvtStop::kEnd;
      if (atEnd && !AvtShowFinalPage(screen)) break;
      int page = atEnd ? screen.pages + 1 : screen.pages;
      if (!interactive && screens == kMaxScreens) {
        const std::string note = "avtview: " + std::to_string(kMaxScreens) +
                                 " screens shown; the rest (from " + name + ", page " +
                                 std::to_string(page) + ") is left out";
        if (opt.mode == Mode::kHtml) {
          AvtAppendHtmlNote(note, out);
        } else {
          out += kAvtPageSeparator;
          out += note;
          out += '\n';
          screenOut.Emit(out);
        }
        leftOut = true;
        break;
      }
      ++screens;
      switch (opt.mode) {
        case Mode::kHtml:
          AvtAppendHtmlScreen(screen, Caption(name, page, atEnd && screen.pages > 0), out);
          flushHtml();
          break;
        case Mode::kText:
          if (!firstScreen) out += kAvtPageSeparator;
          AvtAppendText(screen, utf8, out);
          screenOut.Emit(out);
          break;
        case Mode::kTerminal:
          if (interactive) {
            out += "\x1b[0m\x1b[H\x1b[2J";
          } else if (!firstScreen) {
            out += kAvtPageSeparator;
          }
          // Waiting at a pause, the prompt follows the last row in use, so
          // that a page fits on a terminal of 24 rows.
          AvtAppendAnsi(screen, utf8, colour, out,
                        interactive && !atEnd ? AvtLastUsedRow(screen) : kAvtRows);
          if (interactive && !atEnd) {
            out += "\x1b[0m-- ";
            out += name;
            out += ", page " + std::to_string(page) + ": press Enter --";
            screenOut.Emit(out);
            WaitForEnter();
          }
          screenOut.Emit(out);
          break;
      }
      firstScreen = false;
      if (atEnd || screenOut.failed || htmlErr != 0) break;
    }
    if (screenOut.failed) break;
  }

  if (opt.mode == Mode::kHtml) {
    AvtAppendHtmlTail(out);
    flushHtml();
    if (html != kNoFile) {
      const int closeErr = sys.Close(html);
      if (htmlErr == 0) htmlErr = closeErr;
    }
    if (htmlErr != 0) {
      Complain("cannot write", opt.htmlPath, htmlErr);
      return kExitFile;
    }
  }
  if (screenOut.failed) {
    Complain("cannot write", "the output", 0);
    return kExitFile;
  }
  return exitCode;
}
