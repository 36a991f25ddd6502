// The bulletins' other forms as a sysop meets them: a real MIVOK.CFG with a
// [FORMATS] section and a day of logs in a temporary directory.  The AVATAR
// files come out byte for byte as without the section; every page of the
// ANSI form, drawn by a real terminal (an 80x25 tmux pane), shows the text
// and colours the viewer shows for the AVATAR page; the plain form holds no
// code; the web page passes tidy and lists every session; the viewer shows
// the ANSI and plain forms as it shows the AVATAR one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/cp437.h"
#include "viewer/avt_render.h"

namespace mivok_e2e {
namespace {

// A BBS directory: logs of one line with `count` inbound sessions (the one
// in the middle from a system whose name holds markup characters) and two
// outbound ones; the bulletins go to out/.
struct Bbs {
  TempDir dir;
  int inbound;

  explicit Bbs(int count, const std::string& formats) : inbound(count) {
    MakeDir(dir / "logs");
    MakeDir(dir / "out");
    WriteFile(dir / "MIVOK.CFG",
              "[INIT]\r\nLOGFILENAME FD%_.LOG\r\nLOGFILEPATH " + (dir / "logs") + "\r\nOUTPATH " +
                  (dir / "out") +
                  "\r\nLINES 1\r\nINFNAME MAILIN.AVT\r\nOUTFNAME MAILOUT.BBS\r\n"
                  "[INFO]\r\nBBSNAME Die M\x81hle <BBS>\r\n"
                  "[DESCRIPTIONS]\r\nININFO Eingehende Mail-Sitzungen\r\n"
                  "OUTINFO Ausgehende Mail-Sitzungen\r\nSTART Zeit\r\nSYSTEM System\r\n"
                  "NUMBER Adresse\r\nBPS Bps\r\nSENT Gesendet\r\nRECV Empfang\r\n" +
                  formats);
    const std::string day = TodayStamp();
    std::string log;
    auto line = [&](const std::string& time, const std::string& text) {
      log += "+ " + day + " " + time + " BINK " + text + "\r\n";
    };
    for (int i = 0; i < count; ++i) {
      char time[32];
      std::snprintf(time, sizeof time, "%02d:%02d:00", i / 60, i % 60);
      const std::string name =
          i == count / 2 ? "Bits & <Bytes> \"Box\"" : "System " + std::to_string(i);
      line(time, "Incoming call at 14400 bps");
      line(time, "Name: " + name);
      line(time, "Address: 2:240/" + std::to_string(100 + i) + "@fidonet");
      line(time, " SEND 0000ABCD.PKT (" + std::to_string(1000 * i + 512) + " bytes)");
      line(time, "End of mail session");
      line(time, "Incoming session for " + name);
    }
    for (int i = 0; i < 2; ++i) {
      const std::string time = i == 0 ? "21:00:00" : "22:30:00";
      line(time, "Connected at 28800 bps");
      line(time, "Name: Hub " + std::to_string(i));
      line(time, "Address: 2:240/" + std::to_string(i));
      line(time, " RECV 0000FFFE.MO1 (20480 bytes)");
      line(time, "End of mail session");
      line(time, "Connection for 2:240/" + std::to_string(i));
    }
    WriteFile(dir / "logs/FD1.LOG", log);
  }
  std::string Out(const std::string& name) const {
    return ReadFile(dir / (std::string("out/") + name));
  }
};

const std::string kAllForms = "[FORMATS]\r\nANSI YES\r\nASCII yes\r\nHTML Yes\r\n";

TEST(FormsE2E, TheAvatarBulletinsAreTheSameWithEveryForm) {
  Bbs plain(20, "");
  Bbs forms(20, kAllForms);
  for (const std::string& bin : {MivokBin(), Mivok2Bin()}) {
    SCOPED_TRACE(bin);
    const ProcResult a = RunIn(bin, plain.dir.path());
    const ProcResult b = RunIn(bin, forms.dir.path());
    ASSERT_EQ(a.exitCode, 0) << a.out << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.out << b.err;
    EXPECT_EQ(b.out, a.out);
    for (const char* name : {"MAILIN.AVT", "MAILOUT.BBS"}) {
      EXPECT_EQ(forms.Out(name), plain.Out(name)) << name;
    }
    for (const char* name :
         {"MAILIN.ANS", "MAILIN.ASC", "MAILIN.HTM", "MAILOUT.ANS", "MAILOUT.ASC", "MAILOUT.HTM"}) {
      EXPECT_TRUE(FileExists(forms.dir / (std::string("out/") + name))) << name;
      EXPECT_FALSE(FileExists(plain.dir / (std::string("out/") + name))) << name;
    }
  }
}

TEST(FormsE2E, OnlyTheWholeWordYesAsksForAForm) {
  const struct {
    std::string formats;
    std::vector<std::string> written;
  } cases[] = {
      {"[FORMATS]\r\nANSI yes\r\nASCII Y\r\nHTML ON\r\n", {"MAILIN.ANS"}},
      {"[formats]\r\nANSI 1\r\nASCII YES ; plain too\r\nHTML YES please\r\n", {"MAILIN.ASC"}},
      {"[FORMATS]\r\nANSI TRUE\r\nASCII\r\nHTML yEs\r\n", {"MAILIN.HTM"}},
      {"[DESCRIPTIONS]\r\nANSI YES\r\nASCII YES\r\nHTML YES\r\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formats);
    Bbs bbs(1, c.formats);
    ASSERT_EQ(RunIn(MivokBin(), bbs.dir.path()).exitCode, 0);
    for (const char* name : {"MAILIN.ANS", "MAILIN.ASC", "MAILIN.HTM"}) {
      const bool wanted = std::find(c.written.begin(), c.written.end(), name) != c.written.end();
      EXPECT_EQ(FileExists(bbs.dir / (std::string("out/") + name)), wanted) << name;
    }
  }
}

TEST(FormsE2E, ThePlainFormHoldsNoCode) {
  Bbs bbs(20, kAllForms);
  ASSERT_EQ(RunIn(MivokBin(), bbs.dir.path()).exitCode, 0);
  for (const char* name : {"MAILIN.ASC", "MAILOUT.ASC"}) {
    const std::string text = bbs.Out(name);
    for (char c : text) {
      const auto b = static_cast<unsigned char>(c);
      EXPECT_TRUE(b >= 0x20 || b == '\r' || b == '\n' || b == 0x0C || b == 0x01)
          << name << ": byte " << int{b};
    }
    // Every line ends in CR LF; a page is 23 lines.
    EXPECT_EQ(text.find('\n') - 1, text.find('\r'));
    std::size_t lines = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
      lines += text[i] == '\r' && text[i + 1] == '\n';
    const std::size_t pages = std::string(name) == "MAILIN.ASC" ? 2 : 1;
    EXPECT_EQ(lines, 23 * pages);
    EXPECT_EQ(lines, static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
  }
  EXPECT_NE(bbs.Out("MAILIN.ASC").find(" |00:10|Bits & <Bytes> \"Box\"         |2:240/110"),
            std::string::npos);
}

TEST(FormsE2E, TheWebPagePassesTidyAndListsEverySession) {
  if (!HaveTool("tidy")) GTEST_SKIP() << "tidy is not installed (scripts/setup.sh tidy)";
  Bbs bbs(20, kAllForms);
  ASSERT_EQ(RunIn(MivokBin(), bbs.dir.path()).exitCode, 0);
  for (const auto& [name, rows] : {std::pair<std::string, int>{"MAILIN.HTM", 20},
                                   std::pair<std::string, int>{"MAILOUT.HTM", 2}}) {
    SCOPED_TRACE(name);
    int status = -1;
    const std::string report = ShellOutput(
        "tidy -e -q " + ShellQuote(bbs.dir / (std::string("out/") + name)) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_EQ(report, "");
    const std::string html = bbs.Out(name);
    const std::regex row("<tr><td>");
    EXPECT_EQ(
        std::distance(std::sregex_iterator(html.begin(), html.end(), row), std::sregex_iterator()),
        rows);
  }
  const std::string in = bbs.Out("MAILIN.HTM");
  EXPECT_NE(in.find("Bits &amp; &lt;Bytes&gt; &quot;Box&quot;"), std::string::npos);
  EXPECT_NE(in.find("Die M\xC3\xBChle &lt;BBS&gt;"), std::string::npos);
  EXPECT_NE(in.find("</time>: 20 Sitzungen"), std::string::npos);
}

TEST(FormsE2E, TheViewerShowsTheAnsiAndPlainFormsLikeTheAvatarOne) {
  Bbs bbs(20, kAllForms);
  ASSERT_EQ(RunIn(MivokBin(), bbs.dir.path()).exitCode, 0);
  const ProcResult avt = RunIn(AVTVIEW_BIN, bbs.dir.path(), {}, {"--text", "out/MAILIN.AVT"});
  ASSERT_EQ(avt.exitCode, 0);
  const ProcResult ansi = RunIn(AVTVIEW_BIN, bbs.dir.path(), {}, {"--text", "out/MAILIN.ANS"});
  EXPECT_EQ(ansi.exitCode, 0);
  EXPECT_EQ(ansi.out, avt.out);
  // The plain form: the same screens with the frame in ASCII.
  std::string framed = avt.out;
  for (char& c : framed) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0xB3) c = '|';
    if (b == 0xC4) c = '-';
    if (b == 0xDA || b == 0xBF || b == 0xC0 || b == 0xD9 || b == 0xC2 || b == 0xC1) c = '+';
  }
  const ProcResult plain = RunIn(AVTVIEW_BIN, bbs.dir.path(), {}, {"--text", "out/MAILIN.ASC"});
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_EQ(plain.out, framed);
  // Known by content as well: the ANSI form under another name.
  WriteFile(bbs.dir / "out/COPY.BBS", bbs.Out("MAILIN.ANS"));
  EXPECT_EQ(RunIn(AVTVIEW_BIN, bbs.dir.path(), {}, {"--text", "out/COPY.BBS"}).out, avt.out);
}

// ----- The ANSI form on a real terminal -----

using Row = PaneRow;

// The colour an ANSI terminal shows for a PC colour.
int AnsiColour(int pc, int base) {
  static const int order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return base + order[pc & 7] + (pc >= 8 ? 60 : 0);
}

// A tmux server of its own with one 80x25 pane that shows `file` (code page
// 437 shown as UTF-8, as a BBS terminal set to the PC character set shows
// it) and then waits.
class Terminal {
 public:
  explicit Terminal(const std::string& dir) : dir_(dir) {
    // The status line off from the start: the pane has all 25 rows.
    WriteFile(dir_ + "/tmux.conf", "set -g status off\n");
  }

  // Shows the bytes in a fresh pane and returns the pane's cells once they
  // are all written.
  std::vector<Row> Show(const std::string& bytes, int n) {
    // A server of its own for each page: a server just told to end may still
    // accept a new client on its socket and take the new pane down with it.
    const std::string tmux = TmuxServer(dir_ + "/tmux.conf");
    const std::string file = dir_ + "/page" + std::to_string(n);
    std::string utf8;
    for (char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      utf8 += b < 0x80 ? std::string(1, c) : std::string(mivok::kCp437Utf8[b]);
    }
    WriteFile(file, utf8);
    const std::string signal = "shown" + std::to_string(n);
    const std::string command =
        // The pane then holds on reading its terminal, with nothing typed,
        // until the server is killed: no span of time is involved.
        "cat " + ShellQuote(file) + "; " + tmux + " wait-for -S " + signal +
        "; exec cat >/dev/null";
    ShellOutput("env -i TERM=xterm-256color PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 " +
                tmux + " new-session -d -x 80 -y 25 -s t " + ShellQuote(command) +
                " >/dev/null 2>&1");
    ShellOutput(tmux + " wait-for " + signal);  // returns once the page is written
    std::vector<Row> pane = ParsePane(ShellOutput(tmux + " capture-pane -p -e -N -t t"));
    ShellOutput(tmux + " kill-server >/dev/null 2>&1");
    return pane;
  }

 private:
  std::string dir_;
};

TEST(FormsE2E, EachAnsiPageOnATerminalShowsWhatTheViewerShowsOfTheAvatarPage) {
  if (!HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
  Bbs bbs(20, kAllForms);
  ASSERT_EQ(RunIn(MivokBin(), bbs.dir.path()).exitCode, 0);
  const std::vector<mivok::AvtScreen> pages = mivok::AvtRenderPages(bbs.Out("MAILIN.AVT"));
  ASSERT_EQ(pages.size(), 2u);
  const std::string ansi = bbs.Out("MAILIN.ANS");

  Terminal terminal(bbs.dir.path());
  std::size_t from = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    // The page as the BBS sends it: up to its pause.
    const std::size_t pause = ansi.find('\x01', from);
    ASSERT_NE(pause, std::string::npos);
    const std::vector<Row> pane = terminal.Show(ansi.substr(from, pause - from), p);
    from = pause + 1;
    ASSERT_GE(pane.size(), 25u);
    int differences = 0;
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) {
        const mivok::AvtCell& want = pages[p].cells[r][c];
        const PaneCell& got = pane[r][c];
        const std::string glyph = want.ch == ' ' ? " " : mivok::kCp437Utf8[want.ch];
        const bool blank = want.ch == ' ';
        const int bgWant = (want.attr >> 4) & 7;
        bool same = got.glyph == glyph;
        if (!blank) same = same && got.fg == AnsiColour(want.attr & 0x0F, 30);
        // A black background is black whether set or the terminal's own.
        same = same &&
               (bgWant == 0 ? (got.bg == -1 || got.bg == 40) : got.bg == AnsiColour(bgWant, 40));
        if (!same && ++differences <= 5) {
          ADD_FAILURE() << "row " << r + 1 << " col " << c + 1 << ": pane '" << got.glyph << "' fg "
                        << got.fg << " bg " << got.bg << ", viewer '" << glyph << "' attr "
                        << int{want.attr};
        }
      }
    }
    EXPECT_EQ(differences, 0);
  }
}

}  // namespace
}  // namespace mivok_e2e
