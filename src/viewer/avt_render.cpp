// Rendering AVATAR display files onto an 80x25 PC text screen.
#include "viewer/avt_render.h"

#include <algorithm>
#include <cstring>

#include "platform/display_codes.h"

namespace mivok {

namespace {

constexpr unsigned char kPause = avatar::kPause;
constexpr unsigned char kBell = 0x07;
constexpr unsigned char kBackspace = 0x08;
constexpr unsigned char kTab = 0x09;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kClearScreen = avatar::kClearScreen;
constexpr unsigned char kReturn = 0x0D;
constexpr unsigned char kDle = avatar::kDle;
constexpr unsigned char kAvatar = avatar::kCommand;
constexpr unsigned char kWaitSecond = 0x17;
constexpr unsigned char kRepeat = avatar::kRepeat;
constexpr unsigned char kEndOfFile = 0x1A;
constexpr unsigned char kEscape = 0x1B;

// ANSI colour number to PC colour number: the swap of red and blue undone
// (the order is its own inverse).
constexpr const int* kPcOrder = kPcToAnsi;

unsigned char At(std::string_view d, std::size_t i) {
  return static_cast<unsigned char>(d[i]);
}

// Attributes given with a code carry colours only; blink comes from 0x16 0x02.
std::uint8_t Colours(unsigned char a) {
  return static_cast<std::uint8_t>(a & 0x7F);
}

void BlankCells(AvtScreen& s, int row, int fromCol, int toCol, std::uint8_t attr) {
  for (int c = fromCol; c <= toCol; ++c) s.cells[row - 1][c - 1] = AvtCell{' ', attr};
}

// One step up, down, left or right (0..3), never off the screen.
void StepCursor(AvtScreen& s, int direction) {
  static constexpr int kRowStep[4] = {-1, 1, 0, 0};
  static constexpr int kColStep[4] = {0, 0, -1, 1};
  s.row = std::clamp(s.row + kRowStep[direction], 1, kAvtRows);
  s.col = std::clamp(s.col + kColStep[direction], 1, kAvtCols);
}

void ClearScreen(AvtScreen& s) {
  s.attr = Colours(s.attr);
  for (int r = 1; r <= kAvtRows; ++r) BlankCells(s, r, 1, kAvtCols, s.attr);
  s.row = 1;
  s.col = 1;
}

// Moves the rows top..bottom of columns left..right up (n > 0) or down
// (n < 0) by |n| rows; rows that come free are blank in attr.
void ScrollArea(AvtScreen& s, int n, int top, int left, int bottom, int right, std::uint8_t attr) {
  if (top < 1) top = 1;
  if (left < 1) left = 1;
  if (bottom > kAvtRows) bottom = kAvtRows;
  if (right > kAvtCols) right = kAvtCols;
  if (top > bottom || left > right || n == 0) return;
  int height = bottom - top + 1;
  if (left == 1 && right == kAvtCols && n > -height && n < height) {
    // Whole rows: moved as one block, as a file of line feeds scrolls at
    // every line.
    const int m = n > 0 ? n : -n;
    const std::size_t bytes = sizeof(AvtCell) * kAvtCols * static_cast<std::size_t>(height - m);
    if (n > 0) {
      std::memmove(s.cells[top - 1], s.cells[top - 1 + m], bytes);
      for (int r = bottom - m + 1; r <= bottom; ++r) BlankCells(s, r, 1, kAvtCols, attr);
    } else {
      std::memmove(s.cells[top - 1 + m], s.cells[top - 1], bytes);
      for (int r = top; r < top + m; ++r) BlankCells(s, r, 1, kAvtCols, attr);
    }
    return;
  }
  if (n > 0) {
    for (int r = top; r <= bottom; ++r) {
      int from = r + n;
      for (int c = left; c <= right; ++c) {
        s.cells[r - 1][c - 1] =
            n < height && from <= bottom ? s.cells[from - 1][c - 1] : AvtCell{' ', attr};
      }
    }
  } else {
    int m = -n;
    for (int r = bottom; r >= top; --r) {
      int from = r - m;
      for (int c = left; c <= right; ++c) {
        s.cells[r - 1][c - 1] =
            m < height && from >= top ? s.cells[from - 1][c - 1] : AvtCell{' ', attr};
      }
    }
  }
}

void LineFeed(AvtScreen& s) {
  if (s.row < kAvtRows) {
    ++s.row;
  } else {
    ScrollArea(s, 1, 1, 1, kAvtRows, kAvtCols, Colours(s.attr));
  }
}

void PutChar(AvtScreen& s, unsigned char ch) {
  AvtCell* line = s.cells[s.row - 1];
  if (s.insert) {
    for (int c = kAvtCols - 1; c >= s.col; --c) line[c] = line[c - 1];
  }
  line[s.col - 1] = AvtCell{ch, s.attr};
  s.drawnSincePause = true;
  if (++s.col > kAvtCols) {
    s.col = 1;
    LineFeed(s);
  }
}

// Fills h rows and w columns from the cursor with ch in attr, clipped to the
// screen; the cursor stays.
void FillArea(AvtScreen& s, unsigned char ch, std::uint8_t attr, int h, int w) {
  int bottom = s.row + h - 1 < kAvtRows ? s.row + h - 1 : kAvtRows;
  int right = s.col + w - 1 < kAvtCols ? s.col + w - 1 : kAvtCols;
  for (int r = s.row; r <= bottom; ++r) {
    for (int c = s.col; c <= right; ++c) s.cells[r - 1][c - 1] = AvtCell{ch, attr};
  }
  if (h > 0 && w > 0 && ch != ' ') s.drawnSincePause = true;
}

void DeleteChar(AvtScreen& s) {
  AvtCell* line = s.cells[s.row - 1];
  for (int c = s.col; c < kAvtCols; ++c) line[c - 1] = line[c];
  line[kAvtCols - 1] = AvtCell{' ', s.attr};
}

bool Step(AvtScreen& s, std::string_view d, std::size_t* pos, bool inPattern);

void SetGraphicRendition(AvtScreen& s, const int* p, int n) {
  if (n == 0) p = nullptr;  // ESC [ m: a reset
  for (int k = 0; k < (n == 0 ? 1 : n); ++k) {
    const int v = p ? p[k] : 0;
    const int bright = s.ansiBold ? 8 : 0;
    int fg = s.attr & 0x0F;
    int bg = (s.attr >> 4) & 0x07;
    int blink = s.attr & kAvtBlink;
    if (v == 0) {
      s.ansiBold = false;
      fg = kAvtDefaultAttr;
      bg = 0;
      blink = 0;
    } else if (v == 1 || v == 22) {
      // Bold is the bright half of the PC colours.
      s.ansiBold = v == 1;
      fg = v == 1 ? fg | 8 : fg & 7;
    } else if (v == 5 || v == 25) {
      blink = v == 5 ? kAvtBlink : 0;
    } else if (v >= 30 && v <= 37) {
      fg = kPcOrder[v - 30] | bright;
    } else if (v == 39) {
      fg = 7 | bright;
    } else if (v >= 90 && v <= 97) {
      fg = kPcOrder[v - 90] | 8;
    } else if (v >= 40 && v <= 47) {
      bg = kPcOrder[v - 40];
    } else if (v >= 100 && v <= 107) {
      bg = kPcOrder[v - 100];  // a PC screen has no bright backgrounds
    } else if (v == 49) {
      bg = 0;
    }
    s.attr = static_cast<std::uint8_t>(blink | (bg << 4) | fg);
  }
}

// An ANSI control sequence ESC [ params final at d[*pos], as an ANSI-BBS
// terminal takes it; one cut off by the end of the input is dropped.
void AnsiCode(AvtScreen& s, std::string_view d, std::size_t* pos) {
  std::size_t i = *pos + 1;
  if (i >= d.size() || d[i] != '[') {
    *pos = i;  // a lone ESC does nothing
    return;
  }
  ++i;
  int p[16] = {};
  int n = 0;
  bool digits = false;
  while (i < d.size()) {
    const unsigned char c = At(d, i);
    if (c >= '0' && c <= '9') {
      if (n < 16 && p[n] < 10000) p[n] = p[n] * 10 + (c - '0');
      digits = true;
    } else if (c == ';') {
      if (n < 16) ++n;
      digits = true;  // an empty parameter counts as 0
    } else if (c < 0x40 || c > 0x7E) {
      // private markers and intermediates: taken, not used
    } else {
      break;
    }
    ++i;
  }
  if (i >= d.size()) {
    *pos = d.size();
    return;
  }
  if (digits && n < 16) ++n;
  const unsigned char final = At(d, i);
  *pos = i + 1;
  auto arg = [&](int k, int dflt) { return k < n && p[k] > 0 ? p[k] : dflt; };
  auto clampRow = [](int r) { return r < 1 ? 1 : r > kAvtRows ? kAvtRows : r; };
  auto clampCol = [](int c) { return c < 1 ? 1 : c > kAvtCols ? kAvtCols : c; };
  switch (final) {
    case 'm':
      SetGraphicRendition(s, p, n);
      break;
    case 'H':
    case 'f':
      s.row = clampRow(arg(0, 1));
      s.col = clampCol(arg(1, 1));
      break;
    case 'A':
      s.row = clampRow(s.row - arg(0, 1));
      break;
    case 'B':
      s.row = clampRow(s.row + arg(0, 1));
      break;
    case 'C':
      s.col = clampCol(s.col + arg(0, 1));
      break;
    case 'D':
      s.col = clampCol(s.col - arg(0, 1));
      break;
    case 'J':
      if (arg(0, 0) == 2) {
        // Clears in the colours in force; the cursor goes home, as on
        // ANSI-BBS terminals.
        for (int r = 1; r <= kAvtRows; ++r) BlankCells(s, r, 1, kAvtCols, s.attr);
        s.row = 1;
        s.col = 1;
      } else if (arg(0, 0) == 0) {
        BlankCells(s, s.row, s.col, kAvtCols, s.attr);
        for (int r = s.row + 1; r <= kAvtRows; ++r) BlankCells(s, r, 1, kAvtCols, s.attr);
      }
      break;
    case 'K':
      BlankCells(s, s.row, s.col, kAvtCols, s.attr);
      break;
    case 's':
      s.savedRow = s.row;
      s.savedCol = s.col;
      break;
    case 'u':
      s.row = s.savedRow;
      s.col = s.savedCol;
      break;
    default:
      break;
  }
}

constexpr long kScreenCells = long{kAvtRows} * kAvtCols;
// The work one pattern code may cost, in cells written.
constexpr long kPatternWork = 2 * kScreenCells;

// About how many cells the step at d[p] touches: a character one (a whole
// row in insert mode, which shifts it), a repeat its count of them, a code
// that fills or scrolls an area the whole screen.
long StepWork(const AvtScreen& s, std::string_view d, std::size_t p) {
  const long perChar = s.insert ? kAvtCols : 1;
  const unsigned char b = At(d, p);
  if (b == kRepeat && d.size() - p >= 3) return 1 + perChar * At(d, p + 2);
  if (b == kAvatar && d.size() - p >= 2) {
    const unsigned char code = At(d, p + 1);
    if (code >= 0x0A && code <= 0x0D) return kScreenCells;
    return 1;
  }
  if (b == kLineFeed || b == kClearScreen) return kAvtCols;
  return perChar;
}

// A 0x16 code at d[*pos]; the bytes it needs must all be there, or the code
// is dropped with the rest of the input.
void AvatarCode(AvtScreen& s, std::string_view d, std::size_t* pos, bool inPattern) {
  std::size_t i = *pos;
  std::size_t left = d.size() - i;  // bytes from the 0x16 on
  auto dropRest = [&] { *pos = d.size(); };
  if (left < 2) return dropRest();
  unsigned char code = At(d, i + 1);
  // Each known code: how many operand bytes follow the code byte.
  std::size_t operands = 0;
  switch (code) {
    case avatar::kSetAttribute:
      // A DLE before the attribute byte escapes it (the attribute may be any
      // byte); mivok's bulletins always send it.
      operands = left >= 3 && At(d, i + 2) == kDle ? 2 : 1;
      break;
    case avatar::kGoTo:
      operands = 2;
      break;
    case 0x0A:
    case 0x0B:
      operands = 5;
      break;
    case 0x0C:
      operands = 3;
      break;
    case 0x0D:
      operands = 4;
      break;
    case 0x19:
      operands = left >= 3 ? 2u + At(d, i + 2) : 2;
      break;
    case avatar::kBlinkOn:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x09:
    case 0x0E:
      break;
    default:
      // Unknown: the lead byte shows as its glyph, the next byte is taken as
      // it comes.
      PutChar(s, kAvatar);
      *pos = i + 1;
      return;
  }
  if (left < 2 + operands) return dropRest();
  *pos = i + 2 + operands;
  const std::size_t o = i + 2;  // first operand
  if (code != 0x09) s.insert = false;
  switch (code) {
    case avatar::kSetAttribute:
      s.attr = Colours(At(d, o + operands - 1));
      break;
    case avatar::kBlinkOn:
      s.attr = static_cast<std::uint8_t>(s.attr | kAvtBlink);
      break;
    case 0x03:  // up, down, left, right
    case 0x04:
    case 0x05:
    case 0x06:
      StepCursor(s, code - 0x03);
      break;
    case 0x07:
      BlankCells(s, s.row, s.col, kAvtCols, s.attr);
      break;
    case avatar::kGoTo: {
      int r = At(d, o), c = At(d, o + 1);
      if (r >= 1 && r <= kAvtRows && c >= 1 && c <= kAvtCols) {
        s.row = r;
        s.col = c;
      }
      break;
    }
    case 0x09:
      s.insert = true;
      break;
    case 0x0A:
    case 0x0B: {
      int n = At(d, o);
      if (code == 0x0B) n = -n;
      ScrollArea(s, n, At(d, o + 1), At(d, o + 2), At(d, o + 3), At(d, o + 4), Colours(s.attr));
      break;
    }
    case 0x0C:
      s.attr = Colours(At(d, o));
      FillArea(s, ' ', s.attr, At(d, o + 1), At(d, o + 2));
      break;
    case 0x0D:
      s.attr = Colours(At(d, o));
      FillArea(s, At(d, o + 1), s.attr, At(d, o + 2), At(d, o + 3));
      break;
    case 0x0E:
      DeleteChar(s);
      break;
    case 0x19: {
      // A pattern of codes and characters, shown n times; patterns inside
      // patterns and pauses inside them are not followed.  Repeats inside it
      // multiply: a pattern of repeats, shown 255 times, would put millions
      // of characters on a screen of 2,000 cells.  So one pattern gets the
      // work of two screens; what it would do beyond that is dropped.
      if (inPattern) break;
      std::size_t len = At(d, o);
      std::string_view pattern = d.substr(o + 1, len);
      int times = At(d, o + 1 + len);
      long budget = kPatternWork;
      for (int t = 0; t < times && budget > 0; ++t) {
        std::size_t p = 0;
        while (p < pattern.size() && budget > 0) {
          budget -= StepWork(s, pattern, p);
          Step(s, pattern, &p, true);
        }
      }
      break;
    }
  }
}

// Handles the character or code at d[*pos]; true when it was a pause.
bool Step(AvtScreen& s, std::string_view d, std::size_t* pos, bool inPattern) {
  unsigned char b = At(d, *pos);
  if (s.ansi) {
    // An ANSI file: escape sequences act, AVATAR's lead bytes are glyphs.
    if (b == kEscape) {
      AnsiCode(s, d, pos);
      return false;
    }
    if (b == kAvatar || b == kRepeat) {
      PutChar(s, b);
      ++*pos;
      return false;
    }
  }
  switch (b) {
    case kPause:
      ++*pos;
      return !inPattern;
    case kAvatar:
      AvatarCode(s, d, pos, inPattern);
      return false;
    case kRepeat: {
      if (d.size() - *pos < 3) {
        *pos = d.size();
        return false;
      }
      unsigned char ch = At(d, *pos + 1);
      int n = At(d, *pos + 2);
      *pos += 3;
      for (int k = 0; k < n; ++k) PutChar(s, ch);
      return false;
    }
    case kClearScreen:
      ClearScreen(s);
      break;
    case kReturn:
      s.col = 1;
      break;
    case kLineFeed:
      LineFeed(s);
      break;
    case kBackspace:
      if (s.col > 1) --s.col;
      break;
    case kTab: {
      int next = ((s.col - 1) / 8 + 1) * 8 + 1;
      s.col = next <= kAvtCols ? next : kAvtCols;
      break;
    }
    case kBell:
    case kWaitSecond:
    case kEndOfFile:
      break;
    default:
      PutChar(s, b);
      break;
  }
  ++*pos;
  return false;
}

}  // namespace

void AvtReset(AvtScreen& screen, bool ansi) {
  screen = AvtScreen{};
  screen.ansi = ansi;
}

bool AvtIsAnsiFile(std::string_view name, std::string_view data) {
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && name.size() - dot == 4) {
    std::string_view ext = name.substr(dot + 1);
    bool ans = true;
    for (std::size_t k = 0; k < 3; ++k) ans = ans && (ext[k] | 0x20) == "ans"[k];
    if (ans) return true;
  }
  // By content: escape sequences and no AVATAR code at all.
  return data.find("\x1b[") != std::string_view::npos &&
         data.find_first_of("\x16\x19") == std::string_view::npos;
}

AvtStop AvtRenderUntilPause(AvtScreen& screen, std::string_view data, std::size_t* pos) {
  while (*pos < data.size()) {
    if (Step(screen, data, pos, false)) {
      ++screen.pages;
      screen.drawnSincePause = false;
      return AvtStop::kPause;
    }
  }
  return AvtStop::kEnd;
}

void AvtRender(AvtScreen& screen, std::string_view data) {
  std::size_t pos = 0;
  while (AvtRenderUntilPause(screen, data, &pos) == AvtStop::kPause) {
  }
}

std::vector<AvtScreen> AvtRenderPages(std::string_view data, bool ansi) {
  std::vector<AvtScreen> pages;
  AvtScreen screen;
  screen.ansi = ansi;
  std::size_t pos = 0;
  while (AvtRenderUntilPause(screen, data, &pos) == AvtStop::kPause) pages.push_back(screen);
  if (AvtShowFinalPage(screen)) pages.push_back(screen);
  return pages;
}

}  // namespace mivok
