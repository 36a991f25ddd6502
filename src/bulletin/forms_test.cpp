// The ANSI, plain-text and HTML forms of the bulletins.
//
// The line translations are checked on single codes; whole forms on small
// tables (one page, two pages, none, a name with markup characters and
// control bytes) against bytes put together here from the layout of a page,
// as a caller's terminal or a browser is to get them.  The AVATAR bulletins
// must come out the same whether forms are written or not.
#include "bulletin/forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "bulletin/bulletin.h"
#include "errors/messages.h"
#include "platform/platform_memory.h"
#include "support/bulletin_fixture.h"
#include "tables/tables.h"

namespace mivok {
namespace {

using namespace std::string_literals;

class Collect final : public FormOutput {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

// ----- Names -----

TEST(FormNameTest, ReplacesOrAddsTheExtension) {
  const struct {
    const char* bulletin;
    FormKind kind;
    const char* form;
  } cases[] = {
      {"MAILIN.AVT", FormKind::kAnsi, "MAILIN.ANS"},
      {"MAILIN.AVT", FormKind::kAscii, "MAILIN.ASC"},
      {"MAILIN.AVT", FormKind::kHtml, "MAILIN.HTM"},
      {"MAILIN", FormKind::kAnsi, "MAILIN.ANS"},
      {"MAILIN.", FormKind::kAscii, "MAILIN.ASC"},
      {"mail.in.bbs", FormKind::kHtml, "mail.in.HTM"},
      {"BULL.DIR\\MAILIN", FormKind::kAnsi, "BULL.DIR\\MAILIN.ANS"},
      {"bull.dir/mailin", FormKind::kAnsi, "bull.dir/mailin.ANS"},
      {"", FormKind::kHtml, ".HTM"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormName(c.bulletin, c.kind).view(), c.form) << c.bulletin;
  }
  // A name that fills the whole text keeps room for nothing more: cut.
  const std::string longName(255, 'A');
  EXPECT_EQ(FormName(longName, FormKind::kAnsi).size(), 255u);
}

// The way from one web page to the other, both names in the bulletins'
// directory: what a browser must follow from the first page's address.
TEST(FormLinkPathTest, TheOtherPageRelativeToTheFirstOnesDirectory) {
  // Fifty directories down: the way up takes 150 characters.
  std::string deep;
  for (int i = 0; i < 50; ++i) deep += "x/";
  const struct {
    const char* what;
    std::string from, to, path;
  } cases[] = {
      {"side by side", "MAILIN.AVT", "MAILOUT.AVT", "MAILOUT.HTM"},
      {"without extensions", "MAILIN", "mailout", "mailout.HTM"},
      {"into a directory", "MAILIN.AVT", "out\\MAILOUT.AVT", "out/MAILOUT.HTM"},
      {"out of one", "in\\MAILIN.AVT", "MAILOUT.AVT", "../MAILOUT.HTM"},
      {"shared directories need no step", "web/day/IN.BBS", "web\\day\\OUT.BBS", "OUT.HTM"},
      {"over to a neighbour", "web/in/IN.BBS", "web/out/x/OUT.BBS", "../out/x/OUT.HTM"},
      {"\".\", doubled and leading separators", "./in//IN.BBS", "\\in\\.\\OUT.BBS", "OUT.HTM"},
      {"\"..\" taken back with its part", "in/x/../IN.BBS", "in/OUT.BBS", "OUT.HTM"},
      {"the other one above", "IN.BBS", "../pub/OUT.BBS", "../pub/OUT.HTM"},
      {"both above alike", "../pub/IN.BBS", "../pub/OUT.BBS", "OUT.HTM"},
      {"from above to below", "../pub/IN.BBS", "OUT.BBS", ""},
      {"from further above", "../../IN.BBS", "../OUT.BBS", ""},
      {"a drive", "IN.BBS", "D:OUT.BBS", ""},
      {"a drive on the first", "C:\\IN.BBS", "OUT.BBS", ""},
      {"a way as long as a name can be", deep + "IN", std::string(101, 'b'),
       [&deep] {
         std::string up;
         for (int i = 0; i < 50; ++i) up += "../";
         return up + std::string(101, 'b') + ".HTM";
       }()},
      {"a way longer than a name", deep + "IN", std::string(102, 'b'), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormLinkPath(c.from, c.to).view(), c.path) << c.what;
  }
}

// ----- One line at a time -----

// One AVATAR line and what its form makes of it, without the line end.
struct LineCase {
  const char* what;
  std::string avatar;
  std::string form;
};

// Each line written on its own (a fresh state each), ending in CR LF.
template <typename WriteLine>
void ExpectLines(const std::vector<LineCase>& cases, WriteLine write) {
  for (const LineCase& c : cases) {
    Collect out;
    write(c.avatar, out);
    EXPECT_EQ(out.text, c.form + "\r\n") << c.what;
  }
}

TEST(AnsiLineTest, EachCodeBecomesItsEscapeSequence) {
  ExpectLines(
      {
          {"plain text", "abc", "abc"},
          {"colour with the DLE escape, bright foreground through bold", "\x16\x01\x10\x89"s,
           "\x1b[0;1;34;40m"},
          {"colour without the escape", "\x16\x01\x03"s, "\x1b[0;36;40m"},
          {"red and blue trade places; the blink bit of the attribute is no blink",
           "\x16\x01\x10\x97\x16\x01\x10\x4C"s, "\x1b[0;37;44m\x1b[0;1;31;41m"},
          {"repeat written out", "\x19\xC4\x05"s, "\xC4\xC4\xC4\xC4\xC4"},
          {"repeat of nothing", "x\x19 \x00y"s, "xy"},
          {"go to", "\x16\x08\x01\x03"s, "\x1b[1;3H"},
          {"go to a two-digit place", "\x16\x08\x17\x50"s, "\x1b[23;80H"},
          {"clear screen and home", "\x0C"s, "\x1b[2J\x1b[H"},
          {"the pause stays for the BBS", "\x01\x0C"s, "\x01\x1b[2J\x1b[H"},
          {"a code cut off by the end of the line", "ab\x16\x01\x10"s, "ab"},
          {"a repeat cut off", "ab\x19\xC4"s, "ab"},
      },
      [](const std::string& avatar, Collect& out) { WriteAnsiLine(avatar, out); });
}

TEST(AsciiLineTest, NoCodesAndTheFrameInAscii) {
  ExpectLines(
      {
          {"frame colour: corners, junctions, lines",
           "\x16\x01\x10\x89\xDA\xC4\xC2\xB3\xC1\xBF\xC0\xD9\x19\xC4\x03"s, "+-+|++++---"},
          {"box characters in a value colour stay", "\x16\x01\x10\x83\xC4\xB3"s, "\xC4\xB3"},
          {"colour and cursor codes leave nothing",
           "a\x16\x01\x10\x8F"
           "b\x16\x08\x01\x03"
           "c"s,
           "abc"},
          {"clear screen is a form feed",
           "\x0C"
           "Kopf"s,
           "\x0C"
           "Kopf"},
          {"the clear screen after the pause is left to the next page", "\x01\x0C"s, "\x01"},
          {"control bytes show as '?'", "a\x1b[1m\x7F\x07z"s, "a?[1m??z"},
          {"trailing blanks left off", "\x16\x01\x10\x8F Titel\x19 \x30(Seite 1/1)\x19 \x04"s,
           " Titel                                                (Seite 1/1)"},
      },
      [](const std::string& avatar, Collect& out) {
        AsciiState state;
        WriteAsciiLine(avatar, state, out);
      });
}

TEST(AsciiLineTest, TheFrameColourCarriesOverToTheNextLine) {
  // A session row begins with its frame before any colour code.
  Collect out;
  AsciiState state;
  WriteAsciiLine("\x16\x01\x10\x89\xBF"s, state, out);
  WriteAsciiLine(" \xB3"s, state, out);
  WriteAsciiLine("\x16\x01\x10\x8F\xB3"s, state, out);
  EXPECT_EQ(out.text, "+\r\n |\r\n\xB3\r\n");
}

// ----- Whole forms of a run -----

const std::string kCrLf = "\r\n";

// The attributes of the page as an ANSI-BBS terminal gets them.
const std::string kHeaderSgr = "\x1b[0;37;44m";     // light grey on blue
const std::string kTitleSgr = "\x1b[0;1;37;40m";    // white
const std::string kFrameSgr = "\x1b[0;1;34;40m";    // light blue
const std::string kHeadingSgr = "\x1b[0;1;32;40m";  // light green
const std::string kValueSgr = "\x1b[0;36;40m";      // cyan
const std::string kPlainSgr = "\x1b[0;37;40m";      // light grey
const std::string kClear = "\x1b[2J\x1b[H";

constexpr int kWidths[6] = {5, 29, 17, 4, 8, 8};

struct Session {
  std::string start, system, address, speed, sent, received;
};

struct Layout {
  std::string bbs = "Die M\x81hle BBS";
  std::string headings[6] = {"Zeit", "System", "Adresse", "Bps", "Gesendet", "Empfang"};
  std::string title = "Eingehende Mail-Sitzungen";
};

std::string Blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}
int Len(const std::string& s) {
  return static_cast<int>(s.size());
}
std::string PageText(int m, int n) {
  return "(Seite " + std::to_string(m) + "/" + std::to_string(n) + ")";
}
// The six values of a row as the page shows them: left-aligned but for the
// two amounts, each filled to its column.
std::vector<std::string> Cells(const Session& s) {
  const std::string v[6] = {s.start, s.system, s.address, s.speed, s.sent, s.received};
  std::vector<std::string> cells;
  for (int i = 0; i < 6; ++i) {
    const std::string fill = i == 0 ? "" : Blanks(kWidths[i] - Len(v[i]));
    cells.push_back(i >= 4 ? fill + v[i] : v[i] + fill);
  }
  return cells;
}

std::string AnsiPage(const Layout& l, const std::vector<Session>& rows, int m, int n) {
  std::string b = kClear + kHeaderSgr + " mivok 1.12 BETA" + std::string(kMakersNotice) +
                  Blanks(42 - Len(l.bbs)) + l.bbs + " \x1b[1;3H" + kTitleSgr + kCrLf;
  b += kCrLf;
  b += " " + kFrameSgr + "\xDA";
  for (int i = 0; i < 6; ++i) {
    if (i > 0) b += kFrameSgr + "\xC2";
    b += kHeadingSgr + l.headings[i] + kFrameSgr +
         std::string(static_cast<std::size_t>(kWidths[i] - Len(l.headings[i])), '\xC4');
  }
  b += kFrameSgr + "\xBF" + kCrLf;
  for (const Session& s : rows) {
    const std::vector<std::string> cells = Cells(s);
    b += " \xB3" + kValueSgr + cells[0];
    for (int i = 1; i < 6; ++i) b += kFrameSgr + "\xB3" + kValueSgr + cells[i];
    b += kFrameSgr + "\xB3" + kCrLf;
  }
  b += " \xC0";
  for (int i = 0; i < 6; ++i) {
    if (i > 0) b += "\xC1";
    b += std::string(static_cast<std::size_t>(kWidths[i]), '\xC4');
  }
  b += "\xD9" + kCrLf;
  for (std::size_t k = rows.size(); k < 17; ++k) b += kCrLf;
  const std::string page = PageText(m, n);
  b += kTitleSgr + " " + l.title + Blanks(63 - Len(l.title)) + page + Blanks(15 - Len(page)) +
       kPlainSgr + kCrLf;
  return b + "\x01" + kClear + kCrLf;
}

std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string AsciiPage(const Layout& l, const std::vector<Session>& rows, int m, int n) {
  auto line = [](const std::string& s) { return RightTrimmed(s) + kCrLf; };
  std::string b =
      line("\x0C mivok 1.12 BETA" + std::string(kMakersNotice) + Blanks(42 - Len(l.bbs)) + l.bbs);
  b += kCrLf;
  std::string top = " +";
  std::string bottom = " +";
  for (int i = 0; i < 6; ++i) {
    top += l.headings[i] +
           std::string(static_cast<std::size_t>(kWidths[i] - Len(l.headings[i])), '-') + "+";
    bottom += std::string(static_cast<std::size_t>(kWidths[i]), '-') + "+";
  }
  b += line(top);
  for (const Session& s : rows) {
    std::string row = " |";
    for (const std::string& cell : Cells(s)) row += cell + "|";
    b += line(row);
  }
  b += line(bottom);
  for (std::size_t k = rows.size(); k < 17; ++k) b += kCrLf;
  b += line(" " + l.title + Blanks(63 - Len(l.title)) + PageText(m, n));
  return b + "\x01" + kCrLf;
}

using PageBuilder = std::string (*)(const Layout&, const std::vector<Session>&, int, int);

std::string Whole(PageBuilder page, const Layout& l, const std::vector<Session>& sessions) {
  const int n = sessions.size() <= 16 ? 1 : static_cast<int>((sessions.size() + 15) / 16);
  std::string s;
  for (int m = 1; m <= n; ++m) {
    std::vector<Session> rows;
    for (std::size_t k = (m - 1) * 16u; k < sessions.size() && k < m * 16u; ++k)
      rows.push_back(sessions[k]);
    s += page(l, rows, m, n);
  }
  return s;
}

Session SessionAt(int i) {
  char time[8];
  std::snprintf(time, sizeof time, "%02d:%02d", i / 60 % 24, i % 60);
  return {time,    "System " + std::to_string(i), "2:240/" + std::to_string(i), "14k4", "1.5 Kb",
          "512  b"};
}

class FormsTest : public test::BulletinTest {
 protected:
  void SetUp() override {
    BulletinTest::SetUp();
    bl.directory = dir_;
    bl.inboundName = "MAILIN.AVT";
    bl.outboundName = "MAILOUT";
    bl.bbsName = layout.bbs;
    bl.inboundTitle = layout.title;
    bl.outboundTitle = "Ausgehend";
    Str* headings[6] = {&bl.startHeading, &bl.systemHeading, &bl.addressHeading,
                        &bl.speedHeading, &bl.sentHeading,   &bl.receivedHeading};
    for (int i = 0; i < 6; ++i) *headings[i] = layout.headings[i];
    bl.forms.ansi = bl.forms.ascii = bl.forms.html = true;
    bl.day = Date{2026, 12, 16};
  }
  void Write() { WriteBulletins(sys, sys.console(), stop, bl, tables, kProgressRow); }
  void Reset() {
    ResetSessionTables(tables);
    ClearSessionTables(tables);
  }
  void Add(const Session& s) {
    AppendSession(tables.inbound, s.start, s.system, s.address, s.speed, s.sent, s.received);
  }
  std::vector<Session> AddSessions(int count) {
    std::vector<Session> sessions;
    for (int i = 0; i < count; ++i) {
      sessions.push_back(SessionAt(i));
      Add(sessions.back());
    }
    return sessions;
  }
  BulletinLayout bl;
  Layout layout;
};

TEST_F(FormsTest, OnePageTwoPagesAndNoneInAnsiAndPlainText) {
  for (int count : {3, 17, 0}) {
    SCOPED_TRACE(count);
    Reset();
    const std::vector<Session> sessions = AddSessions(count);
    Write();
    EXPECT_EQ(Read("MAILIN.ANS"), Whole(AnsiPage, layout, sessions));
    EXPECT_EQ(Read("MAILIN.ASC"), Whole(AsciiPage, layout, sessions));
  }
  EXPECT_EQ(Files(),
            (std::vector<std::string>{"MAILIN.ANS", "MAILIN.ASC", "MAILIN.AVT", "MAILIN.HTM",
                                      "MAILOUT", "MAILOUT.ANS", "MAILOUT.ASC", "MAILOUT.HTM"}));
}

TEST_F(FormsTest, OnlyTheFormsAskedForAreWritten) {
  bl.forms.ansi = false;
  bl.forms.html = false;
  Write();
  EXPECT_EQ(Files(),
            (std::vector<std::string>{"MAILIN.ASC", "MAILIN.AVT", "MAILOUT", "MAILOUT.ASC"}));
}

TEST_F(FormsTest, TheAvatarBulletinsStayTheSame) {
  AddSessions(20);
  bl.forms = FormsWanted{};
  Write();
  const std::string alone = Read("MAILIN.AVT") + Read("MAILOUT");
  bl.forms.ansi = bl.forms.ascii = bl.forms.html = true;
  Reset();
  AddSessions(20);
  Write();
  EXPECT_EQ(Read("MAILIN.AVT") + Read("MAILOUT"), alone);
}

TEST_F(FormsTest, ARemoteNameIsShownNeverObeyed) {
  Add({"00:10", "<b>A&B</b> \"x\" 'y'\x1b[2J\x01\x0C\x7F", "1:2/3@net\x16\x01", "2k4", "---",
       "1.0 Kb"});
  Write();
  const std::string ansi = Read("MAILIN.ANS");
  const std::string plain = Read("MAILIN.ASC");
  const std::string html = Read("MAILIN.HTM");
  // One pause and one form feed a page, and no other control byte but the
  // line ends (and, in ANSI, the escapes of the page itself).
  EXPECT_EQ(std::count(plain.begin(), plain.end(), '\x01'), 1);
  EXPECT_EQ(std::count(plain.begin(), plain.end(), '\x0C'), 1);
  EXPECT_NE(plain.find("|<b>A&B</b> \"x\" 'y'?[2J?\?\?    |1:2/3 "), std::string::npos);
  EXPECT_NE(ansi.find(kValueSgr + "<b>A&B</b> \"x\" 'y'?[2J?\?\?    " + kFrameSgr),
            std::string::npos);
  EXPECT_EQ(std::count(ansi.begin(), ansi.end(), '\x01'), 1);
  EXPECT_NE(html.find("<td class=\"name\">&lt;b&gt;A&amp;B&lt;/b&gt; &quot;x&quot; &#39;y&#39;"
                      "?[2J?\?\?</td><td>1:2/3</td>"),
            std::string::npos);
  for (char c : html) {
    const auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE((b >= 0x20 && b != 0x7F) || b == '\n') << int{b};
  }
}

// The rows of the table body, in order.
std::vector<std::vector<std::string>> BodyRows(const std::string& html) {
  std::vector<std::vector<std::string>> rows;
  const std::size_t begin = html.find("<tbody>");
  const std::size_t end = html.find("</tbody>");
  if (begin == std::string::npos || end == std::string::npos) return rows;
  const std::string body = html.substr(begin, end - begin);
  const std::regex row("<tr>(.*?)</tr>");
  const std::regex cell("<td[^>]*>(.*?)</td>");
  for (auto r = std::sregex_iterator(body.begin(), body.end(), row); r != std::sregex_iterator();
       ++r) {
    const std::string inner = (*r)[1];
    std::vector<std::string> cells;
    for (auto c = std::sregex_iterator(inner.begin(), inner.end(), cell);
         c != std::sregex_iterator(); ++c)
      cells.push_back((*c)[1]);
    rows.push_back(cells);
  }
  return rows;
}

TEST_F(FormsTest, TheWebPageListsEverySessionInOrder) {
  // Appended out of order: the page shows them sorted, as the bulletin does,
  // all on one table however many screen pages they take.
  std::vector<Session> sessions;
  for (int i = 0; i < 20; ++i) sessions.push_back(SessionAt(i));
  for (int i = 19; i >= 0; --i) Add(sessions[static_cast<std::size_t>(i)]);
  bl.day = Date{2026, 3, 5};
  Write();
  const std::string html = Read("MAILIN.HTM");

  const auto rows = BodyRows(html);
  ASSERT_EQ(rows.size(), 20u);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const Session& s = sessions[k];
    EXPECT_EQ(rows[k], (std::vector<std::string>{s.start, s.system, s.address, s.speed, s.sent,
                                                 s.received}));
  }
  // The amounts and the speed stand right-aligned, names may wrap.
  EXPECT_NE(html.find("<td class=\"num\">512  b</td>"), std::string::npos);
  EXPECT_NE(html.find("<th scope=\"col\" class=\"num\">Gesendet</th>"), std::string::npos);
  // Code page 437 becomes UTF-8: 0x81 is u with diaeresis.
  EXPECT_NE(html.find("<title>Eingehende Mail-Sitzungen \xE2\x80\x93 05.03.2026 \xE2\x80\x93 "
                      "Die M\xC3\xBChle BBS</title>"),
            std::string::npos);
  EXPECT_NE(html.find("<h1>Eingehende Mail-Sitzungen \xE2\x80\x93 "
                      "<time datetime=\"2026-03-05\">05.03.2026</time></h1>\n"
                      "<p>Die M\xC3\xBChle BBS</p>\n"
                      "<nav><a href=\"MAILOUT.HTM\">Ausgehend</a></nav>\n</header>"),
            std::string::npos);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("<time datetime=\"2026-03-05\">05.03.2026</time>: 20 Sitzungen"),
            std::string::npos);
  EXPECT_EQ(std::count(html.begin(), html.end(), '\r'), 0);
  // Nothing from elsewhere, nothing that runs; the one link is the other
  // page's, beside this one.
  for (const char* word : {"<script", "src=", "url(", "@import", "http"}) {
    EXPECT_EQ(html.find(word), std::string::npos) << word;
  }
  EXPECT_EQ(html.find("href="), html.rfind("href="));
}

