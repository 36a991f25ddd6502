// The week and month bulletins' pages from figures made by hand: how many
// pages and what each holds, the bars of the days and the hour chart cell by
// cell, remote texts shown and never obeyed, and a web page without script.
#include "history/period_bulletin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mivok {
namespace {

constexpr int D = 20803;  // Wednesday, 16 Dec 2026

struct Lines final : PeriodLineSink {
  void Line(std::string_view l) override { lines.emplace_back(l); }
  std::vector<std::string> lines;
};

struct Bytes final : FormOutput {
  void Write(std::string_view b) override { text.append(b); }
  std::string text;
};

std::string Colour(int attr) {
  return std::string("\x16\x01\x10", 3) + static_cast<char>(attr);
}
std::string Repeat(char ch, int n) {
  return std::string("\x19", 1) + ch + static_cast<char>(n);
}

PeriodFigures Week() {
  PeriodFigures f;
  f.firstDay = D - 6;
  f.lastDay = D;
  f.silentWindow = 7;
  for (int d = D - 6; d <= D; ++d) f.days.push_back({d, 0, 0, 0});
  return f;
}

PeriodLayout Layout() {
  PeriodLayout l;
  l.bbsName = "Die Alte Muehle";
  ApplyPeriodDefaults(l, 7);
  return l;
}

// The page's 23 lines, footer with "(Seite m/n)" in line 22, the pause in 23.
void ExpectPages(const std::vector<std::string>& lines, int pages) {
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(23 * pages));
  for (int p = 0; p < pages; ++p) {
    const std::string pageText =
        "(Seite " + std::to_string(p + 1) + "/" + std::to_string(pages) + ")";
    EXPECT_NE(lines[23 * p + 21].find(pageText), std::string::npos) << p;
    EXPECT_EQ(lines[23 * p + 22], "\x01\x0C");
    EXPECT_EQ(lines[23 * p][0], '\x0C');
    EXPECT_EQ(lines[23 * p + 1], "");
  }
}

TEST(PeriodPagesTest, AnEmptyWeekHasAPageForEachPart) {
  Lines out;
  const PeriodLayout layout = Layout();
  WritePeriodPages(layout, Week(), out);
  ExpectPages(out.lines, 4);
  // The header as the day's, but for the notice; the title of the week.
  EXPECT_EQ(out.lines[0], "\x0C" + Colour(0x97) + " mivok 1.12 BETA  Mail-Wochenbericht " +
                              Repeat(' ', 42 - 15) + "Die Alte Muehle " +
                              std::string("\x16\x08\x01\x03", 4) + Colour(0x8F));
  const std::string title = "Mail-Sitzungen der letzten 7 Tage";
  EXPECT_EQ(out.lines[21], Colour(0x8F) + " " + title +
                               Repeat(' ', 63 - static_cast<int>(title.size())) + "(Seite 1/4)" +
                               Repeat(' ', 4) + Colour(0x87));
  // Each part's caption, the period at its right end (column 79).
  const std::string period = "10.12.-16.12.2026";
  const std::string caption = "Verbindungen nach Adresse";
  EXPECT_EQ(out.lines[2], Colour(0x8E) + " " + caption +
                              Repeat(' ', 78 - static_cast<int>(caption.size() + period.size())) +
                              period);
  EXPECT_NE(out.lines[23 + 2].find("Sitzungen und Bytes pro Tag"), std::string::npos);
  EXPECT_NE(out.lines[46 + 2].find("Sitzungen nach Tageszeit"), std::string::npos);
  EXPECT_NE(out.lines[69 + 2].find("nicht seit 10.12.2026"), std::string::npos);
  // A table without rows: its bottom frame right under the top frame.
  EXPECT_EQ(out.lines[4].substr(0, 3), " \xC0\x19");
}

