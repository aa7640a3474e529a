/*
 * Drives the crate list with hand-picked time steps and checks when crates appear, where they
 * land, when they vanish and what picks them up. An update gets the step, the clock, an optional
 * world, the snake and the random source, and returns the crates picked up. The tests call clear()
 * first, since that starts the wait for the first crate.
 */
#include "vz/crates.h"

#include <gtest/gtest.h>

#include <cmath>

#include "genesis_world.h"
#include "vz/fmath.h"
#include "vz/rules.h"

using namespace vz;

TEST(Crates, FirstComesSixSecondsAfterClearAheadOfTheHead) {
  const World& w = genesisWorld();
  ZivorSim sim({.x = 0, .y = w.surface(0, 78).y, .z = 78, .heading = 3.0});
  Rng rnd(9);
  Crates c;
  c.clear();
  for (int i = 0; i < 359; ++i) c.update(1.0 / 60, i / 60.0, &w, sim, rnd);
  EXPECT_TRUE(c.list.empty());
  // The 359 steps add up to about 5.98 s. A double step goes clearly past 6 s, so rounding in the
  // sum cannot decide the result.
  c.update(1.0 / 30, 6, &w, sim, rnd);
  ASSERT_EQ(c.list.size(), 1u);
  EXPECT_NEAR(c.t, 15, 1e-9);
  const Crate& k = c.list[0];
  // The heading is close to π, so the difference has to be wrapped: a bearing of -3.0 would
  // otherwise read as -6.0 instead of about 0.28.
  double d = std::hypot(k.x - sim.x, k.z - sim.z), a = wrapAngle(fm::atan2(k.x - sim.x, k.z - sim.z) - sim.heading);
  EXPECT_GE(d, 22);
  EXPECT_LT(d, 45);
  EXPECT_LE(std::fabs(a), 0.8);
  EXPECT_EQ(k.y, w.surface(k.x, k.z, 99).y);
  EXPECT_GE(k.k, 0);
  EXPECT_LT(k.k, static_cast<int>(PU.size()));
}

TEST(Crates, AtMostFourAndFarOnesGo) {
  ZivorSim sim;
  Rng rnd(2);
  Crates c;
  c.clear();
  // A 20 s step outlasts both the first wait and the 15 s one, so the timer is due on every call
  // and only the cap of four holds crates back.
  for (int i = 0; i < 10; ++i) c.update(20, 0, nullptr, sim, rnd);
  EXPECT_EQ(c.list.size(), 4u);
  EXPECT_LE(c.t, 0);  // run out: the next crate comes as soon as one goes
  sim = ZivorSim({.x = 0, .y = 0, .z = -97});  // the crates now lie 119 to 142 m behind
  c.update(0.01, 0, nullptr, sim, rnd);
  for (const Crate& k : c.list) EXPECT_LE(std::hypot(k.x - sim.x, k.z - sim.z), 140);
}

TEST(Crates, PickUpNeedsReachAndLevel) {
  struct Case { double dx, dy; bool picked; };
  double reach = 1.6 + TUNE.R;
  for (Case k : {Case{reach - 0.01, 0, true}, Case{reach + 0.01, 0, false}, Case{0, 2.4, true}, Case{0, 2.6, false}}) {
    ZivorSim sim({.x = 0, .y = k.dy, .z = 0});
    Rng rnd(1);
    Crates c;
    c.clear();
    // Put in by hand at height 0 while the snake's height varies, so dy is the difference in
    // level.
    c.list.push_back({k.dx, 0, 0, Pu::Magnet, 0, 1.3});
    auto picked = c.update(0.01, 2, nullptr, sim, rnd);
    EXPECT_EQ(picked.size(), k.picked ? 1u : 0u) << k.dx << " " << k.dy;
    EXPECT_EQ(c.list.size(), k.picked ? 0u : 1u);
    if (!k.picked) {
      // Yaw is 1.5 times the clock, here 2 s. The bob is offset by the crate's x, so neighbours do
      // not move in step, and stays within 0.2 of 1.3.
      EXPECT_EQ(c.list[0].yaw, 3);
      EXPECT_NEAR(c.list[0].drawnY, 1.3 + 0.2 * std::sin(5 + k.dx), 1e-12);
    }
  }
}
