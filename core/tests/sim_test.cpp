/*
 * Checks the snake's geometry in ZivorSim and the pure rules for cuts, audits, polygons and
 * angles. Body point 0 is the head and higher indices run toward the tail, 0.62 apart, so a length
 * of n has n + 1 points. advance() records the head's path and lays the body along it; several
 * tests write body points directly instead, to pose a contact.
 */
#include "vz/sim.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <numbers>

#include "vz/rules.h"

using namespace vz;
constexpr double PI = std::numbers::pi;

TEST(ZivorSim, StartsStraightBehindTheHead) {
  ZivorSim s;
  ASSERT_EQ(s.body.size(), 9u);
  for (int k = 0; k < 9; ++k) {
    EXPECT_NEAR(s.body[k].z, -0.62 * k, 1e-12);
    EXPECT_EQ(s.body[k].x, 0);
    EXPECT_FALSE(s.body[k].gap);
  }
}

TEST(ZivorSim, TrailThinsSmallSteps) {
  ZivorSim s;
  for (int i = 1; i <= 400; ++i) s.advance(0, 0, 0.05 * i);
  // The newest pair is left out because the last trail point may lie closer than 0.15 to the one
  // before it.
  for (size_t i = 0; i + 2 < s.trail.size(); ++i) EXPECT_GE(s.trail[i + 1].d - s.trail[i].d, 0.15 - 1e-9);
  EXPECT_EQ(s.body.size(), 9u);
  EXPECT_NEAR(s.body[8].z, 20 - 8 * 0.62, 1e-9);
}

TEST(ZivorSim, GrowthShowsAtTheTailAfterTheNextAdvance) {
  ZivorSim s({.len = 20});
  // Below the cap nothing goes into girth, hence 0. The length counts at once, but the body keeps
  // its 21 points until advance() lays it again.
  EXPECT_EQ(s.grow(5), 0);
  EXPECT_EQ(s.len, 25);
  EXPECT_EQ(s.body.size(), 21u);
  s.advance(0, 0, 0.1);
  ASSERT_EQ(s.body.size(), 26u);
  const TrailPoint& oldest = s.trail.front();
  EXPECT_DOUBLE_EQ(s.body[25].z, oldest.z);  // beyond the trail: sits on its oldest point
}

TEST(ZivorSim, GirthPastTheCap) {
  ZivorSim s({.len = 180});
  // The length is already at its cap, so all 5 steps go into girth at 0.004 each, giving 1.02.
  // Another 1000 would reach 5.02 and stop at 1.7.
  EXPECT_EQ(s.grow(5), 5);
  EXPECT_EQ(s.len, 180);
  EXPECT_NEAR(s.girth, 1.02, 1e-12);
  s.grow(1000);
  EXPECT_EQ(s.girth, 1.7);
  s.shrinkTo(0);
  EXPECT_EQ(s.len, 1);
  EXPECT_EQ(s.body.size(), 2u);
}

TEST(ZivorSim, HostileInputsStopAtTheDoor) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Move { double x, y, z; };
  // A refused move must leave nothing behind, since a NaN in dist would spread to later positions.
  // 1e300 is finite but refused as well.
  for (Move m : {Move{nan, 0, 1}, Move{0, nan, 1}, Move{0, 0, inf}, Move{-inf, 0, 0}, Move{1e300, 0, 0}}) {
    ZivorSim s;
    s.advance(m.x, m.y, m.z);
    EXPECT_EQ(s.dist, 0) << m.x << " " << m.y << " " << m.z;
    EXPECT_EQ(s.x, 0);
    s.advance(0, 0, 0.5);  // and the body goes on as before
    EXPECT_DOUBLE_EQ(s.dist, 0.5);
    EXPECT_EQ(s.body.size(), 9u);
  }

  struct Grow { int start, n, len, girthSteps; double girth; };
  // From 20, the first 160 steps fill the length to 180 and the other INT_MAX - 160 go to girth.
  // 20 + INT_MAX doesn't fit an int, so adding first and clamping afterwards would overflow.
  Grow grows[] = {
      {20, INT_MAX, 180, INT_MAX - 160, 1.7},  // one pass, not 2^31
      {20, -5, 20, 0, 1},
      {20, INT_MIN, 20, 0, 1},
  };
  for (const Grow& g : grows) {
    ZivorSim s({.len = g.start});
    EXPECT_EQ(s.grow(g.n), g.girthSteps) << g.n;
    EXPECT_EQ(s.len, g.len) << g.n;
    EXPECT_EQ(s.girth, g.girth) << g.n;
  }

  ZivorSim s({.x = nan, .z = inf, .heading = inf, .len = INT_MAX});
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.z, 0);
  EXPECT_EQ(s.heading, 0);
  EXPECT_EQ(s.len, TUNE.lenCap);
  s.shrinkTo(INT_MAX);  // a shrink never lengthens
  EXPECT_EQ(s.len, TUNE.lenCap);
}

// A snake of 20 laid along +z, head pointing somewhere near body point 12.
static ZivorSim headNear12(double heading, double dy = 0) {
  ZivorSim s({.heading = 0, .len = 20});
  const BodyPoint p = s.body[12];
  s.x = p.x + 0.9;
  s.z = p.z;
  s.y = dy;
  s.heading = heading;
  // The head's position and body point 0 describe the same place, so a pose made by hand has to
  // set both.
  s.body[0] = {s.x, s.y, s.z, false};
  return s;
}

