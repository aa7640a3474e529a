#include "vz/coins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "genesis_world.h"
#include "vz/rules.h"

using namespace vz;

namespace {

// The head far from everything: coins fly and expire, nothing is eaten.
const std::vector<int>& idle(CoinField& f, double dt) { return f.update(dt, 1e6, 0, 1e6, 0, false); }

// The uniform scale render() gave the instance `n` of a type.
float drawnScale(CoinField& f, int type, int n) { return f.instances(type)[n * 16 + 5]; }

}  // namespace

TEST(CoinField, HomeCoinRespawnsOnlyWhenTheHeadIsAway) {
  CoinField f;
  int c = f.add(0, 0, 0);
  ASSERT_EQ(f.update(0.01, 0.5, 0, 0, 0.66, false), std::vector<int>{c});
  EXPECT_FALSE(f.coins[c].alive);
  for (int i = 0; i < 100; ++i) f.update(1, 10, 0, 0, 0.66, false);  // 100 s, but within 25 m
  EXPECT_FALSE(f.coins[c].alive);
  f.update(0.01, 30, 0, 0, 0.66, false);
  EXPECT_TRUE(f.coins[c].alive);

  CoinField g;
  c = g.add(0, 0, 0);
  g.update(0.01, 0.5, 0, 0, 0.66, false);
  g.update(39.9, 100, 0, 0, 0.66, false);
  EXPECT_FALSE(g.coins[c].alive);
  g.update(0.2, 100, 0, 0, 0.66, false);  // 40 s gone, the head away: back at once
  EXPECT_TRUE(g.coins[c].alive);
}

TEST(CoinField, DropsFlyLandBlinkAndExpire) {
  CoinField f;
  Rng rnd(5);
  BodyPoint p{0, 3, 0, false};
  f.spill({&p, 1}, rnd);
  EXPECT_EQ(rnd.s, [] { Rng r(5); for (int i = 0; i < 4; ++i) r.next(); return r.s; }());  // four draws a point
  Coin& c = f.coins[0];
  EXPECT_FALSE(c.home);
  EXPECT_LT(c.type, 6);
  double vy = c.vy;
  EXPECT_GE(vy, 4);
  EXPECT_LT(vy, 7);
  double t = 0;
  auto tick = [&](double dt) { idle(f, dt), t += dt; };
  while (c.vy != 0 || c.vx != 0) {
    tick(1.0 / 60);
    ASSERT_LT(t, 3);
  }
  EXPECT_EQ(c.y, 0);  // landed on the flat ground, and stopped
  double x = c.x;
  tick(1);
  EXPECT_EQ(c.x, x);
  EXPECT_TRUE(c.alive);

  // With 1.5 s left it blinks between full size and 35 %.
  while (c.drop > 1.5) tick(1.0 / 60);
  std::set<float> sizes;
  for (int i = 0; i < 20; ++i) {
    tick(1.0 / 120);
    f.render(c.x, c.z);
    ASSERT_EQ(f.counts[c.type], 1);
    sizes.insert(std::round(drawnScale(f, c.type, 0) * 100) / 100);
  }
  EXPECT_EQ(sizes, (std::set<float>{0.35f, 1.f}));
  while (f.coins[0].alive) tick(1.0 / 60);
  EXPECT_NEAR(t, TUNE.dropLife, 1.0 / 60);  // gone for good at 7 s
}

TEST(CoinField, CoinsEatenInOneFrameComeInGridOrder) {
  CoinField f;
  int a = f.add(0.5, 0.5, 0);    // cell (0, 0)
  int b = f.add(-0.5, 0.5, 1);   // cell (−1, 0): smaller x first
  int c = f.add(0.5, -0.5, 2);   // cell (0, −1)
  int d = f.add(0.2, 0.2, 3);    // cell (0, 0), filed after a
  int far = f.add(0, 5, 4);
  auto eaten = f.update(0.01, 0, 0, 0, 0.66, false);
  EXPECT_EQ(eaten, (std::vector<int>{b, c, a, d}));
  EXPECT_TRUE(f.coins[far].alive);
  // A coin more than 2.2 m above the head is out of reach (a deck over the trench).
  CoinField g;
  g.add(0, 0, 0, {.y = 2.3});
  EXPECT_TRUE(g.update(0.01, 0, 0, 0, 0.66, false).empty());
}

TEST(CoinField, MagnetPullsTheCellsRoundTheHead) {
  struct Case { double x; bool pulled; };
  for (Case k : {Case{11.9, true}, Case{12.1, false}, Case{-11.9, true}, Case{-12.1, false}}) {
    CoinField f;
    int c = f.add(k.x, 0, 0);
    f.update(0.1, 0, 0, 0, 0.66, true);
    EXPECT_EQ(f.coins[c].x != k.x, k.pulled) << k.x;
  }
  // A pulled coin moves 12 m/s far out, 22 m/s close in, and is re-filed as it goes.
  CoinField f;
  int c = f.add(8, 0, 0);
  f.update(0.1, 0, 0, 0, 0.66, true);
  EXPECT_NEAR(f.coins[c].x, 6.8, 1e-12);
  std::vector<int> near;
  f.near(6.8, 0, 0.1, near);
  EXPECT_EQ(near, std::vector<int>{c});
}

