/*
 * Places a still snake somewhere in the genesis world, runs a camera rig over it and checks where
 * the camera, aim, lens and shake end up. The first update on a rig jumps straight to its goal and
 * later ones ease, so the tests build a fresh rig per case and choose how many updates to run. To
 * test the hard limits alone, a test runs one update, overwrites the position and updates again
 * with a time step of 0, which leaves easing no share. Expected distances come from the view's
 * table values times factors for length, girth, zoom and portrait shape.
 */
#include "vz/camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "genesis_world.h"
#include "vz/fmath.h"

using vz::CameraRig;
using vz::Vec3;
using vz::World;
using vz::ZivorSim;

namespace {

constexpr double kPi = std::numbers::pi;

// Shared by the tests as a const reference, so a test that needs to change the world has to copy
// it first, as the occluder test does.
const World& genesis() { return genesisWorld(); }

// Girth is set after construction because it is a plain field here and not one of the start
// options.
ZivorSim snakeAt(double x, double y, double z, double heading, int len = 12, double girth = 1) {
  ZivorSim s({.x = x, .y = y, .z = z, .heading = heading, .len = len});
  s.girth = girth;
  return s;
}

// A snake resting on the plaza, whose flat paving keeps the ground out of the way. Length 0 does not
// grow the view: distances read straight from the table.
ZivorSim onPlaza(double heading = 0, int len = 0, double girth = 1) {
  // The height comes from the world, so the snake stands on the paving even if the plaza is not at
  // zero.
  return snakeAt(0, genesis().surface(0, 0).y, 0, heading, len, girth);
}

// The rig is returned before its first update, so the caller's first update still jumps to the
// goal. Set aspect, zoom, calm or fov before that call.
CameraRig rigIn(std::string_view view, double aspect = 16.0 / 9) {
  CameraRig rig(genesis(), view);
  rig.aspect = aspect;
  return rig;
}

// The point that the camera heights are measured from, 1.6 radii above the snake's own y. It must
// match the rig's head point, or the height checks in these tests shift together.
double headY(const ZivorSim& s) { return s.y + 1.6 * s.R(); }
// Horizontal distance only, so a camera lifted by ground or portrait shape still reads its plain
// pull-back.
double behind(const CameraRig& rig, const ZivorSim& s) { return std::hypot(rig.pos.x - s.x, rig.pos.z - s.z); }

}  // namespace

TEST(CameraViews, StoredViewPicksTheStartingView) {
  struct Case { std::string stored; const char* name; };
  std::vector<Case> cases = {
      {"", "CHASE"},                // nothing stored
      {"head", "HEAD CAM"},         // bare text
      {"classic", "CLASSIC"},
      {"\"head\"", "CHASE"},        // JSON-encoded text is not an id
      {"zoom", "CHASE"},            // unknown id
  };
  for (const auto& c : cases) {
    CameraRig rig(genesis(), c.stored);
    EXPECT_EQ(rig.view().name, c.name) << c.stored;
    // The flag has to start true, since it makes the next update jump to the goal instead of
    // easing in from the default position.
    EXPECT_TRUE(rig.first);
    EXPECT_EQ(rig.yaw, 0);
    EXPECT_EQ(rig.shake, 0);
  }
}

TEST(CameraViews, CyclingWalksTheTableAndComesBack) {
  CameraRig rig(genesis(), "high");
  std::vector<std::string_view> ids;
  // cycle() moves on first and then returns the new view, so a start at "high" gives "classic"
  // first, and the fourth call wraps round to "high".
  for (int i = 0; i < 4; ++i) ids.push_back(rig.cycle().id);
  EXPECT_EQ(ids, (std::vector<std::string_view>{"classic", "head", "chase", "high"}));
  EXPECT_EQ(rig.view().name, "HIGH CHASE");
}

