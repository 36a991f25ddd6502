// Reading back the display codes of one AVATAR bulletin line, step by step,
// for the forms that show the same page with other means.
//
// Only what the bulletin writer puts into its lines is understood: clear
// screen, colour (with or without the 0x10 escape before the attribute), go
// to, repeat and the pause.  Any other byte is a character; a code cut off by
// the end of the line is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mivok {

struct AvatarStep {
  enum Kind { kChar, kColour, kGoTo, kClear, kPause } kind = kChar;
  unsigned char ch = 0;   // kChar: the character
  int count = 1;          // kChar: how many times (a repeat), 0 or more
  std::uint8_t attr = 0;  // kColour
  int row = 0, col = 0;   // kGoTo, 1-based
};

// The step at *pos; advances *pos past it.  False at the end of the line.
bool NextAvatarStep(std::string_view line, std::size_t* pos, AvatarStep* step);

}  // namespace mivok
