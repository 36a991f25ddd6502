// The ANSI form of a bulletin: each AVATAR line with its codes as ANSI
// escape sequences, for callers whose terminal speaks ANSI-BBS.
#include "bulletin/avatar_line.h"
#include "bulletin/forms.h"
#include "platform/display_codes.h"

namespace mivok {

void FormLine::AppendNumber(int n) {
  char digits[12];
  int k = 0;
  unsigned v = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  do {
    digits[k++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (n < 0) Append('-');
  while (k > 0) Append(digits[--k]);
}

void AppendAnsiSgr(std::uint8_t attr, FormLine& line) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  // Reset first, so that bold from a bright colour before does not linger.
  line.Append("0;");
  if (fg >= 8) line.Append("1;");
  line.AppendNumber(30 + kPcToAnsi[fg & 7]);
  line.Append(';');
  line.AppendNumber(40 + kPcToAnsi[bg]);
}

void WriteAnsiLine(std::string_view avatarLine, FormOutput& out) {
  FormLine line;
  std::size_t pos = 0;
  AvatarStep step;
  while (NextAvatarStep(avatarLine, &pos, &step)) {
    switch (step.kind) {
      case AvatarStep::kChar:
        line.Append(static_cast<char>(step.ch), step.count);
        break;
      case AvatarStep::kColour:
        line.Append("\x1b[");
        AppendAnsiSgr(step.attr, line);
        line.Append('m');
        break;
      case AvatarStep::kGoTo:
        line.Append("\x1b[");
        line.AppendNumber(step.row);
        line.Append(';');
        line.AppendNumber(step.col);
        line.Append('H');
        break;
      case AvatarStep::kClear:
        line.Append("\x1b[2J\x1b[H");
        break;
      case AvatarStep::kPause:
        line.Append('\x01');  // the BBS acts on it, not the terminal
        break;
    }
  }
  line.Append("\r\n");
  out.Write(line.view());
}

}  // namespace mivok
