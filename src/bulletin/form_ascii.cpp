// The plain-text form of a bulletin: each AVATAR line without any code, the
// frame in ASCII, for callers without a terminal emulation.
#include "bulletin/avatar_line.h"
#include "bulletin/forms.h"

namespace mivok {

namespace {

// The colour the bulletin draws its frame in (light blue), without the
// blink bit that every bulletin attribute carries.
constexpr std::uint8_t kFrameColour = 0x09;

// Code page 437 box characters to their ASCII stand-ins.
char FrameChar(unsigned char ch) {
  switch (ch) {
    case 0xB3:  // vertical lines
    case 0xBA:
      return '|';
    case 0xC4:  // horizontal lines
    case 0xCD:
      return '-';
    default:
      // Corners and junctions; anything else of the frame stays as it is.
      return ch >= 0xB4 && ch <= 0xDA ? '+' : static_cast<char>(ch);
  }
}

char PlainChar(unsigned char ch, const AsciiState& state) {
  if (ch < 0x20 || ch == 0x7F) return '?';
  return state.frameColour ? FrameChar(ch) : static_cast<char>(ch);
}

}  // namespace

void WriteAsciiLine(std::string_view avatarLine, AsciiState& state, FormOutput& out) {
  FormLine line;
  std::size_t pos = 0;
  bool afterPause = false;
  AvatarStep step;
  while (NextAvatarStep(avatarLine, &pos, &step)) {
    switch (step.kind) {
      case AvatarStep::kChar:
        line.Append(PlainChar(step.ch, state), step.count);
        break;
      case AvatarStep::kColour:
        state.frameColour = (step.attr & 0x7F) == kFrameColour;
        break;
      case AvatarStep::kGoTo:
        break;
      case AvatarStep::kClear:
        if (!afterPause) line.Append('\x0C');
        break;
      case AvatarStep::kPause:
        line.Append('\x01');
        break;
    }
    afterPause = step.kind == AvatarStep::kPause;
  }
  while (line.len > 0 && line.data[line.len - 1] == ' ') --line.len;
  line.Append("\r\n");
  out.Write(line.view());
}

}  // namespace mivok
