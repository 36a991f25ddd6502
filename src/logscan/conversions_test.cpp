// The log values as the bulletin shows them: start times, speeds and byte
// amounts, each on a table of cases.
#include <gtest/gtest.h>

#include <string>

#include "logscan/logscan.h"

namespace mivok {
namespace {

struct TextCase {
  std::string input;
  std::string expected;
};

TEST(ShortTimeTest, Cases) {
  const TextCase cases[] = {
      {"12:34:56", "12:34"},
      {"09:05:59", "09:05"},
      {"12:34:75", "12:35"},
      {"23:59:60", "24:00"},  // hours are not wrapped at 24
      {"34:56", "00:34"},     // one colon: minutes and seconds
      {"1234", "00:20"},      // no colon: seconds only
      {"", "00:00"},
      {"12:34:5x", "12:34"},  // unreadable seconds read as 0
      {"xx:yy:zz", "00:00"},
      {"00:00:00", "00:00"},
      {"99:59:3599", "100:58"},     // carries reach a third hour digit
      {"00:00:7200", "02:00"},      // whole hours from seconds
      {"1:2:3", "01:02"},           // one-digit fields get their leading zero
      {"12:00:00:00", "12:00"},     // a third colon leaves the seconds unreadable
      {"-5:30:00", "00:30"},        // a negative hour reads as 0
      {"12:-30:00", "12:00"},       // a negative minute reads as 0
      {"12:30:-9", "12:30"},        // negative seconds carry nothing
      {"65535:00:00", "65535:00"},  // the largest two-byte hour
      {"65536:00:00", "65536:00"},  // beyond it: all digits, no wrap
      {"2147483647:2147483647:2147483647", "2183871564:21"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShortTime(c.input).view(), c.expected) << "input \"" << c.input << "\"";
  }
}

TEST(FormatSpeedTest, Cases) {
  const TextCase cases[] =
      {
          {"14400", "14k4"}, {"28800", "28k8"},   {"2400", "2k4"}, {"9600", "9k6"},
          {"64000", "64k"},  {"115200", "115k2"}, {"300", "k3"},   {"12", "k1"},
          {"7", "k7"},       {"0", "k"},          {"1200", "1k2"}, {"33600", "33k6"},
          {"", ""},  // a connection line without a speed: the column stays blank
      };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatSpeed(c.input).view(), c.expected) << "input \"" << c.input << "\"";
  }
}

struct BytesCase {
  double total;
  std::string expected;
};

TEST(FormatBytesTest, Cases) {
  const BytesCase cases[] = {
      {0, "---"},
      {-1, "---"},
      {-5000000, "---"},
      {0.5, "---"},  // rounds to the even 0
      {1, "1  b"},
      {1.5, "2  b"},  // halfway goes to the even neighbour
      {2.5, "2  b"},
      {1023, "1023  b"},
      {1022.5, "1022  b"},
      {1023.5, "1.0 Kb"},  // rounds to 1024, so it is a kilobyte total
      {1024, "1.0 Kb"},
      {1280, "1.3 Kb"},  // 1.25: halfway tenths go up
      {1536, "1.5 Kb"},
      {1126, "1.1 Kb"},  // 1.0996...
      {1049, "1.0 Kb"},  // 1.0244...
      {2304, "2.3 Kb"},  // 2.25 up
      {1047040, "1022.5 Kb"},
      {1048063, "1023.5 Kb"},  // 1023.499...: stays in Kb, its tenth rounds up
      {1048064, "1.0 Mb"},     // 1023.5 Kb rounds to 1024: next unit
      {1048575, "1.0 Mb"},
      {1048576, "1.0 Mb"},
      {5000000, "4.8 Mb"},
      {1073741824, "1.0 Gb"},
      {2147483647, "2.0 Gb"},
      {2147483648.0, "2.0 Gb"},          // 2^31: rounded in 64 bits, no wrap
      {4294967296.0 * 3 / 2, "6.0 Gb"},  // 2^32 * 1.5
      {1099511627776.0, "1024.0 Gb"},    // 2^40: Gb is the last unit
      {1099511627776.0 * 1000, "1024000.0 Gb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatBytes(c.total).view(), c.expected) << "total " << c.total;
  }
}

TEST(FormatBytesTest, TenthsAreRoundedOnTheExactValue) {
  // k * 1024 + 128 is exactly k.125 Kb (rounds down), k * 1024 + 256 exactly
  // k.25 Kb (rounds up), k * 1024 + 52 is k.05078... (rounds up to k.1).
  for (int k = 1; k <= 1022; ++k) {
    std::string base = std::to_string(k);
    EXPECT_EQ(FormatBytes(k * 1024.0 + 128).view(), base + ".1 Kb") << k;
    EXPECT_EQ(FormatBytes(k * 1024.0 + 256).view(), base + ".3 Kb") << k;
    EXPECT_EQ(FormatBytes(k * 1024.0 + 51).view(), base + ".0 Kb") << k;  // k.0498...
    EXPECT_EQ(FormatBytes(k * 1024.0 + 52).view(), base + ".1 Kb") << k;  // k.0507...
  }
}

}  // namespace
}  // namespace mivok
