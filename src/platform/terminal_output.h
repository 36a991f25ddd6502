// The real screen on POSIX: where the console model's changes go.
//
// A TerminalOutput drives a terminal with ANSI colour codes and relative
// cursor moves only (the program never knows the terminal's absolute rows);
// a PlainOutput, for output that is no terminal (cron, a pipe, a file),
// prints the final screen as plain lines when the run ends.  Both write into
// an OutputSink, one fixed buffer handed to the system in large writes; the
// sink's write and clock can be replaced, so tests see the exact bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/console.h"

namespace mivok {

class OutputSink {
 public:
  virtual ~OutputSink() = default;

  void Add(const char* s, std::size_t n);
  void Add(const char* s);
  void AddNumber(int v);
  // Hands everything buffered to WriteSome; a failure is reported once, with
  // its DOS error number, to onFailure, and all later output is dropped.
  void Flush();
  bool failed() const { return failed_; }
  std::size_t buffered() const { return len_; }

  // Milliseconds of a steady clock, for handing output over now and then.
  virtual long long NowMs();

  void (*onFailure)(void* context, int dosError) = nullptr;
  void* failureContext = nullptr;

 protected:
  // Writes some of the bytes: the count written, or -1 with the system error
  // number in *err.  The default writes to file descriptor fd.
  virtual long WriteSome(const char* data, std::size_t n, int* err);

 public:
  int fd = 1;

 private:
  bool failed_ = false;
  std::size_t len_ = 0;
  char data_[64 * 1024];
};

// Writes one code page 437 character as the screen wants it: its UTF-8 form,
// or else its ASCII stand-in (cp437.h), cut to its first letter where the
// character must keep to one column (a terminal's cell).
void AddGlyph(OutputSink& o, unsigned char c, bool utf8, bool oneColumn);

class TerminalOutput : public ConsoleOutput {
 public:
  // startAttr is the attribute the model starts with: it stands for the
  // terminal's own colours (SGR 39/49), whatever they are.
  TerminalOutput(OutputSink& sink, bool utf8, bool color, std::uint8_t startAttr);

  void Put(const Console& con, int row, int col) override;
  void Scroll(const Console& con) override;
  void Flush(const Console& con) override;
  void Finish(const Console& con) override;

  // The model's row of the terminal's cursor at start; its column is unknown
  // until the first carriage return.
  void SetStartRow(int row);

 private:
  void MoveRow(int row);
  void MoveTo(int row, int col);
  void SetAttr(std::uint8_t attr);
  void MaybeFlush();
  void Render();

  OutputSink& out_;
  bool utf8_;
  bool color_;
  std::uint8_t startAttr_;
  std::uint8_t termAttr_;
  int termRow_ = 1;
  int termCol_ = 0;  // 0: unknown (after a wrap or a line feed)
  long long lastFlushMs_ = -1;
  // Cells written since the last hand-over, with each row's leftmost and
  // rightmost pending column and the rows holding any (0: none).
  const Console* model_ = nullptr;
  bool pending_[kMaxScreenRows][kMaxScreenCols] = {};
  int pendingFirst_[kMaxScreenRows] = {};
  int pendingLast_[kMaxScreenRows] = {};
  int pendingTop_ = 0;
  int pendingBottom_ = 0;
};

// The plain report written into a sink, in UTF-8 or plain ASCII.
class PlainOutput : public PlainReport {
 public:
  PlainOutput(OutputSink& sink, bool utf8) : out_(sink), utf8_(utf8) {}

 private:
  void EmitRow(const Console& con, int row, int length) override;
  void Done() override;

  OutputSink& out_;
  bool utf8_;
};

}  // namespace mivok
