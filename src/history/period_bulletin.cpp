// Writing the week and month bulletins, page by page, and their forms.
//
// The page frame is the day's bulletins' one (the same colours, frame
// characters and repeat codes), so the forms translate these pages as they
// translate the day's.  Bars are drawn with the block characters of code
// page 437: whole cells of a bar in the day rows are full blocks and the
// last quarter steps are the three shades; the hour chart goes up by half
// cells with the lower half block and stands on a line of upper half
// blocks.
#include "history/period_bulletin.h"

#include <algorithm>
#include <vector>

#include "bulletin/page_lines.h"
#include "errors/messages.h"
#include "logscan/logscan.h"
#include "platform/platform.h"
#include "platform/replace_set.h"
#include "text/helpers.h"

namespace mivok {

namespace {

// Turns the figures of a period into a bulletin and its forms. WritePeriodBulletin opens the
// output files, has WritePeriodPages write the pages and, if a web form is open, WritePeriodHtml
// the HTML, then commits the files together. The pages are built as lists of lines; PageWriter
// frames them and hands them one by one to a sink, which feeds the AVATAR file and the
// line-by-line forms. The HTML goes through a buffer to its own file. Title and captions are used
// as they stand, so ApplyPeriodDefaults has to run earlier if empty ones are to get a text.
constexpr int kRows = 16;                       // table rows on a page, as in the day's bulletins
// Tied to kRows: the caption, the top frame, 16 rows and the bottom frame make exactly 19 lines.
// With more rows PageWriter::Page would drop the end of a full table.
constexpr int kBodyLines = 19;                  // lines 3 to 21 of a page
constexpr std::uint8_t kCaptionAttr = 0x8E;     // yellow
constexpr std::uint8_t kSessionBarAttr = 0x8B;  // light cyan
constexpr std::uint8_t kBytesBarAttr = 0x8D;    // light magenta

constexpr char kFull = '\xDB';
constexpr char kLowerHalf = '\xDC';
constexpr char kUpperHalf = '\xDF';
// Indexed by the quarters left over after the whole blocks, 1 to 3. The blank at 0 only keeps the
// index equal to the number of quarters.
constexpr char kShades[4] = {' ', '\xB0', '\xB1', '\xB2'};  // a quarter, half, three quarters

// Sunday comes first; the arithmetic in DayLabel counts on this order.
constexpr const char* kWeekdays[7] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};

using Line = PageLine;

// Signed on purpose of the width sums: a difference such as 77 - Length(right) can then go below
// zero and be caught, where an unsigned one would wrap to a huge count.
int Length(std::string_view s) {
  return static_cast<int>(s.size());
}

Str TwoDigitsOf(int n) {
  return TwoDigits(static_cast<std::uint16_t>(n));
}

// "16.12." and "16.12.2026".
Str DayMonth(int day) {
  const Date d = DateOfDayNumber(day);
  Str s = TwoDigitsOf(d.day);
  s.Append('.');
  s.Append(TwoDigitsOf(d.month).view());
  s.Append('.');
  return s;
}

Str FullDate(int day) {
  Str s = DayMonth(day);
  s.Append(DecimalText(DateOfDayNumber(day).year).view());
  return s;
}

// "Mi 16.12."
Str DayLabel(int day) {
  // The remainder of a negative day is negative, down to -6. Adding 11 makes it positive and also
  // sets the weekday: day 0 gives 11 % 7 = 4, "Do", and day -1 gives 10 % 7 = 3, "Mi".
  Str s(kWeekdays[((day % 7) + 11) % 7]);
  s.Append(' ');
  s.Append(DayMonth(day).view());
  return s;
}

// "10.12.-16.12.2026", or with both years where they differ.
Str PeriodText(int first, int last) {
  // The first year is left out only when it equals the last one. A period over New Year reads
  // "28.12.2026-03.01.2027", 21 characters instead of 17.
  const bool oneYear = DateOfDayNumber(first).year == DateOfDayNumber(last).year;
  Str s = oneYear ? DayMonth(first) : FullDate(first);
  s.Append('-');
  s.Append(FullDate(last).view());
  return s;
}

// A count in at most width characters: 12345 in four is "12k".
Str CountText(std::int64_t n, int width) {
  // Tries the plain number, then thousands, then millions, and takes the first that fits. The
  // divisions cut and do not round: in four characters 12999 is "12k", and 1234567 goes past
  // "1234k" to "1M". The last form is returned without a check of its length.
  Str s = DecimalText(n);
  if (Length(s.view()) <= width) return s;
  s = DecimalText(n / 1000);
  s.Append('k');
  if (Length(s.view()) <= width) return s;
  s = DecimalText(n / 1000000);
  s.Append('M');
  return s;
}

Str BytesText(std::int64_t n) {
  // Eight characters is the width of the byte columns in the page tables.
  return Str(Text<8>(FormatBytes(static_cast<double>(n)).view()).view());
}

// The width counts the characters between two separators, without the separators. The heading is
// only a view, so the layout or literal it comes from must outlive the column. With right set, the
// padding goes before the text, as for numbers.
struct Column {
  std::string_view heading;
  int width;
  bool right;
};

// The headings stand in the frame line itself, and the rest of each column is filled with frame
// characters: "Ein" in a width of 4 is followed by one. An empty heading, as over the bars, gives
// a plain stretch of frame.
void AddTopFrame(Line& line, const Column* columns, int count) {
  line.Append(' ');
  for (int c = 0; c < count; ++c) {
    AddColour(line, kFrameAttr);
    line.Append(c == 0 ? kTopLeft : kTeeDown);
    // A heading from the layout can be longer than its column; it is cut so that the tees stay
    // above the separators of the rows.
    const std::string_view h = columns[c].heading.substr(0, columns[c].width);
    AddColour(line, kHeadingAttr);
    line.Append(h);
    AddColour(line, kFrameAttr);
    AddRepeat(line, kHorizontal, columns[c].width - Length(h));
  }
  AddColour(line, kFrameAttr);
  line.Append(kTopRight);
}

// Sets no colour itself. It relies on the line above, a row or the top frame, having ended in the
// frame colour.
void AddBottomFrame(Line& line, const Column* columns, int count) {
  line.Append(' ');
  line.Append(kBottomLeft);
  for (int c = 0; c < count; ++c) {
    if (c > 0) line.Append(kTeeUp);
    AddRepeat(line, kHorizontal, columns[c].width);
  }
  line.Append(kBottomRight);
}

// A cell of a row: the separator before it, then its text in its width.
void AddCell(Line& line, bool first, std::string_view text, const Column& column) {
  // The first separator gets no colour code, because the line above has left the frame colour in
  // force. The later ones need it, as the cell before them ended in another colour.
  if (first) {
    line.Append(' ');
    line.Append(kVertical);
  } else {
    AddColour(line, kFrameAttr);
    line.Append(kVertical);
  }
  AddColour(line, kValueAttr);
  // Cut first and padded after, so a cell is exactly as wide as its column whatever the text, and
  // the separators stay in line.
  const std::string_view t = text.substr(0, column.width);
  if (column.right) AddRepeat(line, ' ', column.width - Length(t));
  line.Append(t);
  if (!column.right) AddRepeat(line, ' ', column.width - Length(t));
}

// Goes back to the frame colour for the closing separator, and by that also for the start of the
// next line, which AddCell and AddBottomFrame depend on.
void AddRowEnd(Line& line) {
  AddColour(line, kFrameAttr);
  line.Append(kVertical);
}

// A bar of value against most, in a cell of width: whole blocks, then the
// shade of the last quarter steps; a value above nothing shows at least a
// quarter.
void AddBarCell(Line& line, std::int64_t value, std::int64_t most, int width, std::uint8_t attr) {
  AddColour(line, kFrameAttr);
  line.Append(kVertical);
  AddColour(line, attr);
  std::int64_t quarters = 0;
  if (value > 0 && most > 0) {
    // Rounded up, so that a small value is not lost. In a width of 22, 30 against 100 is (30 * 88
    // + 99) / 100 = 27 quarters: six whole blocks, the shade for three quarters and 15 blanks. 1
    // against 100 gives one quarter.
    quarters = (value * width * 4 + most - 1) / most;
    if (quarters > width * 4) quarters = width * 4;
  }
  const int whole = static_cast<int>(quarters / 4);
  const int rest = static_cast<int>(quarters % 4);
  if (whole > 0) AddRepeat(line, kFull, whole);
  if (rest > 0) line.Append(kShades[rest]);
  // The shade takes up a cell of its own, so it is taken off the blanks as well; otherwise the
  // cell would be one too wide.
  AddRepeat(line, ' ', width - whole - (rest > 0 ? 1 : 0));
}

// The pages of one bulletin, handed on line by line.
class PageWriter {
 public:
  // Layout and sink are kept as references and must outlive the writer. The page count is printed
  // in each footer, so it has to be known before the first page is written.
  PageWriter(const PeriodLayout& layout, PeriodLineSink& out, int pageCount)
      : layout_(layout), out_(out), pageCount_(pageCount) {}

