// Rendering AVATAR (and ANSI) display files onto an 80x25 PC text screen.
//
// The renderer takes the bytes of a display file as the BBS would send them
// to a caller and draws them on a plain screen of cells (a CP437 character and
// a PC attribute each): clear screen, colour and blink, cursor moves, go to,
// clear to the end of the row, character repeat, the AVT/0+ area, insert and
// pattern codes, and the display-file pause, which ends a "page".  It never
// reads past its input and never writes outside the screen: a code cut off by
// the end of the input is dropped, an unknown 0x16 code shows its lead byte as
// a character (so faults in a display file stay visible), writing past the
// last column wraps and writing past the last row scrolls.  ANSI files (the
// .ANS form of a bulletin) are drawn the same way, their escape sequences
// taken as an ANSI-BBS terminal takes them; a plain-text file (.ASC) needs
// nothing of its own: form feed and pause mean there what they mean here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace mivok {

constexpr int kAvtRows = 25;
constexpr int kAvtCols = 80;
// The attribute of an untouched screen: light grey on black.
constexpr std::uint8_t kAvtDefaultAttr = 0x07;
constexpr std::uint8_t kAvtBlink = 0x80;

struct AvtCell {
  unsigned char ch = ' ';
  std::uint8_t attr = kAvtDefaultAttr;  // bit 7: blink
};

struct AvtScreen {
  AvtCell cells[kAvtRows][kAvtCols];
  int row = 1;  // 1-based cursor
  int col = 1;
  std::uint8_t attr = kAvtDefaultAttr;  // current attribute, bit 7 only from 0x16 0x02
  bool insert = false;                  // AVT/0+ insert mode
  int pages = 0;                        // pauses met so far (finished pages)
  bool drawnSincePause = false;         // a cell changed since the last pause
  // An ANSI file: ESC [ sequences act (colours, cursor, clearing) and the
  // AVATAR lead bytes show as characters.
  bool ansi = false;
  bool ansiBold = false;  // SGR 1 in force: the foreground is bright
  int savedRow = 1, savedCol = 1;
};

// An empty screen, cursor at the top left, light grey on black; for an ANSI
// file when ansi is set.
void AvtReset(AvtScreen& screen, bool ansi = false);

// Whether a display file is ANSI rather than AVATAR (or plain text, which
// both show alike): by its extension .ANS, or by content: escape sequences
// and no AVATAR code.
bool AvtIsAnsiFile(std::string_view name, std::string_view data);

// Why AvtRenderUntilPause stopped.
enum class AvtStop { kEnd, kPause };

// Draws data from *pos on, until a pause (0x01, consumed; screen.pages counts
// it) or the end of data.  *pos is left after the last byte used, so the
// caller can show the page and call again to go on.
AvtStop AvtRenderUntilPause(AvtScreen& screen, std::string_view data, std::size_t* pos);

// Draws all of data, pauses included (they only count pages).
void AvtRender(AvtScreen& screen, std::string_view data);

// Every page of a display file on a fresh screen: the screen at each pause,
// then the screen at the end unless nothing was drawn after the last pause
// (display files end with a pause and a clear screen).  An empty file gives
// one empty page.
std::vector<AvtScreen> AvtRenderPages(std::string_view data, bool ansi = false);

// Whether a page taken at the end of data is worth showing (see above).
inline bool AvtShowFinalPage(const AvtScreen& screen) {
  return screen.pages == 0 || screen.drawnSincePause;
}

}  // namespace mivok
