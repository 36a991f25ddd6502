// The shared text functions on tables of cases: cutting, trimming, German
// upper-casing, paths, two-digit and whole-number texts, middle cuts.
#include "text/helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace mivok {
namespace {

// Checks the bounded texts and the shared text functions, mostly with tables of inputs and
// expected results run through one loop. S turns a Str into a std::string so that it can be
// compared with literals. The cases favour the edges: empty and all-blank input, full
// 255-character texts, the limits of int32 and widths too small for the dots.
std::string S(const Str& s) {
  return std::string(s.view());
}

TEST(TextTest, AssignmentKeepsTheFirstCharacters) {
  Text<5> t("12:34:56");
  EXPECT_EQ(t.view(), "12:34");
  // A shorter text after a longer one must leave nothing of the old one behind.
  t = "ab";
  EXPECT_EQ(t.view(), "ab");
  // Only "cde" of the addition fits into the five characters.
  t.Append("cdefg");
  EXPECT_EQ(t.view(), "abcde");
  Str big(std::string(300, 'x'));
  EXPECT_EQ(big.size(), 255u);
}

TEST(TrimTest, BlanksOnlyNotTabs) {
  EXPECT_EQ(S(TrimLeft("   abc  ")), "abc  ");
  EXPECT_EQ(S(TrimRight("   abc  ")), "   abc");
  EXPECT_EQ(S(TrimLeft("")), "");
  EXPECT_EQ(S(TrimRight("   ")), "");
  // The inner call already empties an all-blank text, so the outer one has to cope with no
  // characters.
  EXPECT_EQ(S(TrimLeft(TrimRight("   "))), "");
  EXPECT_EQ(S(TrimLeft("\tabc")), "\tabc");
  EXPECT_EQ(S(TrimRight("abc\t")), "abc\t");
}

TEST(UpperCaseDeTest, UmlautsAndAsciiOnly) {
  // grüße aus köln in code page 437
  EXPECT_EQ(S(UpperCaseDe("gr\x81\xE1"
                          "e aus k\x94ln")),
            "GR\x9A\xE1"
            "E AUS K\x99LN");
  EXPECT_EQ(S(UpperCaseDe("\x84")), "\x8E");
  EXPECT_EQ(S(UpperCaseDe("\x82")), "\x82");  // é keeps its code
  // "{" follows "z" and "`" precedes "a" in the character table, so both ends of the letter range
  // are tested.
  EXPECT_EQ(S(UpperCaseDe("aZ{`")), "AZ{`");
}

TEST(WithBackslashTest, ExactlyOneTrailingBackslash) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"C:\\BBS", "C:\\BBS\\"}, {"C:\\BBS\\\\\\", "C:\\BBS\\"}, {"C:", "C:\\"}, {"", "\\"},
      {"\\\\\\", "\\"},         {"/home/bbs", "/home/bbs\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(WithBackslash(c.in)), c.out) << c.in;
  // With 255 characters there is no room for the backslash, so the path comes back unchanged.
  std::string full(255, 'p');
  EXPECT_EQ(S(WithBackslash(full)), full);
}

TEST(TwoDigitsTest, LeadingZeroForOneDigit) {
  EXPECT_EQ(S(TwoDigits(0)), "00");
  EXPECT_EQ(S(TwoDigits(7)), "07");
  EXPECT_EQ(S(TwoDigits(31)), "31");
  // Numbers of three or more digits are neither padded nor cut.
  EXPECT_EQ(S(TwoDigits(100)), "100");
  EXPECT_EQ(S(TwoDigits(65535)), "65535");
}

// Zero is both a value and the answer to bad text, so the refused cases use texts that would give
// something else if read in part, such as "42 " and "4x2".
TEST(ReadIntegerTest, WholeTextMustBeANumber) {
  struct Case {
    const char* in;
    std::int32_t out;
  } cases[] = {
      {"42", 42},
      {"+42", 42},
      {"  42", 42},
      {"-7", -7},
      {"$1F", 31},
      {"$1f", 31},
      {"42 ", 0},
      {"4x2", 0},
      {"", 0},
      {"   ", 0},
      {"12345678901", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", 0},
      {"-2147483649", 0},
      {"$7FFFFFFF", 2147483647},
      {"$80000000", 0},
      {"+", 0},
      {"-", 0},
      {"$", 0},
      {"$G", 0},
      {"1\t", 0},
      {"03", 3},
      {"$A", 10},
      {"0000000000000000042", 42},
      // Hexadecimal letters are digits only after "$"; "$" numbers end at F.
      {"1A", 0},
      {"4a2", 0},
      {"9F", 0},
      {"$1G", 0},
      {"$FG", 0},
  };
  // The quotes in the failure message make blanks in the input visible.
  for (const auto& c : cases) EXPECT_EQ(ReadInteger(c.in), c.out) << '"' << c.in << '"';
}

TEST(HelpersTest, MiddleCutKeepsBothEnds) {
  const struct {
    const char* in;
    std::size_t width;
    const char* out;
  } cases[] = {
      {"/bbs/logs/FD1.LOG", 17, "/bbs/logs/FD1.LOG"},  // fits exactly
      {"/bbs/logs/FD1.LOG", 16, "/bbs/l...FD1.LOG"},   // odd room: the end keeps more
      {"/bbs/logs/FD1.LOG", 15, "/bbs/l...D1.LOG"},
      {"abcdef", 4, "...f"},
      {"abcdef", 3, "abc"},
      {"", 5, ""},
  };
  for (const auto& c : cases) {
    Str cut = MiddleCut(c.in, c.width);
    EXPECT_EQ(cut.view(), c.out) << c.in << " in " << c.width;
    // Holds apart from the exact text: the cut may never be wider than asked.
    EXPECT_LE(cut.size(), c.width);
  }
  // A path of 255 characters comes out exactly as wide as asked.
  std::string longPath(251, 'x');
  // 251 + 4 makes 255 characters, the most a Str holds.
  longPath += "/F.L";
  // Width 51 keeps 48 characters, 24 at each end; the last 24 are 20 times x and "/F.L".
  EXPECT_EQ(MiddleCut(longPath, 51).view(),
            std::string(24, 'x') + "...x" + std::string(19, 'x') + "/F.L");
}

}  // namespace
}  // namespace mivok