  // One page: the caption with the text at its right, the body lines, the
  // empty lines that fill the page, footer and pause.
  void Page(std::string_view caption, std::string_view right, const std::vector<Line>& body) {
    // Counted up before anything is written, so the footers number the pages from 1.
    ++page_;
    Header();
    Line empty;
    out_.Line(empty.view());
    Line c;
    AddColour(c, kCaptionAttr);
    c.Append(' ');
    const std::string_view cut =
        caption.substr(0, static_cast<std::size_t>(std::max(0, 77 - Length(right))));
    // The caption gives way to the text at its right. With a period of 17 characters it is cut to
    // 60, and the fill is then 78 - 60 - 17 = 1, so at least one blank stays between them.
    c.Append(cut);
    AddRepeat(c, ' ', 78 - Length(cut) - Length(right));
    c.Append(right);
    out_.Line(c.view());
    // The caption is the first of the kBodyLines lines, which leaves 18 for the body. Extra body
    // lines are dropped and missing ones filled with empty lines, so the footer stays on the same
    // line of the screen.
    int lines = 1;
    for (const Line& l : body) {
      if (lines >= kBodyLines) break;
      out_.Line(l.view());
      ++lines;
    }
    for (; lines < kBodyLines; ++lines) out_.Line(empty.view());
    Footer();
    out_.Line(EndOfPageLine().view());
  }

