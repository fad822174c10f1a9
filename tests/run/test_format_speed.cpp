// The speed text: three significant digits, "." as the separator, rounding
// half up on the exact value, fixed or scientific notation by the exponent.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <ostream>
#include <string>

#include "run/generation_run.h"

namespace kl {
namespace {

struct SpeedRow {
  std::int32_t anagrams;
  std::int64_t milliseconds;
  const char* text;
};
void PrintTo(const SpeedRow& r, std::ostream* os) {
  *os << r.anagrams << " in " << r.milliseconds << " ms";
}

class SpeedTableTest : public ::testing::TestWithParam<SpeedRow> {};

TEST_P(SpeedTableTest, RowOfTheTable) {
  const SpeedRow& r = GetParam();
  EXPECT_EQ(SpeedText(r.anagrams, r.milliseconds * 1000), r.text);
}

INSTANTIATE_TEST_SUITE_P(Table, SpeedTableTest,
                         ::testing::Values(SpeedRow{0, 500, "0"}, SpeedRow{12, 1000, "12"},
                                           SpeedRow{7, 3000, "2.33"}, SpeedRow{1234, 2500, "494"},
                                           SpeedRow{1, 30000, "0.0333"}, SpeedRow{1999, 2000, "1E3"},
                                           SpeedRow{1500, 1000, "1.5E3"}, SpeedRow{50000, 1000, "5E4"}));

struct FormatRow {
  double speed;
  const char* text;
};
void PrintTo(const FormatRow& r, std::ostream* os) {
  *os << r.text;
}

class FormatSpeedTest : public ::testing::TestWithParam<FormatRow> {};

TEST_P(FormatSpeedTest, Formats) {
  EXPECT_EQ(FormatSpeed(GetParam().speed), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, FormatSpeedTest,
    ::testing::Values(FormatRow{1.125, "1.13"},       // an exact half goes up, not to even
                      FormatRow{2.0625, "2.06"},      // fourth digit 2: down
                      FormatRow{2.0078125, "2.01"},   // fourth digit 7: up
                      FormatRow{99.96875, "100"},     // carry into a new digit, fixed
                      FormatRow{0.99951171875, "1"},  // carry across the point
                      FormatRow{999.4, "999"}, FormatRow{1000, "1E3"}, FormatRow{100, "100"},
                      FormatRow{10, "10"}, FormatRow{1, "1"}, FormatRow{0.5, "0.5"},
                      FormatRow{0.125, "0.125"},
                      FormatRow{0.03125, "0.0313"},  // 3125: the fourth digit 5 rounds up
                      FormatRow{0.0001, "0.0001"},   // smallest fixed exponent
                      FormatRow{0.000123, "0.000123"},
                      FormatRow{0.00009996, "0.0001"},       // carry moves it from scientific into fixed
                      FormatRow{6.103515625e-05, "6.1E-5"},  // just below fixed: scientific
                      FormatRow{1e-10, "1E-10"}, FormatRow{123456789, "1.23E8"}, FormatRow{2.5e15, "2.5E15"},
                      FormatRow{999.5, "1E3"}, FormatRow{994.5, "995"}));

TEST(FormatSpeed, IgnoresTheLocaleDecimalSeparator) {
  // A Finnish locale writes "2,33"; the speed text never does.
  const bool switched =
      std::setlocale(LC_ALL, "fi_FI.UTF-8") != nullptr || std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  EXPECT_EQ(FormatSpeed(7.0 / 3.0), "2.33");
  std::setlocale(LC_ALL, "C");
  if (!switched) GTEST_SKIP() << "no locale with a decimal comma installed";
}

TEST(SpeedText, ZeroSpanCountsAsOneMicrosecond) {
  EXPECT_EQ(SpeedText(0, 0), "0");
  EXPECT_EQ(SpeedText(5, 0), "5E6");
  EXPECT_EQ(SpeedText(1, 1), "1E6");
  EXPECT_EQ(SpeedText(3, 1500), "2E3");  // µs resolution: 3 in 1.5 ms
}

}  // namespace
}  // namespace kl