TEST(CameraPose, FirstUpdateSitsExactlyOnGoalAndAim) {
  ZivorSim s = onPlaza(kPi / 2);  // heading +x
  struct Case { const char* view; double back, up, look, aimUp; };
  std::vector<Case> cases = {
      {"chase", 9.4, 7.6, 11, 0.6},
      {"high", 16, 14, 7, 0.6},
      {"classic", 3, 19, 0, 0},  // aims at the head point itself
      {"head", 5.4, 2.8, 16, 0.6},
  };
  for (const auto& c : cases) {
    CameraRig rig = rigIn(c.view);
    rig.update(0.05, s);
    EXPECT_FALSE(rig.first);
    EXPECT_DOUBLE_EQ(rig.yaw, kPi / 2);
    // Uses the same fm functions as the engine, so the results can be compared to the last bits.
    // With the snake at the origin facing +x, the chase camera lands at x = -9.4 and aims at x =
    // 11.
    double fx = vz::fm::sin(kPi / 2), fz = vz::fm::cos(kPi / 2), hy = headY(s);
    EXPECT_DOUBLE_EQ(rig.pos.x, -fx * c.back) << c.view;
    EXPECT_DOUBLE_EQ(rig.pos.y, hy + c.up) << c.view;
    EXPECT_DOUBLE_EQ(rig.pos.z, -fz * c.back) << c.view;
    EXPECT_DOUBLE_EQ(rig.target.x, fx * c.look) << c.view;
    EXPECT_DOUBLE_EQ(rig.target.y, hy + c.aimUp) << c.view;
    EXPECT_DOUBLE_EQ(rig.eye.y, rig.pos.y) << "no shake at rest";
  }
}

TEST(CameraPose, LaterUpdatesEaseTowardTheGoal) {
  ZivorSim s = onPlaza();
  for (const char* view : {"chase", "head"}) {
    CameraRig rig = rigIn(view);
    rig.update(0.05, s);
    Vec3 goal = rig.pos;
    // Only the height is displaced, and the snake stays put, so the goal is the same in both
    // updates. Of the 10 m offset, chase keeps 10·exp(-0.5) ≈ 6.07 m after 0.1 s and head keeps
    // 10·exp(-1) ≈ 3.68 m.
    rig.pos = {goal.x, goal.y + 10, goal.z};
    rig.update(0.1, s);
    double rate = std::string(view) == "head" ? 10 : 5;
    EXPECT_NEAR(rig.pos.y, goal.y + 10 * vz::fm::exp(-0.1 * rate), 1e-9) << view;
  }
}

TEST(CameraPose, GrowthZoomAndPortraitScaleTheDistances) {
  struct Case { const char* view; int len; double girth, zoom, aspect, factor; };
  // Length 150 adds 0.85 to the factor and girth 1.7 adds another 0.42, giving 2.27. Portrait and
  // zoom multiply: in the last row the head cam sits 5.4 · 1.3 · 0.55 ≈ 3.86 m back.
  std::vector<Case> cases = {
      {"chase", 150, 1, 1, 16.0 / 9, 1.85},
      {"high", 400, 1, 1, 16.0 / 9, 1.85},  // growth by length stops at 150
      {"classic", 150, 1, 1, 16.0 / 9, 1.85},
      {"chase", 150, 1.7, 1, 16.0 / 9, 2.27},
      {"head", 150, 1.7, 1, 16.0 / 9, 1},  // head cam does not pull back
      {"chase", 0, 1, 0, 16.0 / 9, 1},     // unset zoom reads as 1
      {"chase", 0, 1, 2, 16.0 / 9, 2},
      {"chase", 0, 1, 1, 0.5, 1.3},        // portrait
      {"head", 150, 1.7, 0.55, 0.5, 1.3 * 0.55},
  };
  for (const auto& c : cases) {
    ZivorSim s = onPlaza(0, c.len, c.girth);
    CameraRig rig = rigIn(c.view, c.aspect);
    rig.zoom = c.zoom;
    rig.update(0.05, s);
    EXPECT_NEAR(behind(rig, s), rig.view().back * c.factor, 1e-9) << c.view << " len " << c.len;
  }
}

TEST(CameraPose, PortraitLiftsTheCameraAndReachesFurther) {
  ZivorSim s = onPlaza();
  struct Case { const char* view; double lift; };
  // The lift comes on top of the 1.3 portrait factor, so chase rises 7.6 · 1.3 · 1.35 ≈ 13.34 m
  // above the head point. The aim distance gets 1.6 instead, so chase looks 11 · 1.3 · 1.6 = 22.88
  // m ahead; classic stays at 0 because its look is 0.
  for (const Case& c : std::vector<Case>{{"chase", 1.35}, {"high", 1.35}, {"head", 1.9}, {"classic", 1}}) {
    CameraRig rig = rigIn(c.view, 9.0 / 16);
    rig.update(0.05, s);
    const vz::View& v = rig.view();
    EXPECT_NEAR(rig.pos.y - headY(s), v.up * 1.3 * c.lift, 1e-9) << c.view;
    EXPECT_NEAR(rig.target.z, v.look * 1.3 * 1.6, 1e-9) << c.view;
  }
}

