// The text screen every line of the program goes through.
//
// The model is the one of a PC text screen: a 1-based cursor, a one-byte text
// attribute (foreground in bits 0-3, background in bits 4-6, blink in bit 7),
// a line feed that moves straight down, a line end that also returns to column
// 1, cursor moves outside the screen ignored and scrolling at the bottom row.
// The model keeps the cells itself, so with no output attached it is the
// in-memory screen the tests read; a ConsoleOutput mirrors every change to a
// real terminal or keeps it for a plain-text report at the end of the run.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/language.h"

namespace mivok {

class Platform;
struct Console;

struct Cell {
  char ch = ' ';
  std::uint8_t attr = 0x07;
};

constexpr int kMaxScreenRows = 128;
constexpr int kMaxScreenCols = 256;

// Receives the model's changes.  Terminal and plain-output back ends live in
// the platform sources; tests attach none.
class ConsoleOutput {
 public:
  virtual ~ConsoleOutput() = default;
  // A character was written into the cell at (row, col).
  virtual void Put(const Console& con, int row, int col) = 0;
  // The whole screen is about to move up by one row.
  virtual void Scroll(const Console& con) = 0;
  // Hand over what is buffered (called at least before the run ends).
  virtual void Flush(const Console& con) = 0;
  // The run ends, whichever way: leave the terminal in order / print the screen.
  virtual void Finish(const Console& con) = 0;
};

// The output of a run that draws no screen (no terminal, or a quiet run):
// the screen stays in the model, and its written rows are printed as plain
// lines when the run ends; a row about to scroll away is printed at once.
// How a row is written is the system's.
class PlainReport : public ConsoleOutput {
 public:
  void Put(const Console&, int, int) override {}
  void Scroll(const Console& con) override;
  void Flush(const Console&) override {}
  void Finish(const Console& con) override;

 protected:
  // One row (1-based): its first `length` cells, the trailing blanks left
  // off, then the end of the line.
  virtual void EmitRow(const Console& con, int row, int length) = 0;
  // After the last row.
  virtual void Done() {}

 private:
  void Emit(const Console& con, int row);
};

// What a pending break stands for: the break key (Ctrl-C), or a request to
// end the run from outside, with the number of the signal that brought it.
constexpr int kBreakKey = 1;
constexpr int kEndRequest = 0x100;

struct Console {
  int width = 80;
  int height = 25;
  int col = 1;  // 1-based
  int row = 1;  // 1-based
  std::uint8_t attr = 0x07;
  // Rows touched by writes, kept for the plain-text report (0: none yet).
  int firstRowWritten = 0;
  int lastRowWritten = 0;
  Cell cells[kMaxScreenRows][kMaxScreenCols];

  ConsoleOutput* out = nullptr;
  // Set asynchronously by the signal handlers (kBreakKey, or kEndRequest
  // plus the signal's number); acted on at the next output or where a
  // blocked call was interrupted.
  volatile std::sig_atomic_t* breakFlag = nullptr;
  // Ends the run (exit code 255 on a break).
  Platform* sys = nullptr;
  // The language of every text written here (chosen at start; ConReset
  // keeps it).
  Language language = Language::kGerman;
};

// Empties the screen, puts the cursor at (row, col) and takes the attribute of
// the cell under it, blink off, as the current attribute.
void ConReset(Console& con, int width, int height, int row, int col, std::uint8_t cellAttr);

void ConSetForeground(Console& con, int color);
void ConSetBackground(Console& con, int color);
// Puts the cursor at (row, col); moves outside the screen are ignored.
void ConGoTo(Console& con, int row, int col);
int ConWhereX(const Console& con);
int ConWhereY(const Console& con);
// Writes bytes at the cursor: CR returns to column 1, LF moves one row down
// (scrolling at the bottom), anything else is a character in the current
// attribute; writing past the last column continues on the next row.
void ConWrite(Console& con, std::string_view text);
void ConWriteChar(Console& con, char c);
void ConLineEnd(Console& con);   // CR LF
void ConLineFeed(Console& con);  // LF alone
void ConFlush(Console& con);
// A pending break ends the run now ("^C", a line end, exit code 255).  Every
// output checks; a file call that a signal interrupted checks too, so a break
// also ends a run blocked on a stalled file.
void ConCheckBreak(Console& con);

// How standard output is to be written: a terminal driven with ANSI codes or
// a plain report, with colour or without, in UTF-8 or not.  The one rule for
// the console, the error output and the viewer.
struct OutputChoice {
  bool terminal = false;  // ANSI terminal (else the plain report)
  bool color = false;     // colour codes wanted
  // The screen speaks UTF-8; else the console writes plain ASCII (Windows:
  // code page 437, which its console shows as it is).
  bool utf8 = false;
};
// isTty: standard output is a terminal; the rest are the environment's
// TERM, NO_COLOR, LC_ALL, LC_CTYPE and LANG (nullptr when unset).
OutputChoice ChooseOutput(bool isTty, const char* term, const char* noColor, const char* lcAll,
                          const char* lcCtype, const char* lang);

// The text of one screen row (1-based), trailing blanks removed.
std::string ConRowText(const Console& con, int row);

}  // namespace mivok