TEST(PeriodPagesTest, AMonthPagesItsLinksAndDaysBySixteen) {
  PeriodFigures f;
  f.firstDay = D - 29;
  f.lastDay = D;
  for (int d = f.firstDay; d <= D; ++d) f.days.push_back({d, 1, 1, 0});
  for (int i = 0; i < 17; ++i)
    f.links.push_back({"2:240/" + std::to_string(i), "N", 1, 0, 0, 0, 0, D, 0});
  f.silent.push_back({"1:1/1", "Old", D - 40});
  PeriodLayout layout = Layout();
  layout.month = true;
  Lines out;
  WritePeriodPages(layout, f, out);
  ExpectPages(out.lines, 2 + 2 + 1 + 1);
  EXPECT_NE(out.lines[0].find("  Mail-Monatsbericht "), std::string::npos);
  // 16 links on the first page, one on the second; 16 days, then 14.
  auto rowsOn = [&](int page) {
    int rows = 0;
    for (int k = 3; k < 21; ++k) rows += out.lines[23 * page + k].rfind(" \xB3", 0) == 0 ? 1 : 0;
    return rows;
  };
  EXPECT_EQ(rowsOn(0), 16);
  EXPECT_EQ(rowsOn(1), 1);
  EXPECT_EQ(rowsOn(2), 16);
  EXPECT_EQ(rowsOn(3), 14);
  EXPECT_EQ(rowsOn(5), 1);
  // The silent link: its last day and the days since.
  EXPECT_NE(out.lines[23 * 5 + 4].find("06.11.2026"), std::string::npos);
  EXPECT_NE(out.lines[23 * 5 + 4].find(Repeat(' ', 3) + "40"), std::string::npos);
}

// The bar of a day row: whole blocks, the shade of the quarters left, blanks.
std::string Bar(int quarters, int attr) {
  std::string s = Colour(0x89) + "\xB3" + Colour(attr);
  const int whole = quarters / 4, rest = quarters % 4;
  if (whole > 0) s += Repeat('\xDB', whole);
  if (rest > 0) s += "\xB0\xB1\xB2"[rest - 1];
  return s + Repeat(' ', 22 - whole - (rest > 0 ? 1 : 0));
}

TEST(PeriodPagesTest, DayBarsGoByQuartersOfACellAgainstTheBusiestDay) {
  PeriodFigures f = Week();
  // Sessions against 100 in 22 cells (88 quarters), rounded up; bytes the
  // same against 4096.
  const struct {
    std::int32_t sessions;
    std::int64_t bytes;
    int sessionQuarters, byteQuarters;
  } cases[] = {{100, 4096, 88, 88}, {50, 2048, 44, 44}, {1, 1, 1, 1},   {0, 0, 0, 0},
               {33, 3000, 30, 65},  {99, 4095, 88, 88}, {26, 47, 23, 2}};
  for (int i = 0; i < 7; ++i) {
    f.days[i].sessions = cases[i].sessions;
    f.days[i].bytes = cases[i].bytes;
  }
  Lines out;
  WritePeriodPages(Layout(), f, out);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const std::string& row = out.lines[23 + 4 + i];
    EXPECT_NE(row.find(Bar(cases[i].sessionQuarters, 0x8B)), std::string::npos);
    EXPECT_NE(row.find(Bar(cases[i].byteQuarters, 0x8D)), std::string::npos);
  }
  EXPECT_EQ(out.lines[23 + 4].substr(0, 2 + 4 + 9), " \xB3" + Colour(0x83) + "Do 10.12.");
}