 private:
  void Header() {
    const Text<kBbsNameWidth> bbs(layout_.bbsName.view());
    // As wide as the day's notice, so the header keeps its 80 columns.
    out_.Line(
        HeaderLine(layout_.month ? "  Mail-Monatsbericht " : "  Mail-Wochenbericht ", bbs.view())
            .view());
  }

  void Footer() {
    const Text<kTitleWidth> title(layout_.title.view());
    out_.Line(FooterLine(title.view(), page_, pageCount_).view());
  }

  const PeriodLayout& layout_;
  PeriodLineSink& out_;
  int pageCount_;
  int page_ = 0;
};

int PagesFor(std::size_t rows) {
  // An empty table still takes a page, and 17 rows take (17 + 15) / 16 = 2. The page loops in
  // WritePeriodPages must come to the same number, or the footers would name a wrong total.
  return rows <= static_cast<std::size_t>(kRows) ? 1 : static_cast<int>((rows + kRows - 1) / kRows);
}

// The result points into the text or the fallback and copies neither, so both must live as long as
// it is used.
std::string_view Or(const Str& text, std::string_view fallback) {
  return text.empty() ? fallback : text.view();
}

}  // namespace

// Fills only what is empty, so configured texts stay. The column headings are not set here; they
// get their defaults through Or where the tables are built.
void ApplyPeriodDefaults(PeriodLayout& layout, int dayCount) {
  if (layout.title.empty()) {
    layout.title = "Mail-Sitzungen der letzten ";
    layout.title.Append(DecimalText(dayCount).view());
    layout.title.Append(" Tage");
  }
  if (layout.linkCaption.empty()) layout.linkCaption = "Verbindungen nach Adresse";
  if (layout.dayCaption.empty()) layout.dayCaption = "Sitzungen und Bytes pro Tag";
  if (layout.hourCaption.empty()) layout.hourCaption = "Sitzungen nach Tageszeit";
  if (layout.silentCaption.empty()) layout.silentCaption = "Verstummte Verbindungen";
}

