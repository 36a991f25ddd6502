// Showing screens: the ANSI colour order, glyphs for UTF-8 and for code page
// 437 output, and HTML that cannot be broken by the file's characters.
#include "viewer/avt_output.h"

#include <gtest/gtest.h>

#include <string>

namespace mivok {
namespace {

using namespace std::string_literals;

TEST(AvtOutput, SgrSwapsRedAndBlueAndUsesBrightForms) {
  struct {
    std::uint8_t attr;
    const char* sgr;
  } const cases[] = {
      {0x07, "0;37;40"},    // light grey on black
      {0x01, "0;34;40"},    // PC blue is ANSI 4
      {0x04, "0;31;40"},    // PC red is ANSI 1
      {0x06, "0;33;40"},    // brown
      {0x0A, "0;92;40"},    // light green
      {0x09, "0;94;40"},    // light blue
      {0x17, "0;37;44"},    // blue background
      {0x4F, "0;97;41"},    // red background
      {0x9E, "0;93;44;5"},  // blinking yellow on blue
  };
  for (const auto& c : cases) EXPECT_EQ(AvtSgr(c.attr), c.sgr) << int(c.attr);
}

TEST(AvtOutput, GlyphsForUtf8AndForCodePage437) {
  struct {
    unsigned char ch;
    const char* utf8;
    const char* raw;
  } const cases[] = {
      {'A', "A", "A"},
      {0xC4, "\xE2\x94\x80", "\xC4"},
      {0xDA, "\xE2\x94\x8C", "\xDA"},
      {0x01, "\xE2\x98\xBA", "."},
      {0x0C, "\xE2\x99\x80", "."},
      {0x00, " ", " "},
  };
  for (const auto& c : cases) {
    std::string u, r;
    AvtAppendGlyph(c.ch, true, u);
    AvtAppendGlyph(c.ch, false, r);
    EXPECT_EQ(u, c.utf8) << int(c.ch);
    EXPECT_EQ(r, c.raw) << int(c.ch);
  }
}

TEST(AvtOutput, TextIsTwentyFiveLinesWithoutTrailingBlanks) {
  AvtScreen s;
  AvtRender(s,
            "\x16\x08\x03\x05"
            "ab  \x16\x08\x19\x50"
            "z"s);
  std::string out;
  AvtAppendText(s, false, out);
  // Writing the last cell scrolled the screen up by one row.
  std::string expected = "\n    ab\n" + std::string(21, '\n') + std::string(79, ' ') + "z\n\n";
  EXPECT_EQ(out, expected);
}

TEST(AvtOutput, HtmlEscapesMarkupAndShowsColours) {
  AvtScreen s;
  AvtRender(s, "\x16\x01\x1E<b>&\x01"s);
  std::string out;
  AvtAppendHtmlScreen(s, "a<b", out);
  EXPECT_NE(out.find("a&lt;b"), std::string::npos);
  EXPECT_NE(out.find("<span class=\"f14 b1\">&lt;b&gt;&amp;</span>"), std::string::npos) << out;
  EXPECT_EQ(out.find("<b>"), std::string::npos);
}

}  // namespace
}  // namespace mivok
