/*
 * Feeds a table of doubles to jsNumberText and requires the text JavaScript's String() gives for
 * each, from signed zero to the largest finite double and the non-finite values.
 */
#include "vz/numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vz {
namespace {

TEST(JsNumberText, WritesNumbersAsJavaScriptsStringDoes) {
  const double inf = std::numeric_limits<double>::infinity();
  // The rows sit on both sides of the two switches to exponent form: 1e20 is written out but 1e21
  // is not, and 1e-6 is written out but 1e-7 is not.
  const struct {
    double v;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-1, "-1"},
      {100, "100"},
      {0.1, "0.1"},
      {4.35, "4.35"},
      {-2.5, "-2.5"},
      {123.456, "123.456"},
      {1.0 / 3, "0.3333333333333333"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456789, "123456789"},
      {9007199254740992, "9007199254740992"},
      {1e20, "100000000000000000000"},
      {1.23e20, "123000000000000000000"},
      {1e21, "1e+21"},
      {1.5e21, "1.5e+21"},
      {1e-6, "0.000001"},
      {1.2e-6, "0.0000012"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {std::nan(""), "NaN"},
      {inf, "Infinity"},
      {-inf, "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(jsNumberText(c.v), c.text) << c.text;
}

}  // namespace
}  // namespace vz
