/*
 * Pins the string hash, the seeded generators, the 2D noise and the small math helpers to known
 * values and ranges. hashStr turns text into a nonzero 32-bit number, which seeds the noise tables
 * here. Many checks are exact, because one changed bit or one extra draw would shift the values
 * that follow from the same seed.
 */
#include "vz/rng.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using vz::Noise2;
using vz::Rng;

TEST(HashStr, FoldsUtf16CodeUnits) {
  struct Case { std::u16string text; uint32_t want; };
  std::vector<Case> cases = {
      {u"", 2166136261u},            // the offset basis
      {u"a", 0xe40c292cu},           // standard FNV-1a for 7-bit text
      {u"foobar", 0xbf9cf968u},
  };
  for (const auto& c : cases) EXPECT_EQ(vz::hashStr(std::u16string_view(c.text)), c.want);
  // UTF-8 input is hashed as the UTF-16 it encodes, a whole unit per character.
  EXPECT_EQ(vz::hashStr(std::string_view("h\xC3\xA9llo")), vz::hashStr(std::u16string_view(u"h\u00e9llo")));
  // One character above U+FFFF: four bytes in UTF-8, hashed as its two surrogate units.
  EXPECT_EQ(vz::hashStr(std::string_view("\xF0\x9F\x90\x8D")), vz::hashStr(std::u16string_view(u"\U0001F40D")));
}

TEST(HashStr, NeverZero) {
  // These three units fold to 0 under plain FNV-1a.
  std::u16string t{u' ', static_cast<char16_t>(15314), static_cast<char16_t>(27735)};
  EXPECT_EQ(vz::hashStr(std::u16string_view(t)), 1u);
}

TEST(Rng, SeedReduction) {
  struct Case { double a, b; };
  // For -2.9 two rules apply in turn: truncation gives -2, then wrapping gives 2^32 - 2 =
  // 4294967294.
  std::vector<Case> same = {
      {0, 1},                 // 0 becomes 1
      {-1, 4294967295.0},     // negatives wrap
      {2.9, 2},               // truncated toward zero
      {-2.9, 4294967294.0},
      {4294967296.0 + 7, 7},  // modulo 2^32
      {std::numeric_limits<double>::quiet_NaN(), 1},
  };
  for (const auto& c : same) {
    Rng x(c.a), y(c.b);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(x.next(), y.next()) << c.a << " vs " << c.b;
  }
}

TEST(Rng, KnownSequence) {
  // mulberry32 seeded with 1
  Rng r(1);
  EXPECT_DOUBLE_EQ(r.next(), 0.6270739405881613);
  EXPECT_DOUBLE_EQ(r.next(), 0.002735721180215478);
  EXPECT_DOUBLE_EQ(r.next(), 0.5274470399599522);
}

TEST(Rng, MethodsStayInRange) {
  Rng r(12345);
  std::vector<int> list = {1, 2, 3};
  for (int i = 0; i < 100000; ++i) {
    double v = r.next();
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
    // Both bounds can be returned, so this has five outcomes.
    int k = r.integer(-2, 2);
    ASSERT_GE(k, -2);
    ASSERT_LE(k, 2);
    ASSERT_LT(r.pickIndex(list.size()), list.size());
  }
}

TEST(Rng, Weighted) {
  Rng r(9);
  std::vector<double> zero = {0, 0, 0};
  // With no weight to share out, the pick falls to index 0.
  EXPECT_EQ(r.weighted(zero), 0u);
  std::vector<double> w = {35, 25, 8, 0};
  std::vector<int> seen(4);
  // The weights sum to 68, so about 10294, 7353 and 2353 picks are expected for the first three.
  // The gaps are far wider than chance, and the seed is fixed.
  for (int i = 0; i < 20000; ++i) seen[r.weighted(w)]++;
  EXPECT_EQ(seen[3], 0);
  EXPECT_GT(seen[0], seen[1]);
  EXPECT_GT(seen[1], seen[2]);
  EXPECT_GT(seen[2], 0);
}

TEST(Rng, EveryMethodConsumesOneDraw) {
  Rng a(5), b(5);
  std::vector<double> w = {1, 2};
  a.range(0, 3); a.integer(1, 6); a.chance(0.5); a.pickIndex(4); a.weighted(w);
  for (int i = 0; i < 5; ++i) b.next();
  // Equal states mean that swapping one method for another leaves the later draws unchanged.
  EXPECT_EQ(a.s, b.s);
}

TEST(Noise2, LatticeAndPeriod) {
  Noise2 n(vz::hashStr(std::string_view("terrain:genesis")));
  // The second half repeats the first, so an index such as (x & 255) + perm[y & 255], at most 510,
  // needs no wrapping.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(n.perm[i], n.perm[i + 256]);
  for (int x = -3; x < 3; ++x)
    for (int y = -3; y < 3; ++y) {
      // At whole coordinates the noise is the stored lattice value itself. The mask also wraps
      // negatives: -3 & 255 is 253.
      double want = n.vals[n.perm[(x & 255) + n.perm[y & 255]]];
      EXPECT_EQ(n.get(x, y), want);
    }
  for (double x : {0.3, 17.77, -40.1})
    for (double y : {0.9, -3.25}) {
      EXPECT_NEAR(n.get(x, y), n.get(x + 256, y), 1e-12);  // the shifted fraction rounds differently
      EXPECT_NEAR(n.get(x, y), n.get(x, y - 256), 1e-12);
      EXPECT_EQ(n.fbm(x, y, 1), n.get(x, y));
      double f = n.fbm(x, y);
      EXPECT_LE(std::fabs(f), 1.0);
    }
}

TEST(Helpers, ClampLerpSmooth) {
  double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(vz::clamp(nan, 0, 1)));
  EXPECT_EQ(vz::clamp(-1, 0, 1), 0);
  EXPECT_EQ(vz::clamp(2, 0, 1), 1);
  // The factor is not limited to 0..1: 2 + (4 - 2) * 1.5 = 5.
  EXPECT_EQ(vz::lerp(2, 4, 1.5), 5);
  EXPECT_EQ(vz::smooth(0), 0);
  EXPECT_EQ(vz::smooth(0.5), 0.5);
  EXPECT_EQ(vz::smooth(1), 1);
}

TEST(Scribble, ParkMiller) {
  vz::Scribble s(1);
  EXPECT_DOUBLE_EQ(s.next(), 16807.0 / 2147483647.0);
  // The state is now 16807 * 16807 = 282475249, still below the modulus, so no reduction shows
  // yet.
  EXPECT_DOUBLE_EQ(s.next(), 282475249.0 / 2147483647.0);
}
