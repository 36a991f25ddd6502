// Showing rendered display-file screens as text, ANSI text and HTML.
#include "viewer/avt_output.h"

#include "platform/cp437.h"
#include "platform/display_codes.h"

namespace mivok {

namespace {

// Columns worth writing on a row: up to the last non-blank, or, when the
// background is to be seen, up to the last cell whose background is not black.
int UsedColumns(const AvtScreen& s, int row, bool withBackground) {
  // Scans from the right, so n ends as the 1-based column of the last cell worth writing, or 0 for
  // a row with none.
  int n = kAvtCols;
  while (n > 0) {
    const AvtCell& c = s.cells[row - 1][n - 1];
    bool blank = c.ch == ' ' || c.ch == 0;
    // 0x70 takes the three background bits alone: a blank that merely blinks or has another
    // foreground still counts as nothing to see.
    if (!blank || (withBackground && (c.attr & 0x70) != 0)) break;
    --n;
  }
  return n;
}

// Writes one or two digits, so n must lie in 0 to 99; the colour numbers and SGR codes passed here
// do.
void AppendNumber(int n, std::string& out) {
  if (n >= 10) out += static_cast<char>('0' + n / 10);
  out += static_cast<char>('0' + n % 10);
}

// Quotes are not escaped, so the result belongs between tags and not inside an attribute value.
void AppendHtmlChar(unsigned char ch, std::string& out) {
  switch (ch) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case 0:
      out += ' ';
      break;
    default:
      out += kCp437Utf8[ch];
  }
}

// Captions and titles come from the command line, in the system's own
// character set: only the markup characters are escaped.
void AppendHtmlText(std::string_view text, std::string& out) {
  for (char ch : text) {
    if (ch == '&' || ch == '<' || ch == '>') {
      AppendHtmlChar(static_cast<unsigned char>(ch), out);
    } else {
      out += ch;
    }
  }
}

}  // namespace

std::string AvtRowText(const AvtScreen& screen, int row) {
  std::string text;
  int n = UsedColumns(screen, row, false);
  // A 0x00 cell before the last non-blank one stays a 0x00 byte here, whereas AvtAppendGlyph turns
  // it into a blank.
  for (int c = 0; c < n; ++c) text += static_cast<char>(screen.cells[row - 1][c].ch);
  return text;
}

void AvtAppendGlyph(unsigned char ch, bool utf8, std::string& out) {
  if (utf8) {
    out += ch == 0 ? " " : kCp437Utf8[ch];
  } else if (ch == 0) {
    out += ' ';
  } else if (ch < 0x20 || ch == 0x7F) {
    out += '.';
  } else {
    out += static_cast<char>(ch);
  }
}

void AvtAppendText(const AvtScreen& screen, bool utf8, std::string& out) {
  for (int r = 1; r <= kAvtRows; ++r) {
    // An empty row still gets its line end below, which keeps the output at a fixed number of
    // lines.
    int n = UsedColumns(screen, r, false);
    for (int c = 0; c < n; ++c) AvtAppendGlyph(screen.cells[r - 1][c].ch, utf8, out);
    out += '\n';
  }
}

// The leading 0 resets first, which is what turns off the blink of an earlier cell, as no code for
// blink off is sent. For 0x9E the foreground 14 gives 93, the background 1 gives 44 and the top
// bit adds 5: "0;93;44;5".
std::string AvtSgr(std::uint8_t attr) {
  std::string p = "0;";
  int fg = attr & 0x0F;
  AppendNumber(AnsiForeground(fg), p);
  p += ';';
  AppendNumber(AnsiBackground((attr >> 4) & 7), p);
  if (attr & kAvtBlink) p += ";5";
  return p;
}

// A row of blanks on a coloured background counts as used, whether or not the caller then writes
// colours.
int AvtLastUsedRow(const AvtScreen& screen) {
  int r = kAvtRows;
  while (r > 0 && UsedColumns(screen, r, true) == 0) --r;
  return r;
}