void WritePeriodPages(const PeriodLayout& layout, const PeriodFigures& f, PeriodLineSink& out) {
  const int pageCount =
      PagesFor(f.links.size()) + PagesFor(f.days.size()) + 1 + PagesFor(f.silent.size());
  // The pages are numbered in the order of the Page calls below: links, days, hours, silent links.
  // The count above has to include each of these parts, the hours with their single page.
  PageWriter pages(layout, out, pageCount);
  const Str period = PeriodText(f.firstDay, f.lastDay);

  // Links.
  const Column links[8] = {{Or(layout.addressHeading, "Adresse"), 17, false},
                           {Or(layout.systemHeading, "System"), 17, false},
                           {"Ein", 4, true},
                           {"Aus", 4, true},
                           {Or(layout.sentHeading, "Gesendet"), 8, true},
                           {Or(layout.receivedHeading, "Empfang"), 8, true},
                           {"Fehl", 4, true},
                           {"Zuletzt", 7, false}};
  // Runs once even without links, so that an empty table with its frame is shown. 16 links give
  // one page, as the next start, 16, is no longer below the size.
  for (std::size_t first = 0; first == 0 || first < f.links.size(); first += kRows) {
    std::vector<Line> body(1);
    // The eight widths add up to 69. With nine separators and the blank in front, a row is 79
    // columns wide, one less than the 80 of the header.
    AddTopFrame(body[0], links, 8);
    for (std::size_t k = first; k < f.links.size() && k < first + kRows; ++k) {
      const LinkFigures& l = f.links[k];
      Line row;
      AddCell(row, true, Printable(l.address).view(), links[0]);
      AddCell(row, false, Printable(l.systemName).view(), links[1]);
      AddCell(row, false, CountText(l.inbound, 4).view(), links[2]);
      AddCell(row, false, CountText(l.outbound, 4).view(), links[3]);
      AddCell(row, false, BytesText(l.sent).view(), links[4]);
      AddCell(row, false, BytesText(l.received).view(), links[5]);
      AddCell(row, false, CountText(l.failed, 4).view(), links[6]);
      AddCell(row, false, DayMonth(l.lastDay).view(), links[7]);
      AddRowEnd(row);
      body.push_back(row);
    }
    body.emplace_back();
    AddBottomFrame(body.back(), links, 8);
    pages.Page(layout.linkCaption.view(), period.view(), body);
    if (f.links.empty()) break;
  }

  // Days.
  const Column days[6] = {{"Tag", 10, false}, {"Sitz.", 5, true}, {"", 22, false},
                          {"Bytes", 8, true}, {"", 22, false},    {"Fehl", 4, true}};
  // The maxima are taken over the whole period before the first page, so that bars on different
  // pages can be compared. The 31 days of a long month, for example, spread over two pages.
  std::int64_t mostSessions = 0;
  std::int64_t mostBytes = 0;
  for (const DayFigures& d : f.days) {
    mostSessions = std::max<std::int64_t>(mostSessions, d.sessions);
    mostBytes = std::max(mostBytes, d.bytes);
  }
  for (std::size_t first = 0; first == 0 || first < f.days.size(); first += kRows) {
    std::vector<Line> body(1);
    AddTopFrame(body[0], days, 6);
    for (std::size_t k = first; k < f.days.size() && k < first + kRows; ++k) {
      const DayFigures& d = f.days[k];
      Line row;
      AddCell(row, true, DayLabel(d.day).view(), days[0]);
      AddCell(row, false, CountText(d.sessions, 5).view(), days[1]);
      AddBarCell(row, d.sessions, mostSessions, days[2].width, kSessionBarAttr);
      AddCell(row, false, BytesText(d.bytes).view(), days[3]);
      AddBarCell(row, d.bytes, mostBytes, days[4].width, kBytesBarAttr);
      AddCell(row, false, CountText(d.failed, 4).view(), days[5]);
      AddRowEnd(row);
      body.push_back(row);
    }
    body.emplace_back();
    AddBottomFrame(body.back(), days, 6);
    pages.Page(layout.dayCaption.view(), period.view(), body);
    if (f.days.empty()) break;
  }

  // Hours: twelve rows of half cells, the busiest hour reaching the top.
  {
    std::int64_t most = 0;
    std::int64_t total = 0;
    int busiest = 0;
    for (int h = 0; h < 24; ++h) {
      total += f.hours[h];
      // Only a greater count replaces the busiest hour, so among equal hours the earliest is
      // named. Without sessions most stays 0, which the chart and the note below test for.
      if (f.hours[h] > most) {
        most = f.hours[h];
        busiest = h;
      }
    }
    constexpr int kChartRows = 12;
    std::vector<Line> body;
    body.emplace_back();
    // Lines go out from top to bottom, so the highest step of the chart is built first.
    for (int r = kChartRows; r >= 1; --r) {
      Line row;
      row.Append(' ');
      AddColour(row, kHeadingAttr);
      // Only the top row carries a number, the count it stands for. The other rows get five blanks
      // instead, so that their bars start in the same column.
      const Str label = r == kChartRows && most > 0 ? CountText(most, 5) : Str();
      AddRepeat(row, ' ', 5 - Length(label.view()));
      row.Append(label.view());
      row.Append(' ');
      AddColour(row, kSessionBarAttr);
      for (int h = 0; h < 24; ++h) {
        // The height in half cells, rounded up so that one session is still seen. With 10 as the
        // busiest hour, 10 sessions give 24 halves, 5 give 12 and 1 gives (24 + 9) / 10 = 3.
        const std::int64_t halves =
            most > 0 ? (static_cast<std::int64_t>(f.hours[h]) * 2 * kChartRows + most - 1) / most
                     : 0;
        // Row r covers the halves 2r - 1 and 2r. A height of 3 fills row 1, puts a lower half
        // block in row 2 and leaves the rows above blank.
        const char glyph = halves >= 2 * r ? kFull : halves == 2 * r - 1 ? kLowerHalf : ' ';
        row.Append(glyph);
        row.Append(glyph);
        if (h < 23) row.Append(' ');
      }
      body.push_back(row);
    }
    Line axis;
    // Seven blanks match the blank, the five label places and the blank in front of the bars. The
    // labels line below needs the same margin to stand under its bars.
    AddRepeat(axis, ' ', 7);
    AddColour(axis, kFrameAttr);
    // Each hour is two characters and a gap, without a gap after the last: 71 columns.
    AddRepeat(axis, kUpperHalf, 24 * 3 - 1);
    body.push_back(axis);
    Line labels;
    AddRepeat(labels, ' ', 7);
    AddColour(labels, kHeadingAttr);
    for (int h = 0; h < 24; ++h) {
      labels.Append(TwoDigitsOf(h).view());
      if (h < 23) labels.Append(' ');
    }
    body.push_back(labels);
    body.emplace_back();
    Line note;
    AddColour(note, kValueAttr);
    note.Append(' ');
    note.Append(DecimalText(total).view());
    note.Append(total == 1 ? " Sitzung" : " Sitzungen");
    if (most > 0) {
      note.Append(", die meisten von ");
      note.Append(TwoDigitsOf(busiest).view());
      note.Append(" bis ");
      // The end of the hour, so the last one reads "von 23 bis 24 Uhr".
      note.Append(TwoDigitsOf(busiest + 1).view());
      note.Append(" Uhr (");
      note.Append(DecimalText(most).view());
      note.Append(")");
    }
    body.push_back(note);
    pages.Page(layout.hourCaption.view(), period.view(), body);
  }

  // Silent links.
  const Column silent[4] = {{Or(layout.addressHeading, "Adresse"), 17, false},
                            {Or(layout.systemHeading, "System"), 29, false},
                            {"Zuletzt", 10, false},
                            {"Tage", 5, true}};
  Str since("nicht seit ");
  // The first day of the window, with the last day counted in: a window of 7 days up to 16.12.
  // begins on 10.12.
  since.Append(FullDate(f.lastDay - f.silentWindow + 1).view());
  for (std::size_t first = 0; first == 0 || first < f.silent.size(); first += kRows) {
    std::vector<Line> body(1);
    AddTopFrame(body[0], silent, 4);
    for (std::size_t k = first; k < f.silent.size() && k < first + kRows; ++k) {
      const SilentLink& s = f.silent[k];
      Line row;
      AddCell(row, true, Printable(s.address).view(), silent[0]);
      AddCell(row, false, Printable(s.systemName).view(), silent[1]);
      AddCell(row, false, FullDate(s.lastDay).view(), silent[2]);
      // Days from the last contact to the end of the period, not to the day the bulletin is
      // written.
      AddCell(row, false, CountText(f.lastDay - s.lastDay, 5).view(), silent[3]);
      AddRowEnd(row);
      body.push_back(row);
    }
    body.emplace_back();
    AddBottomFrame(body.back(), silent, 4);
    pages.Page(layout.silentCaption.view(), since.view(), body);
    if (f.silent.empty()) break;
  }
}