TEST(CameraPose, YawTrailsTheHeadingTheShortWay) {
  struct Case { const char* view; double from, heading, dt, expected; };
  // The share of the turn made in one update is 3.2 · dt, or 1.2 · dt for classic, and it stops at
  // 1. In the third row the headings are 0.2 apart across ±π, so the yaw moves by 0.2 · 0.32 =
  // 0.064.
  std::vector<Case> cases = {
      {"chase", 0, 1, 0.1, 0.32},
      {"classic", 0, 1, 0.1, 0.12},                      // the top-down view turns slower
      {"chase", kPi - 0.1, -kPi + 0.1, 0.1, kPi - 0.1 + 0.2 * 0.32},  // across ±π, not the long way
      {"chase", 0, 1, 1, 1},                             // a long frame lands on the heading
  };
  for (const auto& c : cases) {
    CameraRig rig = rigIn(c.view);
    rig.update(0.05, onPlaza(c.from));
    // The first update must have set the yaw to the starting heading; otherwise the second would
    // measure a turn of unknown size.
    ASSERT_DOUBLE_EQ(rig.yaw, c.from);
    rig.update(c.dt, onPlaza(c.heading));
    EXPECT_NEAR(rig.yaw, c.expected, 1e-12) << c.view << " " << c.heading;
  }
}

TEST(CameraLens, EasesTowardTheViewsLens) {
  struct Case { const char* view; double aspect, start, dt, expected; bool calm = false; };
  // The lens closes 6 · dt of its gap, so head goes from 60 towards 72 by 12 · 0.3 = 3.6 in 0.05
  // s. The classic row would take a share of 3 without the stop at 1 and swing far past 52.
  std::vector<Case> cases = {
      {"head", 16.0 / 9, 60, 0.05, 60 + 12 * 0.3},
      {"head", 16.0 / 9, 60, 0.05, 60 + 12 * 0.075, true},  // reduced motion: a quarter of the pace
      {"chase", 16.0 / 9, 60.08, 0.05, 60.08},  // within 0.1°: left alone
      {"classic", 16.0 / 9, 60, 0.5, 52},       // the fraction stops at 1
      {"chase", 0.5, 60, 1, 73.2},              // portrait widens by 1.22
  };
  for (const auto& c : cases) {
    CameraRig rig = rigIn(c.view, c.aspect);
    rig.calm = c.calm;
    rig.fov = c.start;
    rig.update(c.dt, onPlaza());  // a first update: the pose jumps, the lens still eases
    EXPECT_NEAR(rig.fov, c.expected, 1e-9) << c.view;
  }
}

// The snake on the trench floor under each expressway deck, heading along the expressway.
TEST(CameraDecks, DucksUnderADeckOverTheHead) {
  const World& w = genesis();
  for (size_t i = 0; i < w.decks.size(); ++i) {
    const vz::Deck& d = w.decks[i];
    // Stream decks are left out, since this case is about the expressway trench.
    if (d.stream) continue;
    // The height limit just above the floor makes the lookup return the trench floor and not the
    // deck overhead. Length 300 and girth 1.7 give the largest pull-back in these tests, 9.4 ·
    // 2.27 ≈ 21.3 m for chase, so the 7.5 m bound holds only if the camera really ducks.
    ZivorSim s = snakeAt(d.x, w.surface(d.x, d.z, d.floor + 0.5).y, d.z, vz::fm::atan2(d.ex, d.ez), 300, 1.7);
    ASSERT_LT(s.y + 2, d.y) << "deck " << i;
    for (const char* view : {"chase", "high", "head"}) {
      CameraRig rig = rigIn(view);
      // Checking inside the loop means the limits must hold from the first jump onwards, not just
      // once the camera has settled.
      for (int f = 0; f < 30; ++f) {
        rig.update(1.0 / 60, s);
        EXPECT_LE(behind(rig, s), 7.5 + 1e-9) << view << " deck " << i;
        EXPECT_LE(rig.pos.y, headY(s) + 2.6 + 1e-9) << view << " deck " << i;
        EXPECT_LE(rig.pos.y, w.deckY(d, s.x, s.z) - 2.0 + 1e-9) << view << " deck " << i;
      }
    }
    CameraRig classic = rigIn("classic");
    classic.update(1.0 / 60, s);
    EXPECT_NEAR(classic.pos.y, headY(s) + 19 * 2.27, 1e-9) << "classic ignores deck " << i;
  }
}

