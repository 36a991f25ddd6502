// The HTML form of a bulletin: a web page with one table of the day's
// sessions, for the BBS's web site.
//
// The page stands alone: no script, no font or picture from elsewhere, a
// small style sheet of its own that follows the browser's light or dark
// theme and lets the table scroll sideways on a narrow screen rather than the
// page.  Pieces are gathered in one fixed line buffer and handed out when it
// fills.
#include "bulletin/forms.h"
#include "logscan/logscan.h"
#include "platform/cp437.h"
#include "tables/tables.h"
#include "text/helpers.h"

namespace mivok {

namespace {

constexpr std::string_view kDefaultHeadings[6] = {"Start", "System",   "Adresse",
                                                  "Bps",   "Gesendet", "Empfang"};
// Columns that hold numbers and stand right-aligned.
constexpr bool kNumberColumn[6] = {false, false, false, true, true, true};

// The characters markup gives a meaning to, and how text writes them.
struct Entity {
  char ch;
  const char* text;
};
constexpr Entity kEntities[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"}};

}  // namespace

std::string_view HtmlTextOf(char c) {
  for (const Entity& e : kEntities)
    if (e.ch == c) return e.text;
  const auto ch = static_cast<unsigned char>(c);
  if (ch < 0x20 || ch == 0x7F) return "?";
  return kCp437Utf8[ch];
}

namespace {

constexpr std::string_view kHead1 =
    "<!DOCTYPE html>\n"
    "<html lang=\"de\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta name=\"color-scheme\" content=\"light dark\">\n"
    "<meta name=\"generator\" content=\"mivok\">\n"
    "<title>";

constexpr std::string_view kHead2 =
    "</title>\n"
    "<style>\n"
    ":root { color-scheme: light dark; --fg: #1c1e21; --bg: #fbfbfa; --muted: #5a5f66;\n"
    "  --line: #d3d7dd; --head: #e6ebf2; --stripe: #f2f4f7; --accent: #1f5fae; }\n"
    "@media (prefers-color-scheme: dark) {\n"
    "  :root { --fg: #e3e5e8; --bg: #15171a; --muted: #a2a8b0; --line: #353a42;\n"
    "    --head: #232a34; --stripe: #1b1e23; --accent: #7fb2f0; } }\n"
    "body { margin: 0 auto; padding: 1.5rem 1rem; max-width: 62rem; color: var(--fg);\n"
    "  background: var(--bg); font: 1rem/1.45 system-ui, -apple-system, 'Segoe UI', sans-serif; }\n"
    "h1 { margin: 0; font-size: 1.5rem; line-height: 1.25; color: var(--accent); }\n"
    "header p { margin: .2rem 0 1rem; color: var(--muted); }\n"
    "nav { margin: -.6rem 0 1rem; }\n"
    "a { color: var(--accent); }\n"
    ".scroll { overflow-x: auto; }\n"
    "table { width: 100%; border-collapse: collapse; font-variant-numeric: tabular-nums; }\n"
    "th, td { padding: .35rem .6rem; border-bottom: 1px solid var(--line); text-align: left;\n"
    "  white-space: nowrap; }\n"
    "thead th { background: var(--head); font-weight: 600; }\n"
    "tbody tr:nth-child(even) { background: var(--stripe); }\n"
    "td.name { white-space: normal; }\n"
    "tfoot th, tfoot td { font-weight: 600; border-top: 2px solid var(--line); border-bottom: 0; "
    "}\n"
    ".num { text-align: right; }\n"
    "footer { margin-top: 1rem; color: var(--muted); font-size: .9rem; }\n"
    // On a phone each session takes two lines: time and name, then under
    // the name the address, speed and amounts; the headings the same way.
    "@media (max-width: 36rem) {\n"
    "  body { padding: 1rem .5rem; font-size: .9rem; }\n"
    "  h1 { font-size: 1.2rem; }\n"
    "  table, thead, tbody, tfoot { display: block; }\n"
    "  tr { display: grid; grid-template-columns: 2.6rem minmax(0, 1fr) 2.2rem 4.4rem 4.4rem;\n"
    "    column-gap: .35rem; padding: .35rem .4rem; border-bottom: 1px solid var(--line); }\n"
    "  thead tr { background: var(--head); font-size: .85rem; }\n"
    "  th, td { padding: 0; border: 0; background: none; }\n"
    "  tr > :nth-child(2) { grid-column: 2 / 6; font-weight: 600; }\n"
    "  tr > :nth-child(3) { grid-column: 2; overflow-wrap: anywhere; white-space: normal; }\n"
    "  td.none { grid-column: 1 / -1; font-weight: normal; }\n"
    // The totals on one line: the count under time, name and speed.
    "  tfoot tr { border-top: 2px solid var(--line); }\n"
    "  tfoot th, tfoot td { border: 0; }\n"
    "  tfoot tr > :nth-child(1) { grid-column: 1 / 4; }\n"
    "  tfoot tr > :nth-child(2) { grid-column: 4; }\n"
    "  tfoot tr > :nth-child(3) { grid-column: 5; } }\n"
    "</style>\n"
    "</head>\n"
    "<body>\n"
    "<header>\n"
    "<h1>";

// Gathers the page in the line buffer; hands it out before a piece might
// not fit.
class HtmlWriter {
 public:
  explicit HtmlWriter(FormOutput& out) : out_(out) {}