namespace {

// ----- The web form -----

class Html {
 public:
  // Collects the page in a buffer and passes it on in larger pieces. The last piece goes out when
  // the object is destroyed, so the output is complete only after that. The output object must
  // therefore outlive this one.
  explicit Html(FormOutput& out) : out_(out) {}
  ~Html() { Flush(); }
  // For the page's own markup, which goes out unescaped and must already be UTF-8. Names and other
  // values belong in Text. The buffer is tested only here and may grow past the limit through Text
  // and Number.
  void Raw(std::string_view s) {
    buffer_.append(s);
    if (buffer_.size() > 8192) Flush();
  }
  // A code page 437 text: UTF-8, markup escaped, control bytes as '?'.
  void Text(std::string_view s) {
    for (char c : s) buffer_.append(HtmlTextOf(c));
  }
  void Number(std::int64_t n) { buffer_.append(DecimalText(n).view()); }
  void Flush() {
    if (!buffer_.empty()) out_.Write(buffer_);
    buffer_.clear();
  }

 private:
  FormOutput& out_;
  std::string buffer_;
};

// The class names are shared with the code below: "num" and "name" for cells, "s" and "b" for the
// bars, "axis" for the base line. The dark scheme only sets the colour variables anew, so rules
// should name variables, not colours.
constexpr std::string_view kStyle =
    "<style>\n"
    ":root { color-scheme: light dark; --fg: #1c1e21; --bg: #fbfbfa; --muted: #5a5f66;\n"
    "  --line: #d3d7dd; --head: #e6ebf2; --stripe: #f2f4f7; --accent: #1f5fae; --bar: #2a8fbd;\n"
    "  --bytes: #a2479b; }\n"
    "@media (prefers-color-scheme: dark) {\n"
    "  :root { --fg: #e3e5e8; --bg: #15171a; --muted: #a2a8b0; --line: #353a42;\n"
    "    --head: #232a34; --stripe: #1b1e23; --accent: #7fb2f0; --bar: #5cc3ee; --bytes: #e08ad8; "
    "} }\n"
    "body { margin: 0 auto; padding: 1.5rem 1rem; max-width: 62rem; color: var(--fg);\n"
    "  background: var(--bg); font: 1rem/1.45 system-ui, -apple-system, 'Segoe UI', sans-serif; }\n"
    "h1 { margin: 0; font-size: 1.5rem; line-height: 1.25; color: var(--accent); }\n"
    "h2 { margin: 1.6rem 0 .5rem; font-size: 1.15rem; }\n"
    "header p { margin: .2rem 0 1rem; color: var(--muted); }\n"
    ".scroll { overflow-x: auto; }\n"
    "table { width: 100%; border-collapse: collapse; font-variant-numeric: tabular-nums; }\n"
    "th, td { padding: .35rem .6rem; border-bottom: 1px solid var(--line); text-align: left;\n"
    "  white-space: nowrap; }\n"
    "thead th { background: var(--head); font-weight: 600; }\n"
    "tbody tr:nth-child(even) { background: var(--stripe); }\n"
    "td.name { white-space: normal; }\n"
    ".num { text-align: right; }\n"
    "svg { display: block; max-width: 100%; height: auto; margin: .3rem 0 .8rem; }\n"
    "p.chart { margin: .8rem 0 0; color: var(--muted); font-size: .9rem; }\n"
    "svg text { fill: var(--muted); font-size: 10px; }\n"
    "svg .s { fill: var(--bar); }\n"
    "svg .b { fill: var(--bytes); }\n"
    "svg .axis { stroke: var(--line); }\n"
    "footer { margin-top: 1.5rem; color: var(--muted); font-size: .9rem; }\n"
    "</style>\n";

// The class goes out as raw markup and should be a fixed word; the text is escaped.
void HtmlCell(Html& w, std::string_view text, const char* cls = nullptr) {
  if (cls != nullptr) {
    w.Raw("<td class=\"");
    w.Raw(cls);
    w.Raw("\">");
  } else {
    w.Raw("<td>");
  }
  w.Text(text);
  w.Raw("</td>");
}

// Leaves the table body open: the caller writes the rows and then closes both tbody and table. The
// flag marks a number column, whose cells need the class "num" as well to line up with the
// heading.
void HeadRow(Html& w, std::initializer_list<std::pair<std::string_view, bool>> headings) {
  w.Raw("<thead>\n<tr>");
  for (const auto& [text, number] : headings) {
    w.Raw(number ? "<th scope=\"col\" class=\"num\">" : "<th scope=\"col\">");
    w.Text(text);
    w.Raw("</th>");
  }
  w.Raw("</tr>\n</thead>\n<tbody>\n");
}

void EmptyRow(Html& w, int columns, std::string_view text) {
  // The cell has to span the whole table, so the count must follow the number of headings given to
  // HeadRow.
  w.Raw("<tr><td colspan=\"");
  w.Number(columns);
  w.Raw("\">");
  w.Text(text);
  w.Raw("</td></tr>\n");
}

// A bar chart: one bar per value, its label under it, its value as the
// bar's title (a tooltip without any script).
void BarChart(Html& w, std::string_view label, const std::vector<std::int64_t>& values,
              const std::vector<Str>& labels, const std::vector<Str>& titles, const char* cls) {
  // In units of the drawing: bars up to 120 high, 24 across for each value. The 16 units added to
  // the height below make room for the labels. Labels and titles are read by the index of the
  // value, so both lists must be at least as long as the values.
  constexpr int kHeight = 120;
  constexpr int kBarRoom = 24;
  const int width = static_cast<int>(values.size()) * kBarRoom;
  std::int64_t most = 0;
  for (std::int64_t v : values) most = std::max(most, v);
  w.Raw("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ");
  w.Number(width);
  w.Raw(" ");
  w.Number(kHeight + 16);
  // Every chart at the same scale, so that the week's seven bars are not
  // stretched across the page; one wider than the page is made narrower.
  w.Raw("\" width=\"");
  // One and a half pixels for each unit: seven days are 168 units and 252 pixels wide, 24 hours
  // 576 units and 864 pixels.
  w.Number(width * 3 / 2);
  w.Raw("\" height=\"");
  w.Number((kHeight + 16) * 3 / 2);
  w.Raw("\" role=\"img\" aria-label=\"");
  w.Text(label);
  w.Raw("\">\n");
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Rounded up like the bars of the pages, so a value above zero is at least one unit high: 1
    // against 1000 gives (120 + 999) / 1000 = 1. With nothing to show, the test avoids a division
    // by zero.
    const std::int64_t h = most > 0 ? (values[i] * kHeight + most - 1) / most : 0;
    const int x = static_cast<int>(i) * kBarRoom;
    w.Raw("<rect class=\"");
    w.Raw(cls);
    w.Raw("\" x=\"");
    // Three units free on each side of an 18-unit bar make up its 24 units of room.
    w.Number(x + 3);
    w.Raw("\" y=\"");
    // SVG counts y downwards, so a bar starts at its top edge and reaches down to the axis at 120.
    w.Number(kHeight - h);
    w.Raw("\" width=\"");
    w.Number(kBarRoom - 6);
    w.Raw("\" height=\"");
    w.Number(h);
    w.Raw("\"><title>");
    w.Text(titles[i].view());
    w.Raw("</title></rect>\n<text x=\"");
    w.Number(x + kBarRoom / 2);
    w.Raw("\" y=\"");
    w.Number(kHeight + 12);
    w.Raw("\" text-anchor=\"middle\">");
    w.Text(labels[i].view());
    w.Raw("</text>\n");
  }
  w.Raw("<line class=\"axis\" x1=\"0\" y1=\"");
  w.Number(kHeight);
  w.Raw("\" x2=\"");
  w.Number(width);
  w.Raw("\" y2=\"");
  w.Number(kHeight);
  w.Raw("\"/>\n</svg>\n");
}

}  // namespace