TEST(CameraDecks, HardCeilingHoldsAnOvershootingCamera) {
  const World& w = genesis();
  const vz::Deck& tunnel = w.decks[0];
  ASSERT_TRUE(tunnel.tunnel);
  ZivorSim s = snakeAt(tunnel.x, w.surface(tunnel.x, tunnel.z, tunnel.floor + 0.5).y, tunnel.z,
                       vz::fm::atan2(tunnel.ex, tunnel.ez));
  for (const char* view : {"chase", "classic"}) {
    CameraRig rig = rigIn(view);
    rig.update(1.0 / 60, s);
    // Far above the lid, so the ceiling has to bring it down in one step to 2 m below the deck.
    // Classic has no such ceiling and must keep the 50.
    rig.pos.y = 50;
    rig.update(0, s);  // no easing at all: only the hard limits move it
    EXPECT_DOUBLE_EQ(rig.pos.y, std::string(view) == "classic" ? 50 : tunnel.y - 2.0) << view;
  }
}

TEST(CameraDecks, StaysAboveTheDeckTheSnakeIsOn) {
  const World& w = genesis();
  // Starts at 1 because deck 0 is the tunnel.
  for (size_t i = 1; i < w.decks.size(); ++i) {
    const vz::Deck& d = w.decks[i];
    ZivorSim s = snakeAt(d.x, w.deckY(d, d.x, d.z), d.z, vz::fm::atan2(d.ux, d.uz));
    for (const auto& view : vz::VIEWS) {
      CameraRig rig = rigIn(view.id);
      rig.update(1.0 / 60, s);
      // The camera can hang past the end of the snake's deck, over another one or none, so the
      // deck is looked up under the camera itself. A negative index means there is no deck there
      // and nothing to check.
      int below = w.deckAt(rig.pos.x, rig.pos.z);
      if (below >= 0) {
        EXPECT_GT(rig.pos.y, w.deckY(w.decks[below], rig.pos.x, rig.pos.z) + 1) << view.id << " deck " << i;
      }
    }
  }
}

// Sweeping the heading on the trench's sloping wall, far from any deck: the sight line from the head
// to the camera clears the ground.
TEST(CameraGround, SightLineClearsTheGround) {
  const World& w = genesis();
  double x = 144, z = -40;
  int raised = 0;
  for (int a = 0; a < 16; ++a) {
    ZivorSim s = snakeAt(x, w.surface(x, z).y, z, a * kPi / 8);
    for (const char* view : {"chase", "high", "head"}) {
      CameraRig rig = rigIn(view);
      rig.update(1.0 / 60, s);
      if (rig.pos.y > headY(s) + rig.view().up + 1) ++raised;
      // Samples run from a third of the way to the camera itself. The stretch nearest the head is
      // left out, because the head rests close to the slope and the sight line has not yet gained
      // height.
      for (int i = 2; i <= 6; ++i) {
        double t = i / 6.0;
        double px = s.x + (rig.pos.x - s.x) * t, pz = s.z + (rig.pos.z - s.z) * t;
        double py = headY(s) + (rig.pos.y - headY(s)) * t;
        EXPECT_GE(py, w.height(px, pz) + 0.9 - 1e-9) << view << " heading " << a << " sample " << i;
      }
    }
  }
  // Without this count the clearance checks could pass on ground that never gets in the way. There
  // are 48 combinations of heading and view.
  EXPECT_GT(raised, 8) << "the bank should lift the camera for many headings";
}

