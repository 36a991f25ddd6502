// A bulletin's expected bytes, put together from the page layout alone and
// independently of the writer: AVATAR colour and repeat codes, the frame's
// code page 437 characters, 16 session rows and 23 lines a page.
//
// Column widths: start 5, system 29, address 17, speed 4, sent 8, received
// 8; the texts stand left-aligned, the two amounts right-aligned.  The
// header puts the program's name from column 2 and the BBS name so that it
// ends in column 79; the footer puts the page text "(Seite m/n)" from
// column 65.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bulletin/bulletin.h"

namespace mivok::test {

inline const std::string kCrLf = "\r\n";
// Room in the bulletin for each of the six columns.
inline constexpr int kColumnWidths[6] = {5, 29, 17, 4, 8, 8};

// AVATAR: set the attribute; repeat a character count times.
std::string AvtColour(unsigned attr);
std::string AvtRepeat(char ch, int count);

// The six headings as shown (cut to their room).
struct Headings {
  std::string start, system, number, bps, sent, recv;
};

// One session row's six values as shown (trimmed and cut to their room).
struct ShownRow {
  std::string start, system, address, speed, sent, received;
};

// A row's values as the session record keeps them, cut as the bulletin
// shows them: each to its column's room, the address up to its "@".
ShownRow CutToColumns(const ShownRow& values);
Headings CutToColumns(const Headings& headings);

// What the header, the headings and the footer of every page show.
struct PageLayout {
  PageLayout(std::string bbs = {}, Headings headings = {}, std::string title = {},
             std::string notice = std::string(kMakersNotice))
      : bbs(std::move(bbs)),
        headings(std::move(headings)),
        title(std::move(title)),
        notice(std::move(notice)) {}
  std::string bbs;     // at most 42 characters
  Headings headings;   // already cut
  std::string title;   // at most 40 characters
  std::string notice;  // the maker's notice after the program's name (21 characters)
};

std::string HeaderLine(const PageLayout& layout);
std::string HeadingLine(const Headings& headings);
std::string RowLine(const ShownRow& row);
std::string BottomFrame();
std::string FooterLine(const std::string& title, int page, int pages);

// One page with up to 16 rows; page m of n.
std::string BulletinPage(const PageLayout& layout, const std::vector<ShownRow>& rows, int page,
                         int pages);
// A whole bulletin: 16 rows a page, at least one page.
std::string Bulletin(const PageLayout& layout, const std::vector<ShownRow>& rows);

// Printable form of bulletin bytes for failure messages ("<16>" for 0x16).
std::string Visible(std::string_view bytes);

// Equal bytes; when not, the sizes and the first line (CR LF ended) that
// differs, both ways, in printable form.
::testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual);

}  // namespace mivok::test
