#include "semver.h"

#include <gtest/gtest.h>

namespace vorna {
namespace {

TEST(Semver, OrdersBySemanticVersioningPrecedence) {
  struct Case {
    const char *a, *b;
    int order;  // sign of a <=> b
  } cases[] = {
      // release numbers compare numerically
      {"1.0.37", "1.0.37", 0},
      {"1.0.38", "1.0.37", 1},
      {"1.0.10", "1.0.9", 1},
      {"1.1.0", "1.0.99", 1},
      {"2.0.0", "1.99.99", 1},
      {"0.9.0", "1.0.0", -1},
      // a pre-release comes before its release; identifiers compare field by field
      {"1.0.38-beta", "1.0.38", -1},
      {"1.0.38-beta", "1.0.37", 1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-rc.1", "1.0.0-beta.11", 1},
      // build metadata does not count
      {"1.0.37+win64", "1.0.37", 0},
  };
  for (const auto& c : cases) {
    auto a = parse_version(c.a), b = parse_version(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    auto order = compare(*a, *b);
    EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, c.order) << c.a << " vs " << c.b;
  }
}

TEST(Semver, RejectsWhatIsNotASemanticVersion) {
  for (const char* text : {"", "1", "1.0", "1.0.37.1", "v1.0.37", "01.0.0", "1.0.0-", "1.0.0-01", "1.0.0+",
                           "1.0.x", "1..0", " 1.0.0", "1.0.0-a_b", "99999999999999999999.0.0"})
    EXPECT_FALSE(parse_version(text)) << '"' << text << '"';
}

}  // namespace
}  // namespace vorna