TEST(CameraGround, HardFloorAboveGroundAndOpenWater) {
  const World& w = genesis();
  double lx = w.lake.x, lz = w.lake.z;
  ASSERT_TRUE(w.isWater(lx, lz));
  ZivorSim swimmer = snakeAt(lx, vz::WATER_Y, lz, 0);
  ZivorSim walker = onPlaza();
  struct Case { const char* what; ZivorSim s; Vec3 at; double floor; };
  // The camera is put well below the floor, so the final height is exactly the limit. Water counts
  // only when the head is over it: the swimmer gets the water level plus 0.7 m, the walker the
  // ground height plus 0.7 m.
  std::vector<Case> cases = {
      {"swimmer, camera over the lake", swimmer, {lx, -5, lz - 3}, vz::WATER_Y + 0.7},
      {"walker, camera on the plaza", walker, {0, -5, -3}, w.height(0, -3) + 0.7},
      // the water test looks under the head, so a camera over the lake behind a walker only clears the bed
      {"walker, camera over the lake", walker, {lx, -20, lz}, w.height(lx, lz) + 0.7},
  };
  for (const auto& c : cases) {
    CameraRig rig = rigIn("chase");
    rig.update(1.0 / 60, c.s);
    rig.pos = c.at;
    rig.update(0, c.s);
    EXPECT_DOUBLE_EQ(rig.pos.y, c.floor) << c.what;
  }
}

// Under the tunnel's lid the camera cannot rise over the trench walls, so it comes in short of
// them: across the trench, every heading, the eye stays between the walls (it once sat inside one
// at the tunnel's mouth, showing a grey wall for the whole frame).
TEST(CameraWalls, StaysBetweenTheTrenchWallsUnderTheLid) {
  const World& w = genesis();
  const vz::Deck& tunnel = w.decks[0];
  ASSERT_TRUE(tunnel.tunnel);
  const vz::Lane& ex = w.express();
  // Distance from a point to the expressway's centre line, taken as the nearest of its segments.
  // Clamping t keeps the nearest point on the segment: for one from (0, 0) to (10, 0) and the
  // point (12, 3), t = 1.2 becomes 1 and the distance is √13 ≈ 3.61. Two equal neighbouring points
  // would divide by zero.
  auto fromCentreline = [&](double x, double z) {
    double best = 1e9;
    for (size_t k = 0; k + 1 < ex.pts.size(); ++k) {
      vz::Vec2 a = ex.pts[k], d = ex.pts[k + 1] - a;
      double t = std::clamp(((x - a.x) * d.x + (z - a.z) * d.z) / (d.x * d.x + d.z * d.z), 0.0, 1.0);
      best = std::min(best, std::hypot(x - a.x - d.x * t, z - a.z - d.z * t));
    }
    return best;
  };
  int pulled = 0;
  for (double along : {-0.4, 0.0, 0.3})
    for (double across : {-4.0, 0.0, 4.0}) {
      // Steps along the tunnel by a share of its length, then sideways along the perpendicular
      // (-ez, ex), so across is in metres from the middle.
      double x = tunnel.x + tunnel.ex * along * tunnel.len - tunnel.ez * across;
      double z = tunnel.z + tunnel.ez * along * tunnel.len + tunnel.ex * across;
      ZivorSim s = snakeAt(x, w.surface(x, z, tunnel.floor + 0.5).y, z, 0, 180);
      ASSERT_GE(w.deckAt(x, z), 0);
      for (int a = 0; a < 16; ++a) {
        s.heading = a * kPi / 8;
        for (const char* view : {"chase", "high", "head"}) {
          CameraRig rig = rigIn(view);
          // The position is judged only after 40 frames, about 0.67 s, once easing has mostly run
          // its course.
          for (int f = 0; f < 40; ++f) rig.update(1.0 / 60, s);
          EXPECT_LT(fromCentreline(rig.pos.x, rig.pos.z), vz::World::TRENCH_HALF - 0.3)
              << view << " along " << along << " across " << across << " heading " << a;
          if (behind(rig, s) < 7) ++pulled;
        }
      }
    }
  EXPECT_GT(pulled, 30) << "headings across the trench should bring the camera in";
}

