#include "vz/tube.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace vz;
constexpr double PI = std::numbers::pi;

TEST(ZivorTube, RingsPerBody) {
  struct Case { int len, rings; };
  Case cases[] = {
      {TUNE.lenCap, 541},  // 181 points, within MAXR
      {1, 4},              // 2 points: one segment
      {8, 25},
  };
  ZivorTube tube;
  EXPECT_EQ(ZivorTube::MAXR, 551);
  for (const auto& c : cases) {
    ZivorSim sim({.len = c.len});
    tube.build(sim, 0, false, 0);
    EXPECT_EQ(tube.rings, c.rings) << c.len;
    EXPECT_LE(tube.rings, ZivorTube::MAXR);
    // the tail tapers to 30% of the full radius (far enough from the neck to show it plainly)
    if (c.len >= 8) {
      EXPECT_NEAR(tube.radius[tube.rings - 1], 0.3 * 1.1 * TUNE.R * (1 + 0.022), 1e-9) << c.len;
    }
    EXPECT_NEAR(tube.tipScale, 1.15 * tube.radius[tube.rings - 1], 1e-12);
  }
  EXPECT_EQ(tube.positions.size(), size_t(ZivorTube::MAXR) * (ZivorTube::NR + 1) * 3);
  EXPECT_EQ(tube.shadow.size(), size_t(ZivorTube::MAXR) * 2 * 3);
}

TEST(ZivorTube, RingsAreEllipsesResting) {
  ZivorSim sim({.len = 20});
  ZivorTube tube;
  tube.build(sim, 1.3, false, 0);
  // ring 0 on the head (at the origin, the body along −z): its widest point sideways is 1.12·r out
  // at the height of the ring's middle, 0.86·r up, so that the belly rests on the ground
  const double r = tube.radius[0];
  EXPECT_NEAR(tube.positions[0], 1.12 * r, 1e-6);
  EXPECT_NEAR(tube.positions[1], 0.86 * r, 1e-6);
  for (size_t k = 0; k < size_t(tube.rings) * ZivorTube::RING_FLOATS; k += 3) {
    const float* n = &tube.normals[k];
    ASSERT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1, 1e-5) << k;
  }
}

TEST(ZivorTube, WrapBreakClosesTheTube) {
  ZivorSim sim({.len = 20});
  const int k = 6;  // the break lies between points 6 and 7
  sim.body[k + 1].gap = true;
  for (int j = k + 1; j <= 20; ++j) sim.body[j].x += 500;  // the far side of the map
  ZivorTube tube;
  tube.build(sim, 0, false, 0);
  auto shadowWidth = [&](int i) {
    const float* a = &tube.shadow[6 * i];
    return std::hypot(a[0] - a[3], a[2] - a[5]);
  };
  const int S = ZivorTube::SUB;
  for (int i = 0; i < tube.rings; ++i) {
    const bool onSegment = i >= k * S && i < (k + 1) * S;
    const bool closed = onSegment || i == (k + 1) * S;
    EXPECT_EQ(tube.radius[i] == 0.001, closed) << i;
    EXPECT_EQ(shadowWidth(i) == 0, onSegment) << i;
  }
}

TEST(ZivorTube, Glow) {
  struct Case { double girth; bool overclock; std::array<double, 3> want; };
  Case cases[] = {
      {1, false, {0, 0, 0}},          // black at the start
      {1.7, false, {0.25, 0.2, 0.05}},  // warm gold at full girth
      {1, true, {0.55, 0.44, 0}},     // overclock at t = 0
  };
  ZivorTube tube;
  for (const auto& c : cases) {
    ZivorSim sim({.len = 20});
    sim.girth = c.girth;
    tube.build(sim, 0, c.overclock, 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(tube.emissive[i], c.want[i], 1e-12) << c.girth << " " << i;
  }
}

TEST(ZivorTube, HeadFollowsTheSlope) {
  struct Case { double rise, pitchDeg; };
  Case cases[] = {
      {1, -36},   // up a 45° slope: looks up by 80% of it
      {-1, 36},   // down one
      {0, 0},
  };
  ZivorTube tube;
  for (const auto& c : cases) {
    ZivorSim sim({.len = 20});
    for (size_t j = 0; j < sim.body.size(); ++j) sim.body[j].y = -c.rise * TUNE.segLen * double(j);
    tube.build(sim, 0, false, 0);
    EXPECT_NEAR(tube.headPitch * 180 / PI, c.pitchDeg, 1e-9) << c.rise;
    EXPECT_NEAR(tube.headPos[1], 0.95 * TUNE.R + 0.06, 1e-12);
  }
}
