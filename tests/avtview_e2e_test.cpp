// What a caller sees of a bulletin: a bulletin page built here from the page
// layout (header, heading line, rows, frame, footer) is rendered with the
// viewer's renderer and through `avtview`, and a bulletin written by `mivok`
// is rendered with `avtview --text`; the frame, the columns, the header and
// footer positions and the colours are checked on the 80x25 screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"
#include "support/bulletin_bytes.h"
#include "viewer/avt_output.h"
#include "viewer/avt_render.h"

namespace mivok_e2e {
namespace {

using mivok::AvtScreen;

// ----- A bulletin page, byte by byte from the layout (tests/support). -----

constexpr unsigned char kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9,
                        kHorizontal = 0xC4, kVertical = 0xB3, kTeeDown = 0xC2, kTeeUp = 0xC1;
// First screen column of each of the six columns, and the frame columns.
constexpr int kColumnStart[6] = {3, 9, 39, 57, 62, 71};
constexpr int kSeparators[5] = {8, 38, 56, 61, 70};

using Session = mivok::test::ShownRow;

struct PageContent {
  std::string bbsName;
  std::string headings[6];
  std::vector<Session> rows;  // at most 16
  std::string title;
  int page, pageCount;
};

std::string PageText(const PageContent& p) {
  return "(Seite " + std::to_string(p.page) + "/" + std::to_string(p.pageCount) + ")";
}

std::string BuildPage(const PageContent& p) {
  const mivok::test::PageLayout layout{
      p.bbsName,
      {p.headings[0], p.headings[1], p.headings[2], p.headings[3], p.headings[4], p.headings[5]},
      p.title,
      "  Test maker notice.."};
  return mivok::test::BulletinPage(layout, p.rows, p.page, p.pageCount);
}

Session MakeSession(int i) {
  std::string hh = (i < 10 ? "0" : "") + std::to_string(i);
  return {hh + ":15", "System number " + std::to_string(i), "2:240/" + std::to_string(100 + i),
          "14k4",     std::to_string(i) + ".5 Kb",          "0 b"};
}

PageContent SamplePage(int rowCount, const std::string& bbsName) {
  PageContent p{bbsName, {"Zeit", "System", "Adresse", "BPS", "Gesendet", "Empfang"},
                {},      "Eingehende Mail-Sitzungen",
                1,       1};
  for (int i = 0; i < rowCount; ++i) p.rows.push_back(MakeSession(i));
  return p;
}

// ----- Looking at a screen given as 25 rows of CP437 text. -----

using Rows = std::vector<std::string>;

unsigned char At(const Rows& rows, int row, int col) {
  const std::string& r = rows.at(row - 1);
  return col <= static_cast<int>(r.size()) ? static_cast<unsigned char>(r[col - 1]) : ' ';
}
std::string Span(const Rows& rows, int row, int col, int len) {
  std::string s;
  for (int c = col; c < col + len; ++c) s += static_cast<char>(At(rows, row, c));
  return s;
}

Rows RowsOf(const AvtScreen& screen) {
  Rows rows;
  for (int r = 1; r <= mivok::kAvtRows; ++r) rows.push_back(mivok::AvtRowText(screen, r));
  return rows;
}

// The frame, the column positions, header and footer of one bulletin page
// with `k` rows; `values` (when given) are the rows that must stand in it.
void CheckPicture(const Rows& rows, const std::string& bbsName, int k, const std::string& title,
                  const std::string& pageText, const std::vector<Session>* values) {
  ASSERT_EQ(rows.size(), 25u);
  // Header: program name from column 2, the BBS name ending in column 79.
  EXPECT_EQ(rows[0].substr(0, 16), " mivok 1.12 BETA");
  EXPECT_EQ(Span(rows, 1, 80 - static_cast<int>(bbsName.size()), bbsName.size()), bbsName);
  EXPECT_EQ(At(rows, 1, 80), ' ');
  EXPECT_EQ(rows[1], "");
  // Heading line, rows, bottom frame: corners in columns 2 and 79, the
  // separators in their columns on every row.
  const int bottom = 4 + k;
  for (int r = 3; r <= bottom; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    unsigned char left = r == 3 ? kTopLeft : r == bottom ? kBottomLeft : kVertical;
    unsigned char right = r == 3 ? kTopRight : r == bottom ? kBottomRight : kVertical;
    unsigned char sep = r == 3 ? kTeeDown : r == bottom ? kTeeUp : kVertical;
    EXPECT_EQ(At(rows, r, 1), ' ');
    EXPECT_EQ(At(rows, r, 2), left);
    EXPECT_EQ(At(rows, r, 79), right);
    EXPECT_EQ(At(rows, r, 80), ' ');
    for (int c : kSeparators) EXPECT_EQ(At(rows, r, c), sep) << "column " << c;
    if (r == bottom) {
      for (int c = 3; c <= 78; ++c) {
        bool isSep = false;
        for (int s : kSeparators) isSep = isSep || s == c;
        if (!isSep) {
          EXPECT_EQ(At(rows, r, c), kHorizontal) << "column " << c;
        }
      }
    }
  }
  if (values) {
    for (int i = 0; i < k; ++i) {
      const Session& s = (*values)[i];
      int r = 4 + i;
      EXPECT_EQ(Span(rows, r, 3, 5), s.start);
      EXPECT_EQ(Span(rows, r, 9, s.system.size()), s.system);
      EXPECT_EQ(Span(rows, r, 39, s.address.size()), s.address);
      EXPECT_EQ(Span(rows, r, 57, s.speed.size()), s.speed);
      EXPECT_EQ(Span(rows, r, 70 - static_cast<int>(s.sent.size()), s.sent.size()), s.sent);
      EXPECT_EQ(Span(rows, r, 79 - static_cast<int>(s.received.size()), s.received.size()),
                s.received);
    }
  }
  for (int r = bottom + 1; r <= 21; ++r) EXPECT_EQ(rows[r - 1], "") << "row " << r;
  // Footer: the title from column 2, the page text from column 65.
  EXPECT_EQ(Span(rows, 22, 1, 1 + title.size()), " " + title);
  EXPECT_EQ(Span(rows, 22, 65, pageText.size()), pageText);
  EXPECT_EQ(rows[21].size(), 64 + pageText.size());
  for (int r = 23; r <= 25; ++r) EXPECT_EQ(rows[r - 1], "") << "row " << r;
}

// ----- The renderer on hand-built pages. -----

TEST(AvtviewE2E, HandBuiltBulletinPagesShowTheirLayoutAndColours) {
  struct Case {
    const char* name;
    int rowCount;
    std::string bbsName;
  } const cases[] = {
      {"no sessions", 0, "Die Test-Box"},
      {"one session", 1, "X"},
      {"full page, name of 42 characters", 16, std::string(42, 'N')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageContent content = SamplePage(c.rowCount, c.bbsName);
    std::vector<AvtScreen> pages = mivok::AvtRenderPages(BuildPage(content));
    // The closing pause and clear leave nothing to show after the page.
    ASSERT_EQ(pages.size(), 1u);
    const AvtScreen& s = pages[0];
    Rows rows = RowsOf(s);
    CheckPicture(rows, c.bbsName, c.rowCount, content.title, PageText(content), &content.rows);
    auto attr = [&](int r, int col) { return int(s.cells[r - 1][col - 1].attr); };
    // Headings left-aligned at the start of their columns, in light green.
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(Span(rows, 3, kColumnStart[i], content.headings[i].size()), content.headings[i]);
      for (std::size_t j = 0; j < content.headings[i].size(); ++j) {
        EXPECT_EQ(attr(3, kColumnStart[i] + static_cast<int>(j)), 0x0A) << "heading " << i;
      }
    }
    // Frame light blue, values cyan, header light grey on blue, footer white.
    const int bottom = 4 + c.rowCount;
    for (int r = 3; r <= bottom; ++r) {
      EXPECT_EQ(attr(r, 2), 0x09) << r;
      EXPECT_EQ(attr(r, 79), 0x09) << r;
      for (int col : kSeparators) EXPECT_EQ(attr(r, col), 0x09) << r << "," << col;
    }
    EXPECT_EQ(attr(bottom, 40), 0x09);
    for (int r = 4; r < bottom; ++r) {
      for (int i = 0; i < 6; ++i) EXPECT_EQ(attr(r, kColumnStart[i]), 0x03) << r << "," << i;
      EXPECT_EQ(attr(r, 69), 0x03);
    }
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(attr(1, col), 0x17) << col;
    EXPECT_EQ(attr(3, 1), 0x0F);  // the blank before the frame
    EXPECT_EQ(attr(22, 2), 0x0F);
    EXPECT_EQ(attr(22, 65), 0x0F);
    // Bulletins set bit 7 in every attribute; nothing may blink.
    for (int r = 1; r <= 25; ++r) {
      for (int col = 1; col <= 80; ++col) ASSERT_LT(attr(r, col), 0x80) << r << "," << col;
    }
  }
}

#ifdef AVTVIEW_BIN

// The screens of `avtview --text` output: 25 lines each, form-feed lines
// between them.
std::vector<Rows> TextScreens(const std::string& out) {
  std::vector<Rows> screens(1);
  for (const std::string& line : ScreenRows(out)) {
    if (line == "\f") {
      screens.emplace_back();
    } else {
      screens.back().push_back(line);
    }
  }
  return screens;
}

// A bulletin of 17 sessions: two pages.
std::string TwoPageBulletin(std::vector<Session>& all, PageContent& one, PageContent& two) {
  for (int i = 0; i < 17; ++i) all.push_back(MakeSession(i));
  one = SamplePage(0, "Die Test-Box");
  one.rows.assign(all.begin(), all.begin() + 16);
  one.pageCount = 2;
  two = one;
  two.rows.assign(all.begin() + 16, all.end());
  two.page = 2;
  return BuildPage(one) + BuildPage(two);
}

TEST(AvtviewE2E, TextOutputShowsEveryPageOfABulletin) {
  TempDir dir;
  std::vector<Session> all;
  PageContent one, two;
  WriteFile(dir / "IN.BBS", TwoPageBulletin(all, one, two));

  ProcResult r = RunIn(AVTVIEW_BIN, dir.path(), {}, {"--text", "IN.BBS"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<Rows> screens = TextScreens(r.out);
  ASSERT_EQ(screens.size(), 2u) << r.out;
  {
    SCOPED_TRACE("page 1");
    CheckPicture(screens[0], one.bbsName, 16, one.title, "(Seite 1/2)", &one.rows);
  }
  {
    SCOPED_TRACE("page 2");
    CheckPicture(screens[1], two.bbsName, 1, two.title, "(Seite 2/2)", &two.rows);
  }

  // Not waiting for anyone, the default output goes through every page too.
  ProcResult plain = RunIn(AVTVIEW_BIN, dir.path(), {}, {"IN.BBS"});
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_EQ(TextScreens(plain.out).size(), 2u);
}

TEST(AvtviewE2E, TextOutputSpeaksUtf8UnderAUtf8Locale) {
  TempDir dir;
  PageContent content = SamplePage(1, "Die Test-Box");
  WriteFile(dir / "IN.BBS", BuildPage(content));
  ProcResult r = RunIn(AVTVIEW_BIN, dir.path(), {"LC_ALL=C.UTF-8"}, {"--text", "IN.BBS"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<Rows> screens = TextScreens(r.out);
  ASSERT_EQ(screens.size(), 1u);
  ASSERT_EQ(screens[0].size(), 25u);
  // Row 3: a blank, then the top-left corner and the line of the frame.
  EXPECT_EQ(screens[0][2].substr(0, 4), " \xE2\x94\x8C");
  EXPECT_EQ(screens[0][4].substr(0, 4), " \xE2\x94\x94");  // bottom-left corner
}

TEST(AvtviewE2E, HtmlPageHoldsEveryScreenAndNothingFromElsewhere) {
  TempDir dir;
  std::vector<Session> all;
  PageContent one, two;
  WriteFile(dir / "IN.BBS", TwoPageBulletin(all, one, two));
  ProcResult r = RunIn(AVTVIEW_BIN, dir.path(), {}, {"--html", "view.html", "IN.BBS"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  ASSERT_TRUE(FileExists(dir / "view.html"));
  std::string html = ReadFile(dir / "view.html");
  EXPECT_NE(html.find("IN.BBS, page 1"), std::string::npos);
  EXPECT_NE(html.find("IN.BBS, page 2"), std::string::npos);
  EXPECT_EQ(html.find("IN.BBS, page 3"), std::string::npos);
  EXPECT_NE(html.find("(Seite 2/2)"), std::string::npos);
  EXPECT_NE(html.find("\xE2\x94\x8C"), std::string::npos);  // the top-left corner
  for (const char* outside : {"http:", "https:", "src=", "<script", "<link", "@import", "url("}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
}

// A page that cannot be written whole, whether its writes fail (a full
// disk) or only its close (a network share that reports a lost write then),
// ends the run with exit code 2 and a message that names it.
TEST(AvtviewE2E, HtmlPageThatCannotBeWrittenEndsWith2) {
  struct Case {
    const char* what;
    bool toFullDisk;
    std::vector<std::string> env;
  };
  const Case cases[] = {
      {"writes fail", true, {}},
      {"close fails", false, CloseFailsEnv("view.html")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir / "IN.BBS", BuildPage(SamplePage(1, "Box")));
    if (c.toFullDisk) {
      if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
      ASSERT_EQ(::symlink("/dev/full", (dir / "view.html").c_str()), 0);
    }
    ProcResult r = RunIn(AVTVIEW_BIN, dir.path(), c.env, {"--html", "view.html", "IN.BBS"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    // 101: the error number of a write that failed.
    EXPECT_EQ(r.err, "avtview: cannot write view.html (error 101)\n");
  }
}

TEST(AvtviewE2E, ArgumentsAndExitCodes) {
  TempDir dir;
  WriteFile(dir / "IN.BBS", BuildPage(SamplePage(1, "Box")));
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    int screens;      // screens on standard output
    const char* err;  // expected in the error output ("" for none)
  } const cases[] = {
      {{}, 1, 0, "Usage"},
      {{"--help"}, 0, -1, ""},
      {{"--bogus", "IN.BBS"}, 1, 0, "--bogus"},
      {{"--html"}, 1, 0, "Usage"},
      {{"--text", "--html", "x.html", "IN.BBS"}, 1, 0, "--html"},
      {{"--text", "MISSING.BBS"}, 2, 0, "MISSING.BBS"},
      {{"--text", "IN.BBS", "MISSING.BBS", "IN.BBS"}, 2, 2, "MISSING.BBS"},
      {{"--text", "."}, 2, 0, "."},
      {{"--html", "nodir/x.html", "IN.BBS"}, 2, 0, "nodir/x.html"},
      // A pipe nobody writes to would hold the open for ever.
      {{"--text", "FIFO", "IN.BBS"}, 2, 1, "FIFO (no regular file"},
      {{"--text", "/dev/zero"}, 2, 0, "/dev/zero (no regular file"},
      {{"--text", "HUGE.BBS"}, 2, 0, "HUGE.BBS (larger than 16 MB"},
  };
  ASSERT_EQ(::mkfifo((dir / "FIFO").c_str(), 0600), 0);
  WriteFile(dir / "HUGE.BBS", std::string(16 * 1024 * 1024 + 1, 'x'));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ProcResult r = RunIn(AVTVIEW_BIN, dir.path(), {}, c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    if (*c.err) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
    if (c.screens >= 0) {
      EXPECT_EQ(r.out.empty() ? 0 : TextScreens(r.out).size(), std::size_t(c.screens)) << r.out;
    } else {
      EXPECT_NE(r.out.find("Usage: avtview"), std::string::npos);
    }
  }
}

TEST(AvtviewE2E, NestedRepeatCodesCostAFewScreensOfWork) {
  using namespace std::string_literals;
  // 16 MB of patterns that repeat repeat codes: every pattern would put
  // 85 x 255 x 255 characters on a 2,000-cell screen.  The watchdog is
  // generous; it fails only a run that would go on for an hour.
  std::string repeats;
  for (int k = 0; k < 84; ++k) repeats += "\x19\xDB\xFF"s;
  const std::string pattern = "\x16\x19"s + static_cast<char>(repeats.size()) + repeats + "\xFF"s;
  std::string file;
  while (file.size() + pattern.size() <= 16u * 1024 * 1024) file += pattern;
  TempDir dir;
  WriteFile(dir / "NESTED.AVT", file);
  ProcResult r =
      RunIn("/usr/bin/timeout", dir.path(), {}, {"600", AVTVIEW_BIN, "--text", "NESTED.AVT"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto screens = TextScreens(r.out);
  ASSERT_EQ(screens.size(), 1u);
}

// 16 MB of pauses would be 8 million screens: --text and --html write the
// first 1 000 and a line that the rest is left out, within a memory limit
// that writing them all would break many times over.
TEST(AvtviewE2E, EndlessPausesStopAfterAThousandScreens) {
  std::string file;
  for (int i = 0; i < 8 * 1024 * 1024; ++i) file += "X\x01";
  TempDir dir;
  WriteFile(dir / "PAUSES.AVT", file);
  const std::string note =
      "avtview: 1000 screens shown; the rest (from PAUSES.AVT, page 1001) is left out";
  auto limited = [&](const std::string& args) {
#ifdef MIVOK_SANITIZED
    const std::string limit = "";  // the sanitizers' shadow memory needs the address space
#else
    const std::string limit = "ulimit -v 1000000 && ";
#endif
    return RunIn("/bin/sh", dir.path(), {},
                 {"-c", limit + "exec " + ShellQuote(AVTVIEW_BIN) + " " + args});
  };
  ProcResult text = limited("--text PAUSES.AVT");
  ASSERT_EQ(text.exitCode, 0) << text.err;
  const std::vector<Rows> screens = TextScreens(text.out);
  ASSERT_EQ(screens.size(), 1001u);
  EXPECT_EQ(screens[999].size(), 25u);
  EXPECT_EQ(screens.back(), Rows{note});

  ProcResult html = limited("--html view.html PAUSES.AVT");
  ASSERT_EQ(html.exitCode, 0) << html.err;
  const std::string page = ReadFile(dir / "view.html");
  std::size_t captions = 0;
  for (std::size_t at = page.find("<h2>"); at != std::string::npos; at = page.find("<h2>", at + 1))
    ++captions;
  EXPECT_EQ(captions, 1000u);
  EXPECT_NE(page.find("PAUSES.AVT, page 1000</h2>"), std::string::npos);
  EXPECT_NE(page.find("<p>" + note + "</p>\n</body>\n</html>\n"), std::string::npos);
}

// ----- A bulletin written by mivok itself. -----

std::string LogLine(const std::string& time, const std::string& message) {
  // Date in columns 3-8, time in 10-17, the message from column 24.
  return "+ " + TodayStamp() + " " + time + " BINK " + message + "\r\n";
}

TEST(AvtviewE2E, MivokBulletinRendersAsTheLayoutSays) {
  TempDir dir;
  MakeDir(dir / "logs");
  MakeDir(dir / "out");
  const std::string cfg =
      "[INIT]\r\n"
      "LOGFILENAME BINK%_.LOG\r\n"
      "LOGFILEPATH " +
      dir.path() +
      "/logs\r\n"
      "OUTPATH " +
      dir.path() +
      "/out\r\n"
      "LINES 1\r\n"
      "INFNAME IN.BBS\r\n"
      "OUTFNAME OUT.BBS\r\n"
      "[INFO]\r\n"
      "BBSNAME Die Test-Box\r\n"
      "[DESCRIPTIONS]\r\n"
      "ININFO Eingehende Mail-Sitzungen\r\n"
      "OUTINFO Ausgehende Mail-Sitzungen\r\n"
      "START Zeit\r\n"
      "SYSTEM System\r\n"
      "NUMBER Adresse\r\n"
      "BPS BPS\r\n"
      "SENT Gesendet\r\n"
      "RECV Empfang\r\n";
  WriteFile(dir / "MIVOK.CFG", cfg);
  WriteFile(dir / "logs/BINK1.LOG", LogLine("10:15:30", "Incoming call at 14400 bps") +
                                        LogLine("10:15:31", "Name: Andere Box") +
                                        LogLine("10:15:31", "Address: 2:240/1@fidonet") +
                                        LogLine("10:15:40", " SEND mail.pkt (12345 bytes)") +
                                        LogLine("10:15:50", "End of mail session") +
                                        LogLine("10:15:50", "Incoming session for 2:240/1"));

  ProcResult run = RunIn(MivokBin(), dir.path());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  ASSERT_TRUE(FileExists(dir / "out/IN.BBS"));
  ASSERT_TRUE(FileExists(dir / "out/OUT.BBS"));

  struct Bulletin {
    const char* file;
    const char* title;
    int rows;
  } const bulletins[] = {{"out/IN.BBS", "Eingehende Mail-Sitzungen", 1},
                         {"out/OUT.BBS", "Ausgehende Mail-Sitzungen", 0}};
  for (const Bulletin& b : bulletins) {
    SCOPED_TRACE(b.file);
    ProcResult r = RunIn(AVTVIEW_BIN, dir.path(), {}, {"--text", b.file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<Rows> screens = TextScreens(r.out);
    ASSERT_EQ(screens.size(), 1u) << r.out;
    CheckPicture(screens[0], "Die Test-Box", b.rows, b.title, "(Seite 1/1)", nullptr);
    const Rows& rows = screens[0];
    const char* headings[6] = {"Zeit", "System", "Adresse", "BPS", "Gesendet", "Empfang"};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(Span(rows, 3, kColumnStart[i], std::string(headings[i]).size()), headings[i]);
    }
    if (b.rows == 1) {
      EXPECT_EQ(Span(rows, 4, 3, 5), "10:15");
      EXPECT_EQ(Span(rows, 4, 9, 29), "Andere Box" + std::string(19, ' '));
      EXPECT_EQ(Span(rows, 4, 39, 17), "2:240/1" + std::string(10, ' '));
      EXPECT_EQ(Span(rows, 4, 57, 4), "14k4");
      // Amounts stand right-aligned against the separators.
      EXPECT_NE(At(rows, 4, 69), ' ');
      EXPECT_NE(At(rows, 4, 78), ' ');
      EXPECT_EQ(At(rows, 4, 62), ' ');
    }
  }
}

#endif  // AVTVIEW_BIN

}  // namespace
}  // namespace mivok_e2e