TEST(CameraShake, KickKeepsTheStrongerShakeAndDiesOut) {
  CameraRig rig = rigIn("chase");
  rig.kick();
  EXPECT_EQ(rig.shake, 0.5);
  rig.shake = 0.6;
  rig.kick(0.4);
  EXPECT_EQ(rig.shake, 0.6);
  CameraRig still = rigIn("chase");
  still.calm = true;  // reduced motion
  still.kick(1);
  EXPECT_EQ(still.shake, 0);

  ZivorSim s = onPlaza();
  // An unshaken twin given the same updates, for comparison; its calm flag is left unset. Neither
  // rig has been updated yet, so both jump to the same goal.
  CameraRig calm = rigIn("chase");
  rig.shake = 1;
  for (int f = 0; f < 4; ++f) {
    EXPECT_GT(rig.shake, 0) << "frame " << f;
    rig.update(0.1, s);
    calm.update(0.1, s);
    // Read after the update, so the bound uses the shake already reduced for this frame. A shake
    // of 0.6 would allow 0.105 m either way in x and y.
    double a = 0.35 * rig.shake;
    EXPECT_EQ(rig.pos.x, calm.pos.x) << "the smoothed position never shakes";
    EXPECT_EQ(rig.pos.y, calm.pos.y);
    EXPECT_LE(std::fabs(rig.eye.x - rig.pos.x), a / 2);
    EXPECT_LE(std::fabs(rig.eye.y - rig.pos.y), a / 2);
    EXPECT_EQ(rig.eye.z, rig.pos.z);
  }
  EXPECT_NEAR(rig.shake, 0, 1e-12);
}

TEST(CameraOccluders, PointInTheWay) {
  Vec3 o{0, 10, -10}, h{0, 0, 0};  // L = √200 ≈ 14.14
  struct Case { const char* what; Vec3 q; double r; bool hit; };
  // The line drops at 45°, so the row with y = 6.5 is about 1.06 m from it and would miss a round
  // tube of radius 1. The last two rows lie about 0.57 m and 0.99 m from the head, either side of
  // the 0.8 m margin.
  std::vector<Case> cases = {
      {"on the line midway", {0, 5, -5}, 1, true},
      {"beside the line, inside r", {0.9, 5, -5}, 1, true},
      {"beside the line, outside r", {1.1, 5, -5}, 1, false},
      {"above the line: the tube is taller than wide", {0, 6.5, -5}, 1, true},
      {"behind the camera", {0, 10.5, -10.5}, 1, false},
      {"within 0.8 m of the head", {0, 0.4, -0.4}, 1, false},
      {"just outside the head's margin", {0, 0.7, -0.7}, 1, true},
  };
  for (const auto& c : cases) EXPECT_EQ(vz::inTheWay(o, h, c.q, c.r), c.hit) << c.what;
}

TEST(CameraOccluders, HiddenListsTheOccludersInWorldOrder) {
  // A copy, because the occluder list is replaced below and the shared world must stay as it is
  // for other tests.
  World w = genesis();
  ZivorSim s = onPlaza();
  // Finds where the eye will be, so occluders can be placed on its sight line. The second rig has
  // the same view, snake and first step, so it jumps to the same eye.
  CameraRig probe(w, "chase");
  probe.update(1.0 / 60, s);
  Vec3 o = probe.eye, h{s.x, headY(s), s.z};
  Vec3 mid{(o.x + h.x) / 2, (o.y + h.y) / 2, (o.z + h.z) / 2};
  double l = std::hypot(h.x - o.x, h.y - o.y, h.z - o.z);
  // 0.5 m from the camera along the line: there the crown 1.7 m higher projects behind the camera
  Vec3 nearCam{o.x + (h.x - o.x) / l * 0.5, o.y + (h.y - o.y) / l * 0.5, o.z + (h.z - o.z) / l * 0.5};

  w.occluders = {
      {20, 5, 20, 2, 1, -1, -1},                        // far off: stays
      {mid.x, mid.y, mid.z, 1, 1, -1, -1},              // crown across the line
      {nearCam.x, nearCam.y + 1.7, nearCam.z, 1, 1, -1, -1},  // only its trunk is in the way
      {h.x, h.y, h.z - 0.5, 1, 1, -1, -1},               // too close to the head
  };
  CameraRig rig(w, "chase");
  rig.update(1.0 / 60, s);
  EXPECT_EQ(rig.hidden, (std::vector<uint32_t>{1, 2}));

  // The rig sees this change although it was built before it, so it reads the world's current
  // list, and the hidden list has to be rebuilt instead of added to.
  w.occluders.clear();
  rig.update(1.0 / 60, s);
  EXPECT_TRUE(rig.hidden.empty());
}
