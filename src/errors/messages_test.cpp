// The numbered error messages and the run-time error stop on the in-memory
// screen.
#include "errors/messages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/platform_memory.h"
#include "support/run_end.h"

namespace mivok {
namespace {

// The few UTF-8 letters of the German texts in code page 437.
std::string Cp437(const std::string& utf8) {
  static const struct {
    const char* utf8;
    char cp;
  } kMap[] = {{"ä", '\x84'}, {"ö", '\x94'}, {"ü", '\x81'}, {"Ü", '\x9A'}, {"ß", '\xE1'}};
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    bool mapped = false;
    for (const auto& m : kMap) {
      std::string_view u(m.utf8);
      if (utf8.compare(i, u.size(), u) == 0) {
        out += m.cp;
        i += u.size();
        mapped = true;
        break;
      }
    }
    if (!mapped) out += utf8[i++];
  }
  return out;
}

// Rows chosen for what they show, not the whole table again: the texts the
// sysop meets most, each letter beyond ASCII the table writes in code page
// 437 (a wrong escape would swallow the letter after it), the negative
// number, and numbers without a text of their own.
TEST(ErrorMessageTextTest, NumberedMessagesReadAsWritten) {
  const struct {
    int code;
    const char* text;
  } table[] = {
      {2, "Datei nicht gefunden"},
      {3, "Pfad nicht gefunden"},
      {5, "Zugriff auf Datei verweigert"},
      {101, "Schreibfehler auf Diskette/Platte"},
      {1, "Ungültiger DOS-Funktionscode"},                         // ü
      {4, "Zu viele Dateien geöffnet"},                            // ö
      {104, "Datei nicht für Eingabe geöffnet"},                   // ü and ö
      {151, "Peripheriegerät nicht bekannt/nicht angeschlossen"},  // ä
      {202, "Stack-Überlauf"},                                     // Ü
      {213, "Collection-Index außerhalb des gültigen Bereichs"},   // ß and ü
      {-206, "Fehler beim erstellen der Datei"},
      // Numbers without a text of their own.
      {7, "Unbekannter Fehler"},
      {153, "Unbekannter Fehler"},
      {300, "Unbekannter Fehler"},
      {-1, "Unbekannter Fehler"},
      {0, "Unbekannter Fehler"},
  };
  for (const auto& row : table)
    EXPECT_EQ(std::string(ErrorMessageText(row.code)), Cp437(row.text)) << row.code;
}

// Beside the table: every number below 256 (and -206) that has a text has
// one of its own, so two faults can never read alike on the screen.
TEST(ErrorMessageTextTest, NumbersWithATextHaveDistinctTexts) {
  const std::string unknown = ErrorMessageText(-1);
  std::map<std::string, int> seen;
  for (int code = -206; code < 256; ++code) {
    const std::string text = ErrorMessageText(code);
    EXPECT_FALSE(text.empty()) << code;
    if (text == unknown) continue;
    const auto [at, fresh] = seen.emplace(text, code);
    EXPECT_TRUE(fresh) << code << " reads like " << at->second << ": " << text;
  }
}

TEST(ExitCodeForTest, LowEightBits) {
  EXPECT_EQ(ExitCodeFor(2), 2);
  EXPECT_EQ(ExitCodeFor(255), 255);
  EXPECT_EQ(ExitCodeFor(333), 77);
  EXPECT_EQ(ExitCodeFor(-206), 50);
}

class ShowErrorTest : public ::testing::Test {
 protected:
  // Puts the caller's last line on row 9 (cursor then at column 1 of row 10),
  // switches to yellow, and shows the error; returns the exit code, or
  // kReturned when ShowError came back.
  int Show(std::int16_t code, std::string_view detail) {
    sys.StartScreen(9);
    ConWrite(sys.console(), std::string(60, 'x'));
    ConLineEnd(sys.console());
    ConSetForeground(sys.console(), 14);
    return test::EndCode([&] { ShowError(sys, code, detail); });
  }