TEST(PeriodPagesTest, TheHourChartRisesByHalfCellsToTheBusiestHour) {
  PeriodFigures f = Week();
  f.hours[0] = 24;   // the top: 24 halves
  f.hours[1] = 12;   // 12 halves: six full rows
  f.hours[2] = 1;    // one half at the bottom
  f.hours[23] = 13;  // 13 halves: six full rows and a half
  Lines out;
  WritePeriodPages(Layout(), f, out);
  const int top = 46 + 4;  // the chart's first row, after caption and a blank line
  auto glyph = [&](int row, int hour) {
    const std::string& l = out.lines[top + row];
    const std::size_t start = l.find(Colour(0x8B)) + 4;
    return l[start + 3 * static_cast<std::size_t>(hour)];
  };
  for (int row = 0; row < 12; ++row) {
    const int r = 12 - row;  // counted from the bottom
    SCOPED_TRACE(r);
    EXPECT_EQ(glyph(row, 0), '\xDB');
    EXPECT_EQ(glyph(row, 1), r <= 6 ? '\xDB' : ' ');
    EXPECT_EQ(glyph(row, 2), r == 1 ? '\xDC' : ' ');
    EXPECT_EQ(glyph(row, 23), r <= 6 ? '\xDB' : r == 7 ? '\xDC' : ' ');
    EXPECT_EQ(glyph(row, 5), ' ');
  }
  EXPECT_NE(out.lines[top].find(Repeat(' ', 3) + "24 "), std::string::npos);  // the scale
  EXPECT_NE(out.lines[top + 12].find(Repeat('\xDF', 71)), std::string::npos);
  EXPECT_NE(out.lines[top + 13].find("00 01 02"), std::string::npos);
  EXPECT_EQ(out.lines[top + 15],
            Colour(0x83) + " 50 Sitzungen, die meisten von 00 bis 01 Uhr (24)");
}

TEST(PeriodPagesTest, RemoteNamesAreShownNeverObeyed) {
  PeriodFigures f = Week();
  f.links.push_back({"2:240/1\x1B[2J", "Evil\x0C\x01\x16", 1, 0, 0, 0, 0, D, 0});
  f.silent.push_back({"2:240/9", "<b>\x19", D - 9});
  Lines out;
  WritePeriodPages(Layout(), f, out);
  EXPECT_NE(out.lines[4].find("2:240/1?[2J"), std::string::npos);
  EXPECT_NE(out.lines[4].find("Evil???"), std::string::npos);
  EXPECT_NE(out.lines[69 + 4].find("<b>?"), std::string::npos);
  Bytes html;
  WritePeriodHtml(Layout(), f, html);
  EXPECT_NE(html.text.find("<tr><td>2:240/1?[2J</td><td class=\"name\">Evil???"
                           "</td><td class=\"num\">1</td>"),
            std::string::npos);
  EXPECT_NE(html.text.find("&lt;b&gt;?"), std::string::npos);
  EXPECT_EQ(html.text.find("<script"), std::string::npos);
  EXPECT_EQ(html.text.find("src="), std::string::npos);
  EXPECT_EQ(html.text.find("href="), std::string::npos);
}

TEST(PeriodHtmlTest, ALinkRowShowsEachFigureInItsColumn) {
  PeriodFigures f = Week();
  // Every figure different, so that a cell left out or swapped shows.
  f.links.push_back({"2:240/5", "Muehle", 3, 4, 1536, 5000000, 2, D, 2 * 60 + 5});
  Bytes html;
  WritePeriodHtml(Layout(), f, html);
  // Bytes as the bulletins write them (1536 is 1.5 Kb, 5000000 is 4.8 Mb),
  // the last session as day and start time.
  EXPECT_NE(html.text.find("<tr><td>2:240/5</td><td class=\"name\">Muehle</td>"
                           "<td class=\"num\">3</td><td class=\"num\">4</td>"
                           "<td class=\"num\">1.5 Kb</td><td class=\"num\">4.8 Mb</td>"
                           "<td class=\"num\">2</td><td>16.12.2026 02:05</td></tr>"),
            std::string::npos)
      << html.text;
}