  // Markup of the program's own, as it is.
  void Raw(std::string_view s) {
    if (line_.len + s.size() > FormLine::kCapacity) Flush();
    if (s.size() > FormLine::kCapacity) {
      out_.Write(s);
    } else {
      line_.Append(s);
    }
  }

  // A text of code page 437: UTF-8, markup characters escaped, control
  // bytes shown as '?'.
  void Text(std::string_view s) {
    for (char c : s) {
      if (line_.len + 8 > FormLine::kCapacity) Flush();
      line_.Append(HtmlTextOf(c));
    }
  }

  void Number(int n) {
    if (line_.len + 12 > FormLine::kCapacity) Flush();
    line_.AppendNumber(n);
  }

  void Flush() {
    if (line_.len > 0) out_.Write(line_.view());
    line_.len = 0;
  }

 private:
  FormOutput& out_;
  FormLine line_;
};

void WriteCell(HtmlWriter& w, int column, std::string_view value) {
  if (kNumberColumn[column]) {
    w.Raw("<td class=\"num\">");
  } else if (column == 1) {
    w.Raw("<td class=\"name\">");  // long names may wrap on a narrow screen
  } else {
    w.Raw("<td>");
  }
  w.Text(value);
  w.Raw("</td>");
}

// A year in four digits at least, as a date in HTML must have it (0999).
void WriteYear(HtmlWriter& w, int year) {
  for (int place = 1000; place > 1 && year < place; place /= 10) w.Raw("0");
  w.Number(year);
}

Str Two(int n) {
  return TwoDigits(static_cast<std::uint16_t>(n));
}

// "2026-12-17", as the datetime of a <time> has it.
void WriteIsoDate(HtmlWriter& w, const Date& day) {
  WriteYear(w, day.year);
  w.Raw("-");
  w.Raw(Two(day.month).view());
  w.Raw("-");
  w.Raw(Two(day.day).view());
}

// "17.12.2026", as the page shows a day.
Str DottedDate(const Date& day) {
  Str text = Two(day.day);
  text.Append('.');
  text.Append(Two(day.month).view());
  text.Append('.');
  for (int place = 1000; place > 1 && day.year < place; place /= 10) text.Append('0');
  text.Append(DecimalText(day.year).view());
  return text;
}

void WriteDate(HtmlWriter& w, const Date& day) {
  w.Raw("<time datetime=\"");
  WriteIsoDate(w, day);
  w.Raw("\">");
  w.Raw(DottedDate(day).view());
  w.Raw("</time>");
}

// "Erstellt am 18.12.2026 um 00:05", the moment in its <time>.
void WriteMade(HtmlWriter& w, const LocalTime& made) {
  Str clock = Two(made.hour);
  clock.Append(':');
  clock.Append(Two(made.minute).view());
  w.Raw("Erstellt am <time datetime=\"");
  WriteIsoDate(w, made.date);
  w.Raw("T");
  w.Raw(clock.view());
  w.Raw("\">");
  w.Raw(DottedDate(made.date).view());
  w.Raw(" um ");
  w.Raw(clock.view());
  w.Raw("</time>");
}

void WriteSessionCount(HtmlWriter& w, int count) {
  w.Number(count);
  w.Raw(count == 1 ? " Sitzung" : " Sitzungen");
}

// A link's target: letters, digits, "-._~" and the "/" between the parts as
// they are, every other byte of the name percent-encoded.
void WriteHref(HtmlWriter& w, std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      w.Raw(std::string_view(&c, 1));
    } else {
      const char escaped[3] = {'%', kHex[b >> 4], kHex[b & 15]};
      w.Raw(std::string_view(escaped, 3));
    }
  }
}

}  // namespace

