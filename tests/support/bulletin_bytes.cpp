// Expected bulletin bytes from the page layout.
#include "support/bulletin_bytes.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace mivok::test {

namespace {

// The signed result lets a width minus a length go negative, so that AvtRepeat throws on it; with
// an unsigned size, 42 - 43 would wrap to a huge number.
int Len(const std::string& s) {
  return static_cast<int>(s.size());
}

std::string Cut(const std::string& s, int n) {
  return s.substr(0, std::min<std::size_t>(static_cast<std::size_t>(n), s.size()));
}

}  // namespace

// Only the low eight bits of attr reach the fourth byte.
std::string AvtColour(unsigned attr) {
  return std::string{'\x16', '\x01', '\x10', static_cast<char>(attr)};
}

std::string AvtRepeat(char ch, int count) {
  // A count outside a byte is a fault of the test's own values.
  if (count < 0 || count > 255) throw std::out_of_range("repeat count " + std::to_string(count));
  // The brace list keeps a count of 0 as a real NUL byte, so a text that fills its column is still
  // followed by a three-byte repeat code.
  return std::string{'\x19', ch, static_cast<char>(count)};
}

ShownRow CutToColumns(const ShownRow& v) {
  std::string address = Cut(v.address, kColumnWidths[2]);
  // Without an "@", find gives npos and the whole cut address stays. "2:240/5853@fidonet" is first
  // cut to 17 characters, then to "2:240/5853".
  address = address.substr(0, address.find('@'));
  return {Cut(v.start, kColumnWidths[0]),
          Cut(v.system, kColumnWidths[1]),
          address,
          Cut(v.speed, kColumnWidths[3]),
          Cut(v.sent, kColumnWidths[4]),
          Cut(v.received, kColumnWidths[5])};
}

Headings CutToColumns(const Headings& h) {
  return {Cut(h.start, kColumnWidths[0]),  Cut(h.system, kColumnWidths[1]),
          Cut(h.number, kColumnWidths[2]), Cut(h.bps, kColumnWidths[3]),
          Cut(h.sent, kColumnWidths[4]),   Cut(h.recv, kColumnWidths[5])};
}

// The name part takes 16 columns and the notice 21; blanks and BBS name share the next 42, which
// ends the name in column 79. A BBS name over 42 characters makes AvtRepeat throw.
std::string HeaderLine(const PageLayout& layout) {
  return "\x0C" + AvtColour(0x97) + " mivok 1.12 BETA" + layout.notice +
         AvtRepeat(' ', 42 - Len(layout.bbs)) + layout.bbs + " " + "\x16\x08\x01\x03" +
         AvtColour(0x8F) + kCrLf;
}

std::string HeadingLine(const Headings& h) {
  const std::string* texts[6] = {&h.start, &h.system, &h.number, &h.bps, &h.sent, &h.recv};
  std::string s = " ";
  for (int i = 0; i < 6; ++i) {
    // The first column opens with the frame's corner, the others with a junction. The line
    // character fills what the heading leaves free, so a heading wider than its column throws.
    s += AvtColour(0x89) + (i == 0 ? "\xDA" : "\xC2") + AvtColour(0x8A) + *texts[i] +
         AvtColour(0x89) + AvtRepeat('\xC4', kColumnWidths[i] - Len(*texts[i]));
  }
  return s + AvtColour(0x89) + "\xBF" + kCrLf;
}

// The literal widths must agree with kColumnWidths. The start value gets no padding, so it has to
// be 5 characters long for the bars to line up.
std::string RowLine(const ShownRow& v) {
  const std::string bar = AvtColour(0x89) + "\xB3" + AvtColour(0x83);
  // The first bar carries no colour code: it relies on the 0x89 that the heading line or the
  // previous row set last. BottomFrame relies on it too.
  return " \xB3" + AvtColour(0x83) + v.start +                     //
         bar + v.system + AvtRepeat(' ', 29 - Len(v.system)) +     //
         bar + v.address + AvtRepeat(' ', 17 - Len(v.address)) +   //
         bar + v.speed + AvtRepeat(' ', 4 - Len(v.speed)) +        //
         bar + AvtRepeat(' ', 8 - Len(v.sent)) + v.sent +          //
         bar + AvtRepeat(' ', 8 - Len(v.received)) + v.received +  //
         AvtColour(0x89) + "\xB3" + kCrLf;
}