TEST(ZivorSim, SelfContactKinds) {
  struct Case { double heading, dy; std::optional<Contact::Kind> want; };
  // Heading 0 looks along +z and -PI / 2 toward -x, straight at the body from 0.9 m beside it.
  Case cases[] = {
      {-PI / 2, 0, Contact::Bite},   // across the body
      {0, 0, Contact::Graze},        // along it
      {PI, 0, Contact::Graze},       // along it the other way
      {-PI / 2, 1.5, std::nullopt},  // a level above: a bridge
      {-PI / 2, -1.5, std::nullopt},
  };
  for (const auto& c : cases) {
    auto hit = headNear12(c.heading, c.dy).selfContact();
    ASSERT_EQ(hit.has_value(), c.want.has_value()) << c.heading << " " << c.dy;
    if (hit) {
      EXPECT_EQ(hit->kind, *c.want);
      EXPECT_EQ(hit->j, 12);
    }
  }
}

TEST(ZivorSim, NeckAndTailCannotBeBitten) {
  ZivorSim s({.len = 20});
  for (int j = 1; j < static_cast<int>(s.body.size()); ++j) {
    ZivorSim t = s;
    t.body[0] = {s.body[j].x + 0.1, 0, s.body[j].z, false};
    t.heading = PI / 2;
    auto hit = t.selfContact();
    bool allowed = j >= 7 && j <= 18;
    if (!allowed) {
      // A neighbour within reach may be reported instead, so only a hit on the barred point itself
      // fails: 1 to 6 behind the head, 19 and 20 at the tail.
      EXPECT_TRUE(!hit || hit->j != j) << j;
    }
  }
}

TEST(ZivorSim, LoopPolyStopsAtWrapBreaks) {
  ZivorSim s({.len = 20});
  ASSERT_TRUE(s.loopPoly(12).has_value());
  EXPECT_EQ(s.loopPoly(12)->size(), 13u);
  s.body[5].gap = true;
  // The flag on point 5 marks a jump between 4 and 5, so a loop through 12 would cross it while
  // points 0 to 4 stay on one side.
  EXPECT_FALSE(s.loopPoly(12).has_value());
  EXPECT_TRUE(s.loopPoly(4).has_value());
}

TEST(ZivorSim, WrappedStepKeepsLength) {
  ZivorSim s({.len = 10});
  for (int i = 1; i <= 20; ++i) s.advance(0, 0, 0.2 * i);
  double before = s.dist;
  s.advance(0, 0, -100, true);
  EXPECT_EQ(s.dist, before);
  s.advance(0, 0, -99.8);
  bool sawGap = false;
  // The head is 0.2 m past the jump and the body is 6.2 m long, so the rest still lies on the old
  // side.
  for (const auto& p : s.body) sawGap |= p.gap;
  EXPECT_TRUE(sawGap);
  EXPECT_FALSE(s.body[0].gap);
}

TEST(NearestLoop, FindsTheClosestClosablePoint) {
  ZivorSim s({.len = 30});
  EXPECT_FALSE(nearestLoop(s).has_value());
  s.body[0] = {s.body[14].x + 1, 0, s.body[14].z, false};
  auto hit = nearestLoop(s);
  ASSERT_TRUE(hit);
  // Point 14 is 1 m away, its neighbours about 1.18 m.
  EXPECT_EQ(hit->j, 14);
  EXPECT_NEAR(hit->d, 1, 1e-12);
}

TEST(Rules, CutAt) {
  struct Case { int len, j; bool classic, shield; Cut want; };
  // A bite at j keeps j - 1, so 7 of 20 leaves 6 and drops 14. A cut that would leave fewer than 5
  // kills instead, as does the classic bite at 15; a deadly or absorbed bite drops nothing.
  Case cases[] = {
      {20, 7, false, false, {6, 14, false, false}},
      {20, 6, false, false, {5, 15, false, false}},
      {20, 5, false, false, {20, 0, true, false}},
      {20, 9, false, true, {20, 0, false, true}},
      {20, 15, true, false, {20, 0, true, false}},
      {20, INT_MAX, false, false, {19, 1, false, false}},  // past the tail: the tail
      {20, INT_MIN, false, false, {20, 0, true, false}},
  };
  for (const auto& c : cases) {
    Cut got = cutAt(c.len, c.j, c.classic, c.shield);
    EXPECT_EQ(got.len, c.want.len) << c.j;
    EXPECT_EQ(got.dropped, c.want.dropped) << c.j;
    EXPECT_EQ(got.dead, c.want.dead) << c.j;
    EXPECT_EQ(got.absorbed, c.want.absorbed) << c.j;
  }
}

TEST(Rules, AuditLoss) {
  struct Case { int len, want; };
  // The loss is a tenth rounded up, so 101 loses 11, and lengths of 5 or less lose nothing.
  for (auto [len, want] : {Case{5, 0}, Case{3, 0}, Case{6, 1}, Case{10, 1}, Case{100, 10}, Case{101, 11}, Case{180, 18}})
    EXPECT_EQ(auditLoss(len), want) << len;
}

TEST(Rules, InPolyAndWrapAngle) {
  std::vector<std::pair<double, double>> sq = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  EXPECT_TRUE(inPoly(2, 2, sq));
  EXPECT_FALSE(inPoly(5, 2, sq));
  EXPECT_FALSE(inPoly(2, 2, {}));
  EXPECT_NEAR(wrapAngle(3 * PI / 2), -PI / 2, 1e-12);
  EXPECT_EQ(wrapAngle(-7), -7 + 2 * PI);
}