void AvtAppendAnsi(const AvtScreen& screen, bool utf8, bool colour, std::string& out, int rows) {
  for (int r = 1; r <= rows && r <= kAvtRows; ++r) {
    // Without colour, blanks on a coloured background are trimmed like others, since nothing of
    // them would show.
    int n = UsedColumns(screen, r, colour);
    // -1 equals no attribute byte, so the first cell of a row always sends its colours; it has to,
    // because the row before ended with a reset. After that a sequence goes out only where the
    // attribute changes.
    int current = -1;
    for (int c = 0; c < n; ++c) {
      const AvtCell& cell = screen.cells[r - 1][c];
      if (colour && cell.attr != current) {
        current = cell.attr;
        out += "\x1b[";
        out += AvtSgr(cell.attr);
        out += 'm';
      }
      AvtAppendGlyph(cell.ch, utf8, out);
    }
    // The reset comes before the line end so that a background colour does not run on into the
    // next terminal line.
    out += colour ? "\x1b[0m\n" : "\n";
  }
}

namespace {

// One style class per PC colour: ".f3 { color: #00aaaa; }".
void AppendPaletteRules(const char* prefix, const char* property, int colours, std::string& out) {
  for (int i = 0; i < colours; ++i) {
    out += prefix;
    AppendNumber(i, out);
    out += " { ";
    out += property;
    out += ": ";
    out += kPcPalette[i];
    out += "; }\n";
  }
}

}  // namespace

// Leaves the body open: screens and notes are appended next, and AvtAppendHtmlTail closes the
// document.
void AvtAppendHtmlHead(std::string_view title, std::string& out) {
  out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
  AppendHtmlText(title, out);
  out +=
      "</title>\n<style>\n"
      "body { background: #202020; color: #d0d0d0; font-family: sans-serif; margin: 16px; }\n"
      "h2 { font-size: 14px; font-weight: normal; margin: 16px 0 4px 0; }\n"
      // Rows of exactly one line height, so that the box characters of one
      // row meet those of the next.
      ".screen { display: inline-block; background: #000000; padding: 4px; }\n"
      ".screen div { white-space: pre; height: 1em; line-height: 1em; overflow: hidden;\n"
      "  font-family: 'DejaVu Sans Mono', 'Liberation Mono', Consolas, 'Courier New', monospace;\n"
      "  font-size: 16px; }\n"
      ".screen span { display: inline-block; height: 1em; }\n"
      "@keyframes avtblink { 50% { color: transparent; } }\n"
      ".k { animation: avtblink 1s step-start infinite; }\n";
  AppendPaletteRules(".f", "color", 16, out);      // foregrounds, bright ones too
  AppendPaletteRules(".b", "background", 8, out);  // backgrounds
  out += "</style>\n</head>\n<body>\n";
}

void AvtAppendHtmlScreen(const AvtScreen& screen, std::string_view caption, std::string& out) {
  out += "<h2>";
  AppendHtmlText(caption, out);
  out += "</h2>\n<div class=\"screen\">\n";
  // Rows and columns are written in full, trailing blanks too, so that every screen has the same
  // size and its backgrounds show.
  for (int r = 1; r <= kAvtRows; ++r) {
    out += "<div>";
    int c = 0;
    while (c < kAvtCols) {
      // Neighbouring cells of one attribute share a span; a row of a single attribute becomes one
      // span of 80 characters. The attribute 0x9E gives the classes "f14 b1 k".
      std::uint8_t attr = screen.cells[r - 1][c].attr;
      out += "<span class=\"f";
      AppendNumber(attr & 0x0F, out);
      out += " b";
      AppendNumber((attr >> 4) & 7, out);
      if (attr & kAvtBlink) out += " k";
      out += "\">";
      // The first cell matches its own attribute, so each pass takes at least one column and the
      // outer loop ends.
      for (; c < kAvtCols && screen.cells[r - 1][c].attr == attr; ++c) {
        AppendHtmlChar(screen.cells[r - 1][c].ch, out);
      }
      out += "</span>";
    }
    out += "</div>\n";
  }
  out += "</div>\n";
}

void AvtAppendHtmlNote(std::string_view text, std::string& out) {
  out += "<p>";
  AppendHtmlText(text, out);
  out += "</p>\n";
}

void AvtAppendHtmlTail(std::string& out) {
  out += "</body>\n</html>\n";
}

}  // namespace mivok