// A day of a year below 1000 (--date 0999-01-02) keeps four digits.
TEST_F(FormsTest, TheWebPageWritesEveryYearInFourDigits) {
  for (const auto& [year, text] : std::vector<std::pair<int, std::string>>{
           {999, "0999"}, {45, "0045"}, {7, "0007"}, {1000, "1000"}, {12345, "12345"}}) {
    bl.day = Date{year, 1, 2};
    Write();
    EXPECT_NE(
        Read("MAILIN.HTM").find("<time datetime=\"" + text + "-01-02\">02.01." + text + "</time>"),
        std::string::npos)
        << year;
  }
}

TEST_F(FormsTest, AWebPageWithoutSessionsOrTexts) {
  bl.bbsName.Clear();
  bl.inboundTitle.Clear();
  bl.systemHeading.Clear();
  Write();
  const std::string html = Read("MAILIN.HTM");
  EXPECT_NE(html.find("<title>Eingehende Mail-Sitzungen \xE2\x80\x93 16.12.2026</title>"),
            std::string::npos);
  // No empty paragraph where the BBS name would stand.
  EXPECT_NE(html.find("</time></h1>\n<nav><a href=\"MAILOUT.HTM\">Ausgehend</a></nav>\n</header>"),
            std::string::npos);
  EXPECT_NE(html.find("<th scope=\"col\">System</th>"), std::string::npos);
  EXPECT_EQ(BodyRows(html),
            (std::vector<std::vector<std::string>>{{"Keine Sitzungen an diesem Tag."}}));
  EXPECT_NE(html.find("</time>: 0 Sitzungen"), std::string::npos);
  const std::string one = Read("MAILOUT.HTM");
  EXPECT_NE(
      one.find("<h1>Ausgehend \xE2\x80\x93 <time datetime=\"2026-12-16\">16.12.2026</time></h1>\n"
               "<nav><a href=\"MAILIN.HTM\">Eingehende Mail-Sitzungen</a></nav>\n"),
      std::string::npos);
}

