// The console model: cursor, attribute, cells, line feeds and scrolling.
#include "platform/console.h"

#include <cstring>

#include "platform/platform.h"

namespace mivok {

void ConReset(Console& con, int width, int height, int row, int col, std::uint8_t cellAttr) {
  con.width = width < 1 ? 1 : (width > kMaxScreenCols ? kMaxScreenCols : width);
  con.height = height < 1 ? 1 : (height > kMaxScreenRows ? kMaxScreenRows : height);
  for (auto& r : con.cells)
    for (auto& c : r) c = Cell{};
  con.row = row < 1 ? 1 : (row > con.height ? con.height : row);
  con.col = col < 1 ? 1 : (col > con.width ? con.width : col);
  con.cells[con.row - 1][con.col - 1].attr = cellAttr;
  con.attr = cellAttr & 0x7F;
  con.firstRowWritten = con.lastRowWritten = 0;
}

// A pending break is acted on at the next screen output, or where a blocked
// call was interrupted by it.
void ConCheckBreak(Console& con) {
  if (con.breakFlag == nullptr || *con.breakFlag == 0) return;
  const int pending = *con.breakFlag;
  *con.breakFlag = 0;
  con.breakFlag = nullptr;  // the "^C" itself must not re-enter here
  if (pending >= kEndRequest) {
    if (con.sys) con.sys->ExitBySignal(pending - kEndRequest);
    return;
  }
  ConWrite(con, "^C");
  ConLineEnd(con);
  if (con.sys) EndRun(*con.sys, 255);
}

void ConSetForeground(Console& con, int color) {
  std::uint8_t fg = static_cast<std::uint8_t>(color & 0x0F);
  std::uint8_t blink = color > 15 ? 0x80 : 0x00;
  con.attr = static_cast<std::uint8_t>((con.attr & 0x70) | fg | blink);
}

void ConSetBackground(Console& con, int color) {
  con.attr = static_cast<std::uint8_t>((con.attr & 0x8F) | ((color & 0x07) << 4));
}

void ConGoTo(Console& con, int row, int col) {
  if (col < 1 || col > con.width || row < 1 || row > con.height) return;
  con.col = col;
  con.row = row;
}

int ConWhereX(const Console& con) {
  return con.col;
}
int ConWhereY(const Console& con) {
  return con.row;
}

static void ScrollUp(Console& con) {
  // The output sees the screen before it moves (a plain report prints the
  // row that is about to leave).
  if (con.out) con.out->Scroll(con);
  for (int r = 1; r < con.height; ++r)
    for (int c = 0; c < con.width; ++c) con.cells[r - 1][c] = con.cells[r][c];
  for (int c = 0; c < con.width; ++c) con.cells[con.height - 1][c] = Cell{' ', 0x07};
  // Row 1 has left (a plain report has printed it): the report goes on from
  // the new row 1, and a written row that left is no longer "last".
  if (con.firstRowWritten > 1) --con.firstRowWritten;
  if (con.lastRowWritten > 0) --con.lastRowWritten;
}

static void Down(Console& con) {
  if (con.row < con.height) {
    ++con.row;
  } else {
    ScrollUp(con);
  }
}

static void Put(Console& con, char c) {
  Cell& cell = con.cells[con.row - 1][con.col - 1];
  cell.ch = c;
  cell.attr = con.attr;
  if (con.firstRowWritten == 0 || con.row < con.firstRowWritten) con.firstRowWritten = con.row;
  if (con.row > con.lastRowWritten) con.lastRowWritten = con.row;
  if (con.out) con.out->Put(con, con.row, con.col);
  if (con.col < con.width) {
    ++con.col;
  } else {
    con.col = 1;
    Down(con);
  }
}

void ConWrite(Console& con, std::string_view text) {
  ConCheckBreak(con);
  for (char c : text) {
    if (c == '\r') {
      con.col = 1;
    } else if (c == '\n') {
      Down(con);
    } else {
      Put(con, c);
    }
  }
}

void ConWriteChar(Console& con, char c) {
  ConWrite(con, std::string_view(&c, 1));
}
void ConLineEnd(Console& con) {
  ConWrite(con, "\r\n");
}
void ConLineFeed(Console& con) {
  ConWrite(con, "\n");
}

void ConFlush(Console& con) {
  if (con.out) con.out->Flush(con);
}

// ----- The plain report -----

void PlainReport::Scroll(const Console& con) {
  // Row 1 is about to leave the screen: print it now so nothing is lost.
  if (con.firstRowWritten == 1) Emit(con, 1);
}

void PlainReport::Finish(const Console& con) {
  if (con.firstRowWritten != 0) {
    for (int r = con.firstRowWritten; r <= con.lastRowWritten; ++r) Emit(con, r);
  }
  Done();
}

void PlainReport::Emit(const Console& con, int row) {
  int n = con.width;
  while (n > 0 && con.cells[row - 1][n - 1].ch == ' ') --n;
  EmitRow(con, row, n);
}

std::string ConRowText(const Console& con, int row) {
  std::string s;
  if (row < 1 || row > con.height) return s;
  for (int c = 0; c < con.width; ++c) s += con.cells[row - 1][c].ch;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// ----- Choosing the output -----

namespace {

bool Set(const char* s) {
  return s != nullptr && *s != '\0';
}

bool NamesUtf8(const char* s) {
  return std::strstr(s, "UTF-8") || std::strstr(s, "utf-8") || std::strstr(s, "UTF8") ||
         std::strstr(s, "utf8");
}

}  // namespace

OutputChoice ChooseOutput(bool isTty, const char* term, const char* noColor, const char* lcAll,
                          const char* lcCtype, const char* lang) {
  OutputChoice c;
  // The first locale variable that is set decides, as the C library does.
  const char* locale = Set(lcAll) ? lcAll : Set(lcCtype) ? lcCtype : Set(lang) ? lang : nullptr;
  c.utf8 = locale != nullptr && NamesUtf8(locale);
  c.terminal = isTty && Set(term) && std::strcmp(term, "dumb") != 0;
  c.color = c.terminal && !Set(noColor);
  return c;
}

}  // namespace mivok