void WritePeriodHtml(const PeriodLayout& layout, const PeriodFigures& f, FormOutput& out) {
  Html w(out);
  const Str period = PeriodText(f.firstDay, f.lastDay);
  w.Raw(
      "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"color-scheme\" content=\"light dark\">\n"
      "<meta name=\"generator\" content=\"mivok\">\n<title>");
  w.Text(layout.title.view());
  if (!layout.bbsName.empty()) {
    // An en dash already in UTF-8. It has to go through Raw, since Text would read its three bytes
    // as code page 437 letters.
    w.Raw(" \xE2\x80\x93 ");
    w.Text(layout.bbsName.view());
  }
  w.Raw("</title>\n");
  w.Raw(kStyle);
  w.Raw("</head>\n<body>\n<header>\n<h1>");
  w.Text(layout.title.view());
  w.Raw("</h1>\n<p>");
  if (!layout.bbsName.empty()) {
    w.Text(layout.bbsName.view());
    w.Raw(" \xC2\xB7 ");
  }
  w.Text(period.view());
  w.Raw("</p>\n</header>\n<main>\n");

  // Links.
  w.Raw("<section>\n<h2>");
  w.Text(layout.linkCaption.view());
  w.Raw("</h2>\n<div class=\"scroll\">\n<table>\n");
  HeadRow(w, {{Or(layout.addressHeading, "Adresse"), false},
              {Or(layout.systemHeading, "System"), false},
              {"Ein", true},
              {"Aus", true},
              {Or(layout.sentHeading, "Gesendet"), true},
              {Or(layout.receivedHeading, "Empfang"), true},
              {"Fehl", true},
              {"Zuletzt", false}});
  for (const LinkFigures& l : f.links) {
    w.Raw("<tr>");
    HtmlCell(w, l.address);
    HtmlCell(w, l.systemName, "name");
    // The web form has room for the full counts, so nothing is shortened to "12k" as in the page
    // tables.
    HtmlCell(w, DecimalText(l.inbound).view(), "num");
    HtmlCell(w, DecimalText(l.outbound).view(), "num");
    HtmlCell(w, FormatBytes(static_cast<double>(l.sent)).view(), "num");
    HtmlCell(w, FormatBytes(static_cast<double>(l.received)).view(), "num");
    HtmlCell(w, DecimalText(l.failed).view(), "num");
    Str last = FullDate(l.lastDay);
    last.Append(' ');
    // The minute of the day split into hours and minutes: 615 gives "10:15".
    last.Append(TwoDigitsOf(l.lastMinute / 60).view());
    last.Append(':');
    last.Append(TwoDigitsOf(l.lastMinute % 60).view());
    HtmlCell(w, last.view());
    w.Raw("</tr>\n");
  }
  if (f.links.empty()) EmptyRow(w, 8, "Keine Sitzungen in diesem Zeitraum.");
  w.Raw("</tbody>\n</table>\n</div>\n</section>\n");

  // Days: two charts, then the figures.
  w.Raw("<section>\n<h2>");
  w.Text(layout.dayCaption.view());
  w.Raw("</h2>\n");
  // One entry per day in each of the five lists, pushed together in the loop, since BarChart
  // matches them by index. Both charts share the day labels.
  std::vector<std::int64_t> sessions, bytes;
  std::vector<Str> labels, sessionTitles, byteTitles;
  for (const DayFigures& d : f.days) {
    sessions.push_back(d.sessions);
    bytes.push_back(d.bytes);
    labels.push_back(TwoDigitsOf(DateOfDayNumber(d.day).day));
    Str t = DayLabel(d.day);
    t.Append(": ");
    // Copied while it holds only the day and the colon, so both titles start alike and then go on
    // with sessions or bytes.
    Str b = t;
    t.Append(DecimalText(d.sessions).view());
    t.Append(" Sitzungen");
    b.Append(FormatBytes(static_cast<double>(d.bytes)).view());
    sessionTitles.push_back(t);
    byteTitles.push_back(b);
  }
  // Two charts of the same days: each says what it counts.
  w.Raw("<p class=\"chart\">Sitzungen</p>\n");
  BarChart(w, "Sitzungen pro Tag", sessions, labels, sessionTitles, "s");
  w.Raw("<p class=\"chart\">Bytes</p>\n");
  BarChart(w, "Bytes pro Tag", bytes, labels, byteTitles, "b");
  w.Raw("<div class=\"scroll\">\n<table>\n");
  HeadRow(w, {{"Tag", false}, {"Sitzungen", true}, {"Bytes", true}, {"Fehl", true}});
  for (const DayFigures& d : f.days) {
    w.Raw("<tr>");
    HtmlCell(w, DayLabel(d.day).view());
    HtmlCell(w, DecimalText(d.sessions).view(), "num");
    HtmlCell(w, FormatBytes(static_cast<double>(d.bytes)).view(), "num");
    HtmlCell(w, DecimalText(d.failed).view(), "num");
    w.Raw("</tr>\n");
  }
  w.Raw("</tbody>\n</table>\n</div>\n</section>\n");

  // Hours.
  w.Raw("<section>\n<h2>");
  w.Text(layout.hourCaption.view());
  w.Raw("</h2>\n");
  std::vector<std::int64_t> hours;
  std::vector<Str> hourLabels, hourTitles;
  for (int h = 0; h < 24; ++h) {
    hours.push_back(f.hours[h]);
    hourLabels.push_back(TwoDigitsOf(h));
    Str t = TwoDigitsOf(h);
    t.Append("-");
    t.Append(TwoDigitsOf(h + 1).view());
    t.Append(" Uhr: ");
    t.Append(DecimalText(f.hours[h]).view());
    t.Append(" Sitzungen");
    hourTitles.push_back(t);
  }
  BarChart(w, "Sitzungen nach Stunde", hours, hourLabels, hourTitles, "s");
  w.Raw("</section>\n");

  // Silent links.
  w.Raw("<section>\n<h2>");
  w.Text(layout.silentCaption.view());
  w.Raw("</h2>\n<div class=\"scroll\">\n<table>\n");
  HeadRow(w, {{Or(layout.addressHeading, "Adresse"), false},
              {Or(layout.systemHeading, "System"), false},
              {"Zuletzt", false},
              {"Tage", true}});
  for (const SilentLink& s : f.silent) {
    w.Raw("<tr>");
    HtmlCell(w, s.address);
    HtmlCell(w, s.systemName, "name");
    HtmlCell(w, FullDate(s.lastDay).view());
    HtmlCell(w, DecimalText(f.lastDay - s.lastDay).view(), "num");
    w.Raw("</tr>\n");
  }
  if (f.silent.empty()) EmptyRow(w, 4, "Keine.");
  w.Raw("</tbody>\n</table>\n</div>\n</section>\n</main>\n<footer>\n<p>");
  std::int64_t total = 0;
  // The total is added up from the days of the period, while the hour page of the bulletin sums
  // the hours.
  for (const DayFigures& d : f.days) total += d.sessions;
  w.Number(total);
  w.Raw(total == 1 ? " Sitzung" : " Sitzungen");
  w.Raw(", ");
  w.Number(f.failedCalls);
  w.Raw(f.failedCalls == 1 ? " Anruf" : " Anrufe");
  w.Raw(" ohne Verbindung, ");
  w.Number(f.unended);
  w.Raw(f.unended == 1 ? " Sitzung" : " Sitzungen");
  w.Raw(" ohne Ende im Log</p>\n</footer>\n</body>\n</html>\n");
}