std::string BottomFrame() {
  std::string s = " \xC0";
  for (int i = 0; i < 6; ++i) s += (i > 0 ? "\xC1" : "") + AvtRepeat('\xC4', kColumnWidths[i]);
  return s + "\xD9" + kCrLf;
}

std::string FooterLine(const std::string& title, int page, int pages) {
  const std::string pageText = "(Seite " + std::to_string(page) + "/" + std::to_string(pages) + ")";
  // One blank plus 63 columns of title put the page text in column 65. It has 15 columns: "(Seite
  // 1/2)" takes 11 and gets 4 blanks.
  return AvtColour(0x8F) + " " + title + AvtRepeat(' ', 63 - Len(title)) + pageText +
         AvtRepeat(' ', 15 - Len(pageText)) + AvtColour(0x87) + kCrLf;
}

std::string BulletinPage(const PageLayout& layout, const std::vector<ShownRow>& rows, int page,
                         int pages) {
  std::string s = HeaderLine(layout) + kCrLf + HeadingLine(layout.headings);
  for (const ShownRow& r : rows) s += RowLine(r);
  s += BottomFrame();
  // The rows and the empty lines after them fill 17 lines.
  for (std::size_t k = rows.size(); k < 17; ++k) s += kCrLf;
  return s + FooterLine(layout.title, page, pages) + "\x01\x0C" + kCrLf;
}

std::string Bulletin(const PageLayout& layout, const std::vector<ShownRow>& rows) {
  // No rows would round up to 0 pages, hence the separate case for one empty page. 17 rows give
  // (17 + 15) / 16 = 2 pages.
  const int pages = rows.size() <= 16 ? 1 : static_cast<int>((rows.size() + 15) / 16);
  std::string s;
  for (int m = 1; m <= pages; ++m) {
    std::size_t from = static_cast<std::size_t>(m - 1) * 16;
    // The last page may be short: with 17 rows, page 2 takes only index 16.
    std::size_t to = std::min(rows.size(), from + 16);
    s += BulletinPage(layout, std::vector<ShownRow>(rows.begin() + from, rows.begin() + to), m,
                      pages);
  }
  return s;
}

std::string Visible(std::string_view bytes) {
  std::string v;
  // As unsigned char, a byte such as 0xC4 stays positive and prints as <C4>, without sign
  // extension.
  for (unsigned char ch : bytes) {
    if (ch >= 32 && ch < 127) {
      v += static_cast<char>(ch);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "<%02X>", ch);
      v += buf;
    }
  }
  return v;
}

::testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  // At byte 0, at - 1 would wrap and search the whole text, so that case is kept apart. For
  // "ab\r\ncd" against "ab\r\ncx" the difference is at 5, the line end at 2 and the line start at
  // 4.
  std::size_t lineStart = at == 0 ? std::string::npos : expected.rfind("\r\n", at - 1);
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 2;
  const auto line =
      std::count(expected.begin(), expected.begin() + static_cast<long>(lineStart), '\n') + 1;
  auto lineOf = [lineStart](const std::string& s) {
    if (lineStart >= s.size()) return std::string("(end of file)");
    // Without a further line end, npos minus lineStart is still at least the rest, and substr
    // stops at the end of the text.
    return Visible(std::string_view(s).substr(lineStart, s.find("\r\n", lineStart) - lineStart));
  };
  return ::testing::AssertionFailure()
         << "sizes " << expected.size() << " expected, " << actual.size() << " written; first "
         << "difference at byte " << at << ", line " << line << "\n  expected: " << lineOf(expected)
         << "\n  written:  " << lineOf(actual);
}

}  // namespace mivok::test