TEST(CoinField, DrawSizeFollowsDistance) {
  struct Case { double dist, scale; };
  for (Case k : {Case{10, 1}, Case{60, 60.0 / 26}, Case{95, 1.3}, Case{120, 0}}) {
    CoinField f;
    f.add(k.dist, 0, 0);
    f.add(0, k.dist, CoinField::GOLD_I);
    f.render(0, 0);
    EXPECT_NEAR(drawnScale(f, 0, 0), k.scale, 1e-5) << k.dist;
    EXPECT_NEAR(drawnScale(f, CoinField::GOLD_I, 0), 2 * k.scale, 1e-5) << k.dist;
  }
  CoinField f;
  f.add(171, 0, 0);
  f.render(0, 0);
  EXPECT_EQ(f.counts[0], 0);
}

TEST(CoinField, InstanceMatricesAreColumnMajor) {
  CoinField f;
  int c = f.add(3, 4, 2, {.y = 1});
  f.render(3, 4);
  const float* m = f.instances(2);
  double turn = f.coins[c].spin;  // t = 0
  EXPECT_NEAR(m[0], std::cos(turn), 1e-6);
  EXPECT_NEAR(m[2], -std::sin(turn), 1e-6);
  EXPECT_NEAR(m[8], std::sin(turn), 1e-6);
  EXPECT_NEAR(m[10], std::cos(turn), 1e-6);
  EXPECT_EQ(m[12], 3);
  EXPECT_NEAR(m[13], 1 + CoinField::HOVER + 0.12 * std::sin(turn), 1e-6);
  EXPECT_EQ(m[14], 4);
  EXPECT_EQ(m[15], 1);
}

TEST(CoinField, DrawsAtMostCapPerType) {
  CoinField f;
  for (int i = 0; i < CoinField::CAP + 10; ++i) f.add(i % 50, i / 50 * 0.5, 5);
  f.add(0, 0, 4);
  f.render(0, 0);
  EXPECT_EQ(f.counts[5], CoinField::CAP);
  EXPECT_EQ(f.counts[4], 1);
}

TEST(CoinField, GoldBeaconAndTakeover) {
  CoinField f;
  f.render(0, 0);
  EXPECT_FALSE(f.beacon.visible);
  int first = f.spawnGold(10, 0);
  EXPECT_FALSE(f.coins[first].home);
  int second = f.spawnGold(-10, 0);
  EXPECT_EQ(f.gold, second);
  f.render(0, 0);
  EXPECT_TRUE(f.beacon.visible);
  EXPECT_EQ(f.beacon.x, -10);
  EXPECT_EQ(f.beacon.y, 36);
  EXPECT_NEAR(f.beacon.opacity, 0.25, 1e-12);
  EXPECT_EQ(f.update(0.01, -10, 0, 0, 0.66, false), std::vector<int>{second});
  EXPECT_EQ(f.gold, -1);
  f.render(0, 0);
  EXPECT_FALSE(f.beacon.visible);
  EXPECT_TRUE(f.coins[first].alive);  // still collectable, without a beacon
}

TEST(CoinField, FloodsLayRingsAndExpire) {
  CoinField f;
  Rng rnd(3);
  f.flood(0, 0, 20, 6, rnd);
  ASSERT_EQ(f.coins.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    double r = std::hypot(f.coins[i].x, f.coins[i].z), inner = 3 + 2.5 * (i % 3);
    EXPECT_GE(r, inner - 1e-9);
    EXPECT_LT(r, inner + 1);
  }
  idle(f, 5.9);
  EXPECT_TRUE(f.coins[0].alive);
  idle(f, 0.2);
  EXPECT_FALSE(f.coins[0].alive);
}

TEST(CoinField, ResetAndCompact) {
  CoinField f;
  Rng rnd(1);
  int home = f.add(0, 0, 0);
  f.update(0.01, 0, 0, 0, 0.66, false);  // eaten
  std::vector<BodyPoint> pts(1798, BodyPoint{50, 0, 50, false});
  f.spill(pts, rnd);
  ASSERT_EQ(f.coins.size(), 1799u);
  f.reset();  // 1800 or fewer records: nothing is dropped
  EXPECT_EQ(f.coins.size(), 1799u);
  EXPECT_TRUE(f.coins[home].alive);
  for (size_t i = 1; i < f.coins.size(); ++i) EXPECT_FALSE(f.coins[i].alive);

  f.spill(std::vector<BodyPoint>(5, BodyPoint{50, 0, 50, false}), rnd);
  int gold = f.spawnGold(30, 30);
  f.add(-40, -40, 3);
  f.compact();  // past 1800: the dead non-home coins go; the grid follows the new indices
  ASSERT_EQ(f.coins.size(), 8u);
  EXPECT_EQ(f.gold, 6);
  EXPECT_EQ(f.coins[6].x, 30);
  (void)gold;
  std::vector<int> near;
  f.near(-40, -40, 1, near);
  EXPECT_EQ(near, std::vector<int>{7});
  EXPECT_EQ(f.update(0.01, 30, 0, 30, 0.66, false), std::vector<int>{6});
}

TEST(CoinField, ASpotUnderABridgeRestsOnTheDeck) {
  const World& w = genesisWorld();
  CoinField f(&w);
  ASSERT_EQ(f.coins.size(), w.coinSpots.size());
  int checked = 0;
  for (size_t i = 0; i < f.coins.size(); ++i) {
    const Coin& c = f.coins[i];
    Surface top = w.surface(c.x, c.z, 99);
    if (top.kind != SurfaceKind::Deck || w.height(c.x, c.z) > top.y - 3) continue;
    EXPECT_EQ(c.y, top.y);
    // a snake on the trench floor below cannot reach it
    double floor = w.height(c.x, c.z);
    EXPECT_TRUE(f.update(0.01, c.x, floor, c.z, TUNE.R, false).empty());
    ++checked;
  }
  EXPECT_GT(checked, 0);
}