namespace {

// A form file of the run: its bytes go to the file, a failure stops the run.
class FormFile final : public FormOutput {
 public:
  // Keeps the name as a view and the stop by reference, so both must outlive the object. It does
  // not close the handle.
  FormFile(Platform& sys, const ErrorStop& stop, FileHandle h, std::string_view name)
      : sys_(sys), stop_(stop), h_(h), name_(name) {}
  void Write(std::string_view bytes) override {
    const int err = sys_.Write(h_, bytes.data(), bytes.size());
    // The stop does not return, so a caller of Write can go on without looking for an error.
    if (err != kErrNone) RuntimeErrorStop(stop_, err, name_);
  }

 private:
  Platform& sys_;
  const ErrorStop& stop_;
  FileHandle h_;
  std::string_view name_;
};

// The AVATAR file and its line-by-line forms.
class BulletinLines final : public PeriodLineSink {
 public:
  BulletinLines(Platform& sys, const ErrorStop& stop, FileHandle h, std::string_view name,
                BulletinForms& forms)
      : sys_(sys), stop_(stop), h_(h), name_(name), forms_(forms) {}
  void Line(std::string_view avatarLine) override {
    // The forms get the line without its line end; the CR and LF are added only to the copy that
    // goes to the AVATAR file.
    WriteFormLines(sys_, stop_, forms_, avatarLine);
    Str line(avatarLine);
    line.Append("\r\n");
    const int err = sys_.Write(h_, line.data, line.size());
    if (err != kErrNone) RuntimeErrorStop(stop_, err, name_);
  }

