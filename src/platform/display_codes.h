// The AVATAR/0 display codes and the PC text screen's colours.
//
// The bulletin writer writes these codes, the viewer reads them, and the
// console and the viewer turn PC colour numbers into ANSI and HTML colours:
// all of them take the numbers from here.
#pragma once

namespace mivok {

// Display codes of an AVATAR/0 file.
namespace avatar {
constexpr unsigned char kPause = 0x01;        // wait for a key
constexpr unsigned char kClearScreen = 0x0C;  // form feed: clear, cursor home
constexpr unsigned char kDle = 0x10;          // after kSetAttribute: take the next byte whole
constexpr unsigned char kCommand = 0x16;      // leads every AVATAR command below
constexpr unsigned char kRepeat = 0x19;       // character, count
// Second bytes after kCommand.
constexpr unsigned char kSetAttribute = 0x01;  // attribute byte follows
constexpr unsigned char kBlinkOn = 0x02;
constexpr unsigned char kGoTo = 0x08;  // row, column follow (1-based)
}  // namespace avatar

// PC colour number (0..7) to the ANSI one: blue and red swap places.
inline constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// SGR parameters for a PC foreground (0..15, bright from 8) and background.
constexpr int AnsiForeground(int pc) {
  return (pc & 8 ? 90 : 30) + kPcToAnsi[pc & 7];
}
constexpr int AnsiBackground(int pc) {
  return 40 + kPcToAnsi[pc & 7];
}

// The 16 PC colours as HTML colours.
inline constexpr const char* kPcPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

}  // namespace mivok