  MemoryPlatform sys;
};

TEST_F(ShowErrorTest, MessageOverTheCallersRowThenAnEmptyLine) {
  struct Case {
    std::int16_t code;
    std::string detail;
    int exitCode;
    std::string line;  // without what is left of the caller's row
  } cases[] = {
      {2, "(MIVOK.CFG)", 2, "  Fehler 2 :  Datei nicht gefunden (MIVOK.CFG)"},
      {7, "(X)", 7, "  Fehler 7 :  Unbekannter Fehler (X)"},
      // An empty detail leaves the blank after the text.
      {2, "", 2, "  Fehler 2 :  Datei nicht gefunden "},
      {213, "", 213, Cp437("  Fehler 213 :  Collection-Index außerhalb des gültigen Bereichs ")},
      {-206, "OUT.BBS", 50, "  Fehler -206 :  Fehler beim erstellen der Datei OUT.BBS"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Show(c.code, c.detail), c.exitCode) << c.code;
    std::string rest = c.line.size() < 60 ? std::string(60 - c.line.size(), 'x') : "";
    std::string expected = c.line + rest;
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    EXPECT_EQ(sys.Row(9), expected) << c.code;
    EXPECT_EQ(sys.Row(10), "");
    EXPECT_EQ(ConWhereX(sys.console()), 1);
    EXPECT_EQ(ConWhereY(sys.console()), 11);
    EXPECT_EQ(sys.console().attr & 0x0F, 7);
    EXPECT_EQ(sys.AttrAt(9, 3) & 0x0F, 7);
  }
}

TEST_F(ShowErrorTest, ByteOfSharpSIs225) {
  Show(213, "");
  EXPECT_EQ(static_cast<unsigned char>(
                sys.Row(9)[std::string("  Fehler 213 :  Collection-Index au").size()]),
            225);
}

TEST_F(ShowErrorTest, CodeZeroShowsNothingAndReturns) {
  EXPECT_EQ(Show(0, "(MIVOK.CFG)"), -1);
  EXPECT_EQ(sys.Row(9), std::string(60, 'x'));
  EXPECT_EQ(ConWhereX(sys.console()), 1);
  EXPECT_EQ(ConWhereY(sys.console()), 10);
  EXPECT_EQ(sys.console().attr & 0x0F, 14);
}

TEST_F(ShowErrorTest, LongDetailIsWrittenWhole) {
  std::string detail = std::string(254, 'd') + "Z";
  EXPECT_EQ(Show(2, detail), 2);
  std::string screen = sys.Row(9) + sys.Row(10) + sys.Row(11) + sys.Row(12);
  EXPECT_NE(screen.find(detail), std::string::npos);
}

TEST_F(ShowErrorTest, OnTheTopRowTheMessageStartsAtTheCursor) {
  sys.StartScreen(1, 5);
  EXPECT_THROW(ShowError(sys, 2, "(MIVOK.CFG)"), RunEnded);
  EXPECT_EQ(sys.Row(1), "      Fehler 2 :  Datei nicht gefunden (MIVOK.CFG)");
}

TEST(RuntimeErrorStopTest, NamesTheNumberAndEndsWithIt) {
  for (bool toErrorOutput : {false, true}) {
    MemoryPlatform sys;
    ErrorStop stop{&sys, "mivok2", toErrorOutput, false};
    sys.StartScreen(3, 1);
    ConWrite(sys.console(), "  Verarbeite");  // mid-row: the message starts on a row of its own
    EXPECT_EQ(test::EndCode([&] { RuntimeErrorStop(stop, 101, "out\\OUT.BBS"); }), 101)
        << toErrorOutput;
    std::string shown = toErrorOutput ? sys.errorOutput : sys.Row(4);
    EXPECT_NE(shown.find("101"), std::string::npos) << toErrorOutput << ": " << shown;
    EXPECT_NE(shown.find("Schreibfehler auf Diskette/Platte"), std::string::npos) << shown;
    // The path as the system writes it.
#ifdef _WIN32
    EXPECT_NE(shown.find("out\\OUT.BBS"), std::string::npos) << shown;
#else
    EXPECT_NE(shown.find("out/OUT.BBS"), std::string::npos) << shown;
#endif
    EXPECT_EQ(sys.Row(3), "  Verarbeite");
  }
}

// In English: every number's text is its own there too, and the two stops
// speak the console's language whole.
TEST(ErrorMessageTextTest, EnglishTextsAreDistinctAndPlainAscii) {
  const std::string unknown = ErrorMessageText(-1, Language::kEnglish);
  EXPECT_EQ(unknown, "Unknown error");
  std::map<std::string, int> seen;
  for (int code = -206; code < 256; ++code) {
    const std::string text = ErrorMessageText(code, Language::kEnglish);
    EXPECT_EQ(text == unknown, std::string(ErrorMessageText(code)) == "Unbekannter Fehler") << code;
    for (char c : text) EXPECT_TRUE(c >= ' ' && c <= '~') << code << ": " << text;
    if (text == unknown) continue;
    const auto [at, fresh] = seen.emplace(text, code);
    EXPECT_TRUE(fresh) << code << " reads like " << at->second << ": " << text;
  }
  EXPECT_STREQ(ErrorMessageText(2, Language::kEnglish), "File not found");
  EXPECT_STREQ(ErrorMessageText(101, Language::kEnglish), "Disk write error");
}

TEST(ErrorStopsTest, InTheConsolesLanguage) {
  MemoryPlatform sys;
  sys.StartScreen(9);
  sys.console().language = Language::kEnglish;
  ConLineEnd(sys.console());
  EXPECT_EQ(test::EndCode([&] { ShowError(sys, 3, "(X)"); }), 3);
  EXPECT_EQ(sys.Row(9), "  Error 3 :  Path not found (X)");

  for (bool toErrorOutput : {false, true}) {
    MemoryPlatform s;
    s.StartScreen(3, 1);
    s.console().language = Language::kEnglish;
    ErrorStop stop{&s, "mivok2", toErrorOutput, false};
    EXPECT_EQ(test::EndCode([&] { RuntimeErrorStop(stop, 5, "IN.BBS"); }), 5);
    if (toErrorOutput) {
      EXPECT_EQ(s.errorOutput, "mivok2: runtime error 5 (File access denied) on file IN.BBS\n");
    } else {
      EXPECT_EQ(s.Row(3), "  Runtime error 5: File access denied (IN.BBS)");
    }
  }
}

}  // namespace
}  // namespace mivok