void WriteHtmlForm(const HtmlPage& page, const SessionTable& table, FormOutput& out) {
  constexpr std::string_view kDash = " \xE2\x80\x93 ";  // en dash
  HtmlWriter w(out);
  // A title that names the day (%D) needs it no second time.
  const Str day = DottedDate(page.day);
  const bool titleHasDay = page.title.find(day.view()) != std::string_view::npos;
  w.Raw(kHead1);
  w.Text(page.title);
  if (!titleHasDay && page.bbsName.find(day.view()) == std::string_view::npos) {
    w.Raw(kDash);
    w.Raw(day.view());
  }
  if (!page.bbsName.empty()) {
    w.Raw(kDash);
    w.Text(page.bbsName);
  }
  w.Raw(kHead2);
  w.Text(page.title);
  if (!titleHasDay) {
    w.Raw(kDash);
    WriteDate(w, page.day);
  }
  w.Raw("</h1>\n");
  if (!page.bbsName.empty()) {
    w.Raw("<p>");
    w.Text(page.bbsName);
    w.Raw("</p>\n");
  }
  if (!page.otherPath.empty()) {
    w.Raw("<nav><a href=\"");
    WriteHref(w, page.otherPath);
    w.Raw("\">");
    w.Text(page.otherTitle);
    w.Raw("</a></nav>\n");
  }
  w.Raw("</header>\n<main>\n<div class=\"scroll\">\n<table>\n<thead>\n<tr>");
  for (int c = 0; c < 6; ++c) {
    w.Raw(kNumberColumn[c] ? "<th scope=\"col\" class=\"num\">" : "<th scope=\"col\">");
    w.Text(page.headings[c].empty() ? kDefaultHeadings[c] : page.headings[c]);
    w.Raw("</th>");
  }
  w.Raw("</tr>\n</thead>\n<tbody>\n");

  const int count = TableCount(table);
  for (int k = 1; k <= count; ++k) {
    const SessionRecord& r = RecordAt(table, k);
    // As on the screen: values without blanks around them, the address
    // without the domain after "@".
    Str address = Trimmed(r.address.view());
    const std::size_t at = address.view().find('@');
    if (at != std::string_view::npos) address = address.view().substr(0, at);
    w.Raw("<tr>");
    WriteCell(w, 0, Trimmed(r.startTime.view()).view());
    WriteCell(w, 1, Trimmed(r.systemName.view()).view());
    WriteCell(w, 2, address.view());
    WriteCell(w, 3, Trimmed(r.speed.view()).view());
    WriteCell(w, 4, Trimmed(r.sent.view()).view());
    WriteCell(w, 5, Trimmed(r.received.view()).view());
    w.Raw("</tr>\n");
  }
  if (count == 0) {
    // A table body needs a row; this one says that the day had none.
    w.Raw("<tr><td class=\"none\" colspan=\"6\">Keine Sitzungen an diesem Tag.</td></tr>\n");
  }
  w.Raw("</tbody>\n<tfoot>\n<tr><th scope=\"row\" colspan=\"4\">");
  WriteSessionCount(w, count);
  w.Raw("</th>");
  WriteCell(w, 4, FormatBytes(table.sentBytes).view());
  WriteCell(w, 5, FormatBytes(table.receivedBytes).view());
  w.Raw("</tr>\n</tfoot>\n</table>\n</div>\n</main>\n<footer>\n<p>");
  WriteDate(w, page.day);
  w.Raw(": ");
  WriteSessionCount(w, count);
  w.Raw("</p>\n<p>");
  WriteMade(w, page.made);
  w.Raw("</p>\n</footer>\n</body>\n</html>\n");
  w.Flush();
}

}  // namespace mivok
