// Rendering AVATAR display files onto an 80x25 PC text screen.
#include "viewer/avt_render.h"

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
    case 0x03:
      if (s.row > 1) --s.row;
      break;
    case 0x04:
      if (s.row < kAvtRows) ++s.row;
      break;
    case 0x05:
      if (s.col > 1) --s.col;
      break;
    case 0x06:
      if (s.col < kAvtCols) ++s.col;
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
      // patterns and pauses inside them are not followed.
      if (inPattern) break;
      std::size_t len = At(d, o);
      std::string_view pattern = d.substr(o + 1, len);
      int times = At(d, o + 1 + len);
      for (int t = 0; t < times; ++t) {
        std::size_t p = 0;
        while (p < pattern.size()) Step(s, pattern, &p, true);
      }
      break;
    }
  }
}

// Handles the character or code at d[*pos]; true when it was a pause.
bool Step(AvtScreen& s, std::string_view d, std::size_t* pos, bool inPattern) {
  unsigned char b = At(d, *pos);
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

void AvtReset(AvtScreen& screen) {
  screen = AvtScreen{};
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

std::vector<AvtScreen> AvtRenderPages(std::string_view data) {
  std::vector<AvtScreen> pages;
  AvtScreen screen;
  std::size_t pos = 0;
  while (AvtRenderUntilPause(screen, data, &pos) == AvtStop::kPause) pages.push_back(screen);
  if (AvtShowFinalPage(screen)) pages.push_back(screen);
  return pages;
}

}  // namespace mivok
