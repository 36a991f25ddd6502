// The AVATAR codes and the lines that open and close every bulletin page.
#include "bulletin/page_lines.h"

#include "bulletin/bulletin.h"
#include "platform/display_codes.h"
#include "text/helpers.h"

namespace mivok {

// Builds page lines in memory as text mixed with AVATAR control bytes; the caller writes them out
// and adds the CR LF. The small helpers append codes to a line, and the header and footer builders
// call them in display order.
void AddColour(PageLine& line, std::uint8_t attr) {
  line.Append(static_cast<char>(avatar::kCommand));
  line.Append(static_cast<char>(avatar::kSetAttribute));
  line.Append(static_cast<char>(avatar::kDle));
  line.Append(static_cast<char>(attr));
}

void AddRepeat(PageLine& line, char ch, int count) {
  line.Append(static_cast<char>(avatar::kRepeat));
  line.Append(ch);
  // Only the low eight bits survive, so -1 would become a run of 255; callers cut texts to width
  // first.
  line.Append(static_cast<char>(static_cast<std::uint8_t>(count)));
}

void AddGoTo(PageLine& line, int row, int col) {
  line.Append(static_cast<char>(avatar::kCommand));
  line.Append(static_cast<char>(avatar::kGoTo));
  line.Append(static_cast<char>(row));
  line.Append(static_cast<char>(col));
}

PageLine HeaderLine(std::string_view notice, std::string_view bbsName) {
  PageLine line;
  line.Append(static_cast<char>(avatar::kClearScreen));
  AddColour(line, kHeaderAttr);
  line.Append(' ');
  line.Append(kProgramTitle);
  line.Append(" BETA");
  line.Append(notice);
  // A 10-character name gets 32 blanks before it, a 42-character one a count of 0.
  AddRepeat(line, ' ', kBbsNameWidth - static_cast<int>(bbsName.size()));
  line.Append(bbsName);
  line.Append(' ');
  AddGoTo(line, 1, 3);
  AddColour(line, kTitleAttr);
  return line;
}

PageLine FooterLine(std::string_view title, int page, int pageCount) {
  Text<32> pageText("(Seite ");
  pageText.Append(DecimalText(page).view());
  pageText.Append('/');
  pageText.Append(DecimalText(pageCount).view());
  pageText.Append(')');
  PageLine line;
  AddColour(line, kTitleAttr);
  line.Append(' ');
  line.Append(title);
  AddRepeat(line, ' ', 63 - static_cast<int>(title.size()));
  line.Append(pageText.view());
  // Number and fill share 15 columns: "(Seite 1/3)" has 11 characters and gets 4 blanks.
  AddRepeat(line, ' ', 15 - static_cast<int>(pageText.size()));
  AddColour(line, kPlainAttr);
  return line;
}

PageLine EndOfPageLine() {
  PageLine line;
  line.Append(static_cast<char>(avatar::kPause));
  // Must follow the pause, or the page would vanish before it could be read.
  line.Append(static_cast<char>(avatar::kClearScreen));
  return line;
}

}  // namespace mivok
