// The ASCII stand-ins of code page 437: what a console without UTF-8 shows.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace mivok {
namespace {

TEST(Cp437Ascii, AsciiStaysAsItIs) {
  for (int c = 32; c < 127; ++c) {
    EXPECT_EQ(Cp437Ascii(static_cast<unsigned char>(c)), std::string(1, static_cast<char>(c))) << c;
  }
}

TEST(Cp437Ascii, GermanLettersSpeltOut) {
  const struct {
    unsigned char c;
    const char* ascii;
  } cases[] = {{0x84, "ae"}, {0x94, "oe"}, {0x81, "ue"}, {0x8E, "Ae"}, {0x99, "Oe"}, {0x9A, "Ue"},
               {0xE1, "ss"}, {0x82, "e"},  {0x87, "c"},  {0xA4, "n"},  {0x80, "C"},  {0x91, "ae"}};
  for (const auto& k : cases) EXPECT_EQ(Cp437Ascii(k.c), k.ascii) << int{k.c};
}

// Every line and corner of the single and double frames, as - | +.
TEST(Cp437Ascii, FramesAsDashBarAndPlus) {
  const std::string horizontal = "\xC4\xCD";
  const std::string vertical = "\xB3\xBA";
  const std::string corners =
      "\xDA\xBF\xC0\xD9\xC9\xBB\xC8\xBC\xD5\xB8\xD4\xBE\xD6\xB7\xD3\xBD"  // corners
      "\xC3\xB4\xC2\xC1\xC5\xCC\xB9\xCB\xCA\xCE"                          // tees, crosses
      "\xC6\xB5\xC7\xB6\xD1\xCF\xD2\xD0\xD8\xD7";                         // mixed ones
  for (char c : horizontal) EXPECT_EQ(Cp437Ascii(static_cast<unsigned char>(c)), "-");
  for (char c : vertical) EXPECT_EQ(Cp437Ascii(static_cast<unsigned char>(c)), "|");
  for (char c : corners) {
    EXPECT_EQ(Cp437Ascii(static_cast<unsigned char>(c)), "+") << int{static_cast<unsigned char>(c)};
  }
  for (unsigned char c : {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xFE}) {
    EXPECT_EQ(Cp437Ascii(c), "#") << int{c};
  }
}

// Whatever the byte, the stand-in is one to three printable ASCII
// characters: a cron mail never carries a byte above 127 or a control code.
TEST(Cp437Ascii, EveryByteHasAPrintableStandIn) {
  for (int c = 0; c < 256; ++c) {
    const std::string_view s = Cp437Ascii(static_cast<unsigned char>(c));
    EXPECT_GE(s.size(), 1u) << c;
    EXPECT_LE(s.size(), 3u) << c;
    for (char k : s) {
      EXPECT_GE(k, ' ') << c;
      EXPECT_LE(k, '~') << c;
    }
  }
  EXPECT_EQ(Cp437Ascii(0x00), " ");
  EXPECT_EQ(Cp437Ascii(0x10), ">");  // the arrow heads of a menu
  EXPECT_EQ(Cp437Ascii(0x11), "<");
  EXPECT_EQ(Cp437Ascii(0xAB), "1/2");
  EXPECT_EQ(Cp437Ascii(0xF8), "o");  // the degree sign
  EXPECT_EQ(Cp437Ascii(0xFF), " ");  // the blank that does not break
}

}  // namespace
}  // namespace mivok