 private:
  Platform& sys_;
  const ErrorStop& stop_;
  FileHandle h_;
  std::string_view name_;
  BulletinForms& forms_;
};

}  // namespace

int WritePeriodBulletin(Platform& sys, const ErrorStop& stop, const PeriodLayout& layout,
                        const PeriodFigures& figures, Str* writtenInPlace, int inPlaceRoom) {
  // The two parts are joined as they are, so the directory must bring its own separator at the
  // end.
  Str name = layout.directory;
  name.Append(layout.fileName.view());
  FileHandle h = kNoFile;
  // Written as a replacement, not under the final name yet. A failed write stops the run before
  // CommitReplacements is reached.
  int err = sys.CreateReplacement(name.view(), &h);
  if (err != kErrNone) RuntimeErrorStop(stop, err, name.view());
  BulletinForms forms;
  CreateForms(sys, stop, layout.forms, forms, layout.directory.view(), layout.fileName.view());

  BulletinLines lines(sys, stop, h, name.view(), forms);
  WritePeriodPages(layout, figures, lines);
  // The HTML is not made line by line from the pages but written from the figures, into the handle
  // CreateForms opened for it. Without such a handle this step is left out.
  constexpr int kHtml = static_cast<int>(FormKind::kHtml);
  if (forms.handles[kHtml] != kNoFile) {
    FormFile html(sys, stop, forms.handles[kHtml], forms.names[kHtml].view());
    WritePeriodHtml(layout, figures, html);
  }

  // The bulletin and its forms go in place as one set (replace_set.h).
  FileHandle handles[1 + kFormKinds] = {h};
  // Handles and names run in step, with the bulletin at index 0 and the open forms after it. The
  // names are pointers into name and forms, so both have to stay in place until the end of the
  // function.
  const Str* names[1 + kFormKinds] = {&name};
  int n = 1;
  for (int i = 0; i < kFormKinds; ++i) {
    if (forms.handles[i] == kNoFile) continue;
    handles[n] = forms.handles[i];
    names[n++] = &forms.names[i];
    // The handle now belongs to the set for the commit, so forms must no longer hold it.
    forms.handles[i] = kNoFile;
  }
  bool held[1 + kFormKinds] = {};
  const CommitResult r = CommitReplacements(sys, layout.directory.view(), handles, n, held);
  if (r.error != kErrNone) {
    // A negative index means that the error belongs to no file of the set; the journal is named
    // then. Otherwise the index picks the name of the file that failed.
    RuntimeErrorStop(stop, r.error, r.failed < 0 ? r.journal.view() : names[r.failed]->view());
  }
  int inPlace = 0;
  // Copies out the names of the files marked in held, the bulletin first. Names beyond inPlaceRoom
  // are left out and not counted, so the result never exceeds the room; with a room of 0
  // writtenInPlace is not touched.
  for (int i = 0; i < n; ++i)
    if (held[i] && inPlace < inPlaceRoom) writtenInPlace[inPlace++] = *names[i];
  return inPlace;
}

}  // namespace mivok
