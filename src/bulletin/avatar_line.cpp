// Reading back the display codes of one AVATAR bulletin line.
#include "bulletin/avatar_line.h"

namespace mivok {

namespace {

constexpr unsigned char kPauseCode = 0x01;
constexpr unsigned char kClearCode = 0x0C;
constexpr unsigned char kDle = 0x10;
constexpr unsigned char kAvatarCode = 0x16;
constexpr unsigned char kRepeatCode = 0x19;
constexpr unsigned char kSetColour = 0x01;
constexpr unsigned char kGoToCode = 0x08;

// The cast keeps bytes from 0x80 up positive where char is signed, so a repeat count of 0xC8 reads
// as 200.
unsigned char At(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

}  // namespace

// Each branch sets how many bytes its code takes, and *pos moves only at the end, so callers start
// at 0 and loop until false.
bool NextAvatarStep(std::string_view line, std::size_t* pos, AvatarStep* step) {
  const std::size_t i = *pos;
  if (i >= line.size()) return false;
  const std::size_t left = line.size() - i;
  const unsigned char b = At(line, i);
  // Bytes a code takes, 0 when it is cut off by the end of the line.
  std::size_t used = 1;
  *step = AvatarStep{};
  if (b == kPauseCode) {
    step->kind = AvatarStep::kPause;
  } else if (b == kClearCode) {
    step->kind = AvatarStep::kClear;
  } else if (b == kRepeatCode) {
    // The kind stays kChar from the reset above: 0x19 0xC4 0x05 gives character 0xC4 with count 5.
    used = left >= 3 ? 3 : 0;
    if (used) {
      step->ch = At(line, i + 1);
      step->count = At(line, i + 2);
    }
  } else if (b == kAvatarCode && left >= 2 && At(line, i + 1) == kSetColour) {
    // The escape pushes the attribute one byte on: 0x16 0x01 0x10 0x89 takes four bytes, 0x16 0x01
    // 0x09 three.
    const std::size_t need = left >= 3 && At(line, i + 2) == kDle ? 4 : 3;
    used = left >= need ? need : 0;
    step->kind = AvatarStep::kColour;
    if (used) step->attr = At(line, i + need - 1);
  } else if (b == kAvatarCode && left >= 2 && At(line, i + 1) == kGoToCode) {
    used = left >= 4 ? 4 : 0;
    step->kind = AvatarStep::kGoTo;
    if (used) {
      step->row = At(line, i + 2);
      step->col = At(line, i + 3);
    }
  } else {
    step->ch = b;
  }
  // The step may be half filled here, so its contents mean nothing after false.
  if (used == 0) {
    *pos = line.size();
    return false;
  }
  *pos = i + used;
  return true;
}

}  // namespace mivok
