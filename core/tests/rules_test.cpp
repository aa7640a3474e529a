/*
 * Checks the scoring rules by feeding coins to a fresh Score with explicit times, so no session or
 * world is needed. Eating raises the combo and returns what that coin earned; ticking separately
 * runs the combo down. Tests set fields such as combo or halving directly to isolate one factor.
 */
#include "vz/rules.h"

#include <gtest/gtest.h>

using vz::COINS;
using vz::GOLD;
using vz::Score;
using vz::TUNE;

const auto& BTC = COINS[0];

TEST(Score, FirstCoinScoresAtComboTwo) {
  Score s;
  auto e = s.eat(BTC, 0);
  // The combo rises from 1 to 2 before the coin is priced: 30 × 2.
  EXPECT_EQ(e.pts, 60);
  EXPECT_FALSE(e.speed);
  EXPECT_FALSE(e.halving);
  EXPECT_EQ(s.combo, 2);
}

TEST(Score, SpeedMiningWindowIsInclusive) {
  struct Case { double last; bool starts; };
  // The fifth coin's time is measured from the first, at 0: exactly 3 s still counts.
  for (auto [last, starts] : {Case{3.0, true}, Case{3.01, false}}) {
    Score s;
    for (double t : {0.0, 1.0, 2.0, 3.0}) EXPECT_FALSE(s.eat(BTC, t).speed);
    EXPECT_EQ(s.eat(BTC, last).speed, starts) << last;
  }
}

TEST(Score, SpeedMiningScoresDoubleOnTheFifthCoinOnly) {
  Score s;
  for (int i = 0; i < 4; ++i) s.eat(COINS[5], i * 0.1);
  auto fifth = s.eat(COINS[5], 0.4);
  EXPECT_TRUE(fifth.speed);
  EXPECT_EQ(fifth.pts, 8 * 6 * 2);
  EXPECT_FALSE(s.eat(COINS[5], 0.5).speed);
}

TEST(Score, Halvings) {
  Score s;
  for (int i = 1; i <= 9; ++i) s.eat(COINS[2], i * 10.0);  // far apart: no speed mining
  // Nine coins have pushed the combo up, so it is reset to make the tenth score at 2.
  s.combo = 1;
  auto tenth = s.eat(COINS[2], 100);
  EXPECT_TRUE(tenth.halving);
  EXPECT_EQ(tenth.pts, 20);  // in full at combo 2
  auto eleventh = s.eat(COINS[2], 101);
  EXPECT_EQ(eleventh.pts, 15);  // 10 × 3 × 0.5
  for (int i = 12; i <= 19; ++i) s.eat(COINS[2], 101 + i * 0.01);
  EXPECT_FALSE(s.eat(COINS[2], 102).halving);  // the 20th, while the first still runs
}

TEST(Score, HalvesRoundUp) {
  Score s;
  s.combo = 2;
  s.halving = 5;
  EXPECT_EQ(s.eat(COINS[3], 0).pts, 23);  // 15 × 3 × 0.5 = 22.5
}

TEST(Score, ComboTimerGraceAndDrop) {
  Score s;
  s.eat(BTC, 0);
  double dt = 0.125;  // exact in binary, so the tick counts are exact
  int ticks = 0;
  while (s.comboT > 0) s.tick(dt), ++ticks;
  // 28 × 0.125 = 3.5 s of combo time, then the grace begins in full.
  EXPECT_EQ(ticks, 28);
  EXPECT_EQ(s.combo, 2);
  EXPECT_DOUBLE_EQ(s.grace, TUNE.comboGrace);
  for (int i = 0; i < 3; ++i) s.tick(dt);
  EXPECT_EQ(s.combo, 2);
  s.tick(dt);
  EXPECT_EQ(s.combo, 1);
  // a coin eaten during the grace raises the combo instead
  Score g;
  g.eat(BTC, 0);
  // Less than one tick, so the next tick enters the grace.
  g.comboT = 0.05;
  g.tick(dt);
  EXPECT_GT(g.grace, 0);
  g.eat(BTC, 1);
  EXPECT_EQ(g.combo, 3);
  EXPECT_EQ(g.grace, 0);
}

TEST(Score, ComboCapsAtEightAndGoldTopsAt1600) {
  Score s;
  for (int i = 0; i < 20; ++i) s.eat(BTC, i * 10.0);
  EXPECT_EQ(s.combo, 8);
  EXPECT_EQ(s.bestCombo, 8);
  s.speedT = 1;
  // The tenth coin started a halving, which would cut the 100 × 8 × 2.
  s.halving = 0;
  EXPECT_EQ(s.eat(GOLD, 1000).pts, 1600);
}

TEST(Score, MultiplierAndAdd) {
  Score s;
  s.combo = 5;
  s.speedT = 1;
  s.halving = 1;
  // 5 × 2 for speed × 0.5 for the halving.
  EXPECT_EQ(s.mult(), 5);
  s.add(10);
  // Added points ignore the multiplier.
  EXPECT_EQ(s.score, 10);
}

TEST(Tables, Shapes) {
  EXPECT_EQ(vz::findAchievement("coil")->name, "LIQUIDATOR");
  EXPECT_EQ(vz::findAchievement("nope"), nullptr);
  EXPECT_EQ(vz::PU[4].name, "LASER EYES");
  EXPECT_EQ(GOLD.grow, 5);
}