// The row of totals: the sessions and the bytes each way, exact sums in
// the units the rows use (the table keeps them; its rows hold rounded
// texts); the footer with the day, the count and the moment the page was
// made by the platform's clock.
TEST_F(FormsTest, TheWebPageTotalsAndWhenItWasMade) {
  AddSessions(3);
  tables.inbound.sentBytes = 1047040;
  tables.inbound.receivedBytes = 512;
  Add(SessionAt(3));
  tables.outbound.receivedBytes = 2048;
  AppendSession(tables.outbound, "09:00", "Hub", "2:240/1", "28k8", "---", "2.0 Kb");
  sys.now = LocalTime{{2027, 1, 2}, 9, 7};
  Write();
  EXPECT_NE(
      Read("MAILIN.HTM")
          .find("</tbody>\n<tfoot>\n<tr><th scope=\"row\" colspan=\"4\">4 Sitzungen</th>"
                "<td class=\"num\">1022.5 Kb</td><td class=\"num\">512  b</td></tr>\n"
                "</tfoot>\n</table>\n</div>\n</main>\n<footer>\n"
                "<p><time datetime=\"2026-12-16\">16.12.2026</time>: 4 Sitzungen</p>\n"
                "<p>Erstellt am <time datetime=\"2027-01-02T09:07\">02.01.2027 um 09:07</time>"
                "</p>\n</footer>\n</body>\n</html>\n"),
      std::string::npos)
      << Read("MAILIN.HTM");
  const std::string out = Read("MAILOUT.HTM");
  EXPECT_NE(out.find("<tfoot>\n<tr><th scope=\"row\" colspan=\"4\">1 Sitzung</th>"
                     "<td class=\"num\">---</td><td class=\"num\">2.0 Kb</td></tr>\n</tfoot>"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("16.12.2026</time>: 1 Sitzung</p>\n<p>Erstellt am <time "
                     "datetime=\"2027-01-02T09:07\">02.01.2027 um 09:07</time></p>"),
            std::string::npos);

  Reset();
  sys.now = LocalTime{{2026, 12, 17}, 23, 59};
  Write();
  EXPECT_NE(Read("MAILOUT.HTM")
                .find("<tfoot>\n<tr><th scope=\"row\" colspan=\"4\">0 Sitzungen</th>"
                      "<td class=\"num\">---</td><td class=\"num\">---</td></tr>\n</tfoot>"),
            std::string::npos);
  EXPECT_NE(
      Read("MAILOUT.HTM").find("<time datetime=\"2026-12-17T23:59\">17.12.2026 um 23:59</time>"),
      std::string::npos);
}

// A title that names the day already (%D) gets it no second time; a BBS
// name that names it spares the page's title the day, not the heading.
TEST_F(FormsTest, TheDayOnceWhereTheTextsNameItAlready) {
  bl.inboundTitle = "Eingang 16.12.2026";
  bl.outboundTitle = "Ausgang";
  bl.bbsName = "M\x81hle 16.12.2026";
  Write();
  const std::string in = Read("MAILIN.HTM");
  EXPECT_NE(in.find("<title>Eingang 16.12.2026 \xE2\x80\x93 M\xC3\xBChle 16.12.2026</title>"),
            std::string::npos);
  EXPECT_NE(in.find("<h1>Eingang 16.12.2026</h1>"), std::string::npos);
  EXPECT_NE(in.find("<nav><a href=\"MAILOUT.HTM\">Ausgang</a></nav>"), std::string::npos);
  const std::string out = Read("MAILOUT.HTM");
  EXPECT_NE(out.find("<title>Ausgang \xE2\x80\x93 M\xC3\xBChle 16.12.2026</title>"),
            std::string::npos);
  EXPECT_NE(
      out.find("<h1>Ausgang \xE2\x80\x93 <time datetime=\"2026-12-16\">16.12.2026</time></h1>"),
      std::string::npos);
  EXPECT_NE(out.find("<nav><a href=\"MAILIN.HTM\">Eingang 16.12.2026</a></nav>"),
            std::string::npos);
  // Another day in the title is no reason to leave the day out.
  bl.inboundTitle = "Eingang 15.12.2026";
  Write();
  EXPECT_NE(
      Read("MAILIN.HTM").find("<h1>Eingang 15.12.2026 \xE2\x80\x93 <time datetime=\"2026-12-16\">"),
      std::string::npos);
}

// The link's target is the other page's file name, every byte a URL would
// misread percent-encoded; where no relative way leads there, no link.
TEST_F(FormsTest, TheLinkBetweenThePages) {
  sys.AddDirectory("C:\\BBS");
  bl.inboundName =
      "..\\Gr\x81\xE1"
      "e & 100%.BBS";
  bl.outboundName = "Post aus#1~_-.bbs";
  Write();
  const std::string out = Read("Post aus#1~_-.HTM");
  EXPECT_NE(out.find("<nav><a href=\"../Gr%81%E1e%20%26%20100%25.HTM\">Eingehende "
                     "Mail-Sitzungen</a></nav>\n</header>"),
            std::string::npos)
      << out;
  // From the directory above no name leads back down: no link, no empty nav.
  const std::string in = sys.Contents(
      "C:\\BBS\\Gr\x81\xE1"
      "e & 100%.HTM");
  EXPECT_NE(in.find("</h1>\n<p>Die M\xC3\xBChle BBS</p>\n</header>"), std::string::npos) << in;
  EXPECT_EQ(in.find("<nav"), std::string::npos);

  bl.inboundName = "MAILIN.AVT";
  Write();
  EXPECT_NE(Read("MAILIN.HTM").find("<nav><a href=\"Post%20aus%231~_-.HTM\">Ausgehend</a></nav>"),
            std::string::npos);
}

TEST_F(FormsTest, AFormThatCannotBeCreatedStopsTheRunBeforeTheSorting) {
  sys.AddDirectory(dir_ + "\\MAILOUT.HTM");  // a directory in the way
  int code = -1;
  try {
    Write();
  } catch (const RunEnded& e) {
    code = e.code;
  }
  EXPECT_NE(code, -1);
  EXPECT_NE(code, 0);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(sys.Row(r).find("Sortiere"), std::string::npos);
}

}  // namespace
}  // namespace mivok