TEST(PeriodHtmlTest, ChartsDrawEachDayAndHourAsABarOfItsShare) {
  PeriodFigures f = Week();
  f.days[6].sessions = 10;
  f.days[5].sessions = 5;
  f.hours[7] = 3;
  Bytes html;
  WritePeriodHtml(Layout(), f, html);
  // Three charts (sessions, bytes, hours), bars 120 high at most.
  std::size_t charts = 0;
  for (std::size_t p = html.text.find("<svg"); p != std::string::npos;
       p = html.text.find("<svg", p + 1))
    ++charts;
  EXPECT_EQ(charts, 3u);
  EXPECT_NE(
      html.text.find("y=\"0\" width=\"18\" height=\"120\"><title>Mi 16.12.: 10 Sitzungen</title>"),
      std::string::npos);
  EXPECT_NE(
      html.text.find("y=\"60\" width=\"18\" height=\"60\"><title>Di 15.12.: 5 Sitzungen</title>"),
      std::string::npos);
  EXPECT_NE(html.text.find("height=\"120\"><title>07-08 Uhr: 3 Sitzungen</title>"),
            std::string::npos);
  EXPECT_NE(html.text.find("<p>Die Alte Muehle \xC2\xB7 10.12.-16.12.2026</p>"), std::string::npos);
  EXPECT_NE(html.text.find("15 Sitzungen, 0 Anrufe ohne Verbindung"), std::string::npos);
}

TEST(PeriodHtmlTest, EveryChartIsDrawnAtOneScaleAndSaysWhatItCounts) {
  // Bars 24 units apart and 136 high (with the labels), shown at 1.5 px a
  // unit: a week's seven days are not stretched to the month's width.
  for (int days : {7, 30}) {
    SCOPED_TRACE(days);
    PeriodFigures f;
    f.firstDay = D - days + 1;
    f.lastDay = D;
    f.silentWindow = days;
    for (int d = f.firstDay; d <= D; ++d) f.days.push_back({d, 1, 1, 0});
    Bytes html;
    WritePeriodHtml(Layout(), f, html);
    const std::string dayChart = "viewBox=\"0 0 " + std::to_string(24 * days) + " 136\" width=\"" +
                                 std::to_string(36 * days) + "\" height=\"204\"";
    const std::size_t sessions = html.text.find("<p class=\"chart\">Sitzungen</p>\n<svg");
    const std::size_t bytes = html.text.find("<p class=\"chart\">Bytes</p>\n<svg");
    ASSERT_NE(sessions, std::string::npos);
    ASSERT_NE(bytes, std::string::npos);
    EXPECT_EQ(html.text.find(dayChart, sessions), html.text.find("viewBox", sessions));
    EXPECT_EQ(html.text.find(dayChart, bytes), html.text.find("viewBox", bytes));
    EXPECT_NE(html.text.find("viewBox=\"0 0 576 136\" width=\"864\" height=\"204\""),
              std::string::npos);
    // The page's style lets a chart wider than the page shrink, never grow.
    EXPECT_NE(html.text.find("svg { display: block; max-width: 100%; height: auto;"),
              std::string::npos);
  }
}

TEST(PeriodHtmlTest, TheFooterCountsInTheSingularAndThePlural) {
  const struct {
    int sessions, calls, unended;
    const char* text;
  } cases[] = {
      {1, 1, 1, "<p>1 Sitzung, 1 Anruf ohne Verbindung, 1 Sitzung ohne Ende im Log</p>"},
      {0, 0, 0, "<p>0 Sitzungen, 0 Anrufe ohne Verbindung, 0 Sitzungen ohne Ende im Log</p>"},
      {2, 2, 2, "<p>2 Sitzungen, 2 Anrufe ohne Verbindung, 2 Sitzungen ohne Ende im Log</p>"},
  };
  for (const auto& c : cases) {
    PeriodFigures f = Week();
    f.days[3].sessions = c.sessions;
    f.failedCalls = c.calls;
    f.unended = c.unended;
    Bytes html;
    WritePeriodHtml(Layout(), f, html);
    EXPECT_NE(html.text.find(c.text), std::string::npos) << c.text;
  }
}

}  // namespace
}  // namespace mivok
