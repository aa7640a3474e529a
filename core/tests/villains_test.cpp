/*
 * Runs Villains in fixed steps of DT, mostly in the genesis valley, and checks spawning, each
 * kind's behaviour and the numbers written for drawing. director() starts and drops villains,
 * update() moves them and returns events, and kill() or remove() only mark an entry, which stays
 * in the list until a later director() call drops it. Stage plays the run around them: snake,
 * random stream, body contact and predicted head. Tests call spawn() for a known kind and place,
 * or set spawnT to 0 so that the next director() call makes an attempt.
 */
#include "vz/villains.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "genesis_world.h"
#include "vz/fmath.h"

using namespace vz;

namespace {

constexpr double DT = 1.0 / 60;

// A meadow spot of the genesis valley with 40 m clear of props and water to its +x and +z.
Spot meadow() {
  // Searched once and kept, so the tests that ask for it share one spot and one search.
  static const Spot found = [] {
    const World& w = genesisWorld();
    auto clear = [&](const Spot& s) {
      // Samples two straight lines every half metre, from 6 m behind to 40 m ahead. Ground more
      // than 3 m above or below the start also rules a spot out.
      for (double d = -6; d <= 40; d += 0.5)
        for (auto [x, z] : {std::pair{s.x + d, s.z}, std::pair{s.x, s.z + d}})
          if (w.solid(x, z, 1.5) || w.isWater(x, z) || std::fabs(w.height(x, z) - w.height(s.x, s.z)) > 3) return false;
      return true;
    };
    for (const Spot& s : w.homes.dig)
      if (clear(s)) return s;
    return Spot{};
  }();
  return found;
}

// The run's side of an update: the body scanned point by point, a head standing still.
struct Stage {
  ZivorSim sim;
  Rng rnd{42};
  bool frozen = false;
  std::optional<std::pair<double, double>> aim;  // where predict() says the head will be
  // Returns the nearest body index at or after minIdx, or -1. With a height given, points more
  // than 2.5 above or below it are passed over. The default captures this, so a Stage must stay
  // where it was built: a copy's function would still read the first one's snake.
  std::function<int(double, double, double, std::optional<double>, int)> bodyHit = [this](
      double x, double z, double r, std::optional<double> y, int minIdx) {
    int best = -1;
    // The reach serves as the first best distance, so a point beyond it can't win and each closer
    // point lowers it.
    double bestD = r + 1.1 * sim.R();
    for (int i = minIdx; i < static_cast<int>(sim.body.size()); ++i) {
      const BodyPoint& p = sim.body[i];
      if (y && std::fabs(p.y - *y) > 2.5) continue;
      if (double d = std::hypot(p.x - x, p.z - z); d < bestD) bestD = d, best = i;
    }
    return best;
  };

  explicit Stage(SimStart start) : sim(start) {}
  VillainContext ctx() {
    // Made anew for each frame, so a change to frozen, aim or bodyHit counts from the next step.
    // The prediction ignores the time asked for and gives aim, or the head's own place if aim is
    // empty.
    return {sim, bodyHit, frozen, rnd, [this](double) { return aim.value_or(std::pair{sim.x, sim.z}); }, {}};
  }
  std::vector<VillainEvent> step(Villains& vs, int frames = 1) {
    std::vector<VillainEvent> all;
    for (int i = 0; i < frames; ++i) {
      auto e = vs.update(DT, ctx());
      all.insert(all.end(), e.begin(), e.end());
    }
    return all;
  }
};

SimStart headAt(Spot s, double heading = 0, int len = -1) {
  return {.x = s.x, .y = genesisWorld().height(s.x, s.z), .z = s.z, .heading = heading, .len = len};
}

std::map<Kind, int> spawnMany(Villains& vs, const ZivorSim& sim, int mined, int attempts, Rng& rnd) {
  std::map<Kind, int> kinds;
  for (int i = 0; i < attempts; ++i) {
    // A due timer with a time step of 0 gives one attempt without waiting. Removing the villain at
    // once keeps the list below its cap and lets the next call drop it, so it isn't counted twice.
    vs.spawnT = 0;
    vs.director(0, sim, mined, rnd);
    for (Villain& v : vs.list) {
      ++kinds[v.kind];
      vs.remove(v);
    }
  }
  return kinds;
}

}  // namespace

TEST(Villains, KindsAndClipCatalogue) {
  EXPECT_EQ(kindNamed("fed"), Kind::Fed);
  EXPECT_EQ(kindNamed("ceo"), std::nullopt);
  EXPECT_EQ(info(Kind::Sec).msg, "📋 SUBPOENAED!");

  std::string error;
  // "dance" names no known clip and is passed over, whereas an unknown kind such as "ceo" refuses
  // the whole catalogue.
  auto rigs = RigCatalog::parse(R"({"banker": ["walk", "run", "dance"], "fed": []})", error);
  ASSERT_TRUE(rigs) << error;
  EXPECT_TRUE(rigs->has(Kind::Banker, Clip::Walk));
  EXPECT_FALSE(rigs->has(Kind::Banker, Clip::Sad));
  EXPECT_FALSE(rigs->has(Kind::Sec, Clip::Run));  // a kind left out has no clips
  // Malformed catalogues are refused with a message.
  for (const char* bad : {"[]", "{", R"({"ceo": []})", R"({"sec": "run"})", R"({"sec": [1]})"}) {
    // Cleared for each text, so a message left by the one before can't pass for this one's.
    error.clear();
    EXPECT_FALSE(RigCatalog::parse(bad, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  EXPECT_FALSE(RigCatalog::parse(std::string(70000, ' '), error));

  // A body without a clip ignores the switch.
  Villains vs(&genesisWorld(), *rigs);
  Rng rnd(1);
  Villain* irs = vs.spawn(Kind::Irs, meadow().x, meadow().z, rnd);
  // Checked before the next spawn, because the list is a vector and growing it can move its
  // elements.
  EXPECT_EQ(irs->anim, Clip::None);
  Villain* banker = vs.spawn(Kind::Banker, meadow().x, meadow().z, rnd);
  EXPECT_EQ(banker->anim, Clip::Walk);
  vs.play(*banker, Clip::Sad, 0.1);
  EXPECT_EQ(banker->anim, Clip::Walk);
}

TEST(Villains, DirectorPicksKindsByCoinsMined) {
  const World& w = genesisWorld();
  ZivorSim sim;  // on the plaza, where the three fixed printer pads lie 24-27 m away
  Rng rnd(7);
  Villains vs(&w);
  struct Case {
    int mined;
    double secLow, secHigh;
    bool feds;
  };
  // SEC weight 8 of 68 before the fourth coin, 25 of 85 after; no Fed before the ninth coin.
  for (Case c : {Case{3, 0.05, 0.2, false}, Case{8, 0.2, 0.4, false}, Case{9, 0.15, 0.35, true}}) {
    // 8 of 68 is about 12% and 25 of 85 about 29%; the wide bounds leave room for chance. From the
    // ninth coin the Fed takes a share too, so the SEC bounds move down.
    auto kinds = spawnMany(vs, sim, c.mined, 600, rnd);
    int total = 0;
    for (auto [k, n] : kinds) total += n;
    // An attempt may spawn nothing, so shares are taken of real spawns, and there must be enough
    // of them to mean something.
    ASSERT_GT(total, 400) << c.mined;
    EXPECT_GT(kinds[Kind::Sec], c.secLow * total) << c.mined;
    EXPECT_LT(kinds[Kind::Sec], c.secHigh * total) << c.mined;
    EXPECT_EQ(kinds[Kind::Fed] > 0, c.feds) << c.mined;
  }
}

TEST(Villains, SpawnSpotsFollowEachKind) {
  const World& w = genesisWorld();
  ZivorSim sim;
  Rng rnd(11);
  Villains vs(&w);
  int feds = 0;
  for (int i = 0; i < 400; ++i) {
    vs.spawnT = 0;
    // 30 coins are past the ninth, so the Fed can turn up too.
    vs.director(0, sim, 30, rnd);
    for (Villain& v : vs.list) {
      double d = std::hypot(v.x - sim.x, v.z - sim.z);
      switch (v.kind) {
        case Kind::Fed: {  // always on a printer pad 22-80 m away
          ++feds;
          bool onPad = false;
          for (const Spot& p : w.homes.printer) onPad |= p.x == v.x && p.z == v.z;
          EXPECT_TRUE(onPad);
          EXPECT_GT(d, 22);
          EXPECT_LT(d, 80);
          EXPECT_EQ(v.state, VillainState::Digup);
          EXPECT_DOUBLE_EQ(v.printerY, v.y - 1.6);
          break;
        }
        case Kind::Sec:
          EXPECT_GE(d, 12);
          EXPECT_LE(d, 24);
          EXPECT_FALSE(v.visible);
          EXPECT_TRUE(v.ring);
          break;
        case Kind::Banker: {  // on a sidewalk, 1.8 m outside its road
          double edge = 1e9;
          // The nearest lane point stands in for the centre line, and the 0.3 allows for the gaps
          // between points.
          for (Vec2 p : w.lanes[v.route].pts) edge = std::min(edge, std::hypot(p.x - v.x, p.z - v.z));
          EXPECT_NEAR(edge, World::ROAD_W / 2 + 1.8, 0.3);
          break;
        }
        case Kind::Irs: EXPECT_EQ(v.home.x, v.x); break;
      }
      if (v.kind != Kind::Banker) {
        EXPECT_FALSE(w.solid(v.x, v.z, 0.5).has_value());
      }
      vs.remove(v);
    }
  }
  // Without this, the pad checks could pass by not running at all.
  EXPECT_GT(feds, 10);
}

TEST(Villains, TwelveLiveVillainsMakeNoSpawnAttempt) {
  const World& w = genesisWorld();
  ZivorSim sim;
  Rng rnd(3);
  Villains vs(&w);
  for (int i = 0; i < Villains::CAP; ++i) vs.spawn(Kind::Irs, 40, 5 + i, rnd);
  vs.spawnT = 0.05;
  const uint32_t before = rnd.s;
  vs.director(0.1, sim, 0, rnd);
  EXPECT_EQ(rnd.s, before);  // no draw at all
  // The timer runs on below 0, so an attempt stays due until a place is free.
  EXPECT_DOUBLE_EQ(vs.spawnT, -0.05);
  EXPECT_EQ(vs.list.size(), 12u);
  // As soon as one is gone the next attempt comes, with the quicker pace of a crowd: 5.2 - 0.08 * 10.
  vs.kill(vs.list[0]);
  vs.director(0.1, sim, 10, rnd);
  EXPECT_NE(rnd.s, before);
  // The new wait replaces the overdue -0.15 rather than adding to it, which would give 4.25.
  EXPECT_DOUBLE_EQ(vs.spawnT, 4.4);
}

TEST(Villains, FarVillainsAreRemovedAndDropped) {
  ZivorSim sim;
  Rng rnd(3);
  Villains vs(&genesisWorld());
  vs.spawn(Kind::Irs, 149, 0, rnd);
  vs.spawn(Kind::Irs, 0, 151, rnd);
  vs.director(0.1, sim, 0, rnd);
  // One villain stands on each side of the distance limit: 149 m stays, and 151 m is removed and
  // dropped within the same call.
  ASSERT_EQ(vs.list.size(), 1u);
  EXPECT_EQ(vs.list[0].x, 149);
}

TEST(Villains, KillSquashesOnceAndRemoveIsAtOnce) {
  Spot s = meadow();
  Stage run(headAt({s.x + 30, s.z}));
  Villains vs(&genesisWorld());
  Villain& v = *vs.spawn(Kind::Fed, s.x, s.z, run.rnd);
  vs.kill(v);
  EXPECT_FALSE(v.alive);
  EXPECT_FALSE(v.printer);
  EXPECT_DOUBLE_EQ(v.dying, 0.35);
  // The squash lasts 0.35 s, or 21 frames: 6 frames are well inside it, and the 26 reached below
  // are past its end.
  run.step(vs, 6);
  // A copy, since v refers to the live entry and would only be compared with itself.
  const Villain before = v;
  vs.kill(v);  // already dead: nothing changes
  EXPECT_EQ(v.dying, before.dying);
  EXPECT_EQ(v.scaleY, before.scaleY);
  EXPECT_GT(v.scaleXZ, 1.6);  // flattens and spreads
  run.step(vs, 20);
  EXPECT_LE(v.dying, 0);
  EXPECT_EQ(v.scaleY, 0);
  // The entry may leave the list now that dying has run out. v refers to nothing after this call
  // and must not be used again.
  vs.director(DT, run.sim, 0, run.rnd);
  EXPECT_TRUE(vs.list.empty());

  Villain& r = *vs.spawn(Kind::Banker, s.x, s.z, run.rnd);
  vs.remove(r);
  vs.kill(r);  // removed: no squash either
  EXPECT_EQ(r.dying, 0);
}

TEST(Villains, SecAgentWarnsChasesAndBurrows) {
  Spot s = meadow();
  Stage run(headAt({s.x, s.z + 40}, std::numbers::pi / 2));
  Villains vs(&genesisWorld());
  vs.spawn(Kind::Sec, s.x, s.z, run.rnd);
  ASSERT_EQ(vs.sfxQueue, std::vector<Sound>{Sound::diggerWarn});
  const Villain& v = vs.list[0];
  auto events = run.step(vs, 65);  // 1.083 s: still warning
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(v.state, VillainState::Warn);
  EXPECT_EQ(v.x, s.x);
  // The warning ends between frame 65 and frame 67, that is between 1.083 s and 1.117 s.
  events = run.step(vs, 2);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, VillainEvent::Burst);
  EXPECT_EQ(v.state, VillainState::Chase);
  EXPECT_TRUE(v.visible);
  EXPECT_EQ(v.anim, Clip::Run);
  // It runs for the head at 4.7 m/s (turning first) for 4 s.
  run.step(vs, 240);
  EXPECT_LE(std::hypot(v.x - s.x, v.z - s.z), 4 * 4.7 + 0.1);
  EXPECT_GE(std::hypot(v.x - s.x, v.z - s.z), 4 * 4.7 - 4);
  // The 240 frames use up the 4 s of chase; one more makes the switch to Burrow.
  run.step(vs);
  EXPECT_EQ(v.state, VillainState::Burrow);
  EXPECT_EQ(v.anim, Clip::Sad);
  const double y = v.y;
  run.step(vs, 30);
  EXPECT_NEAR(v.y, y - 3.2 * 0.5, 0.01);
  // 30 + 13 frames are about 0.72 s of sinking. It then goes without a squash, so dying stays 0.
  run.step(vs, 13);
  EXPECT_FALSE(v.alive);
  EXPECT_EQ(v.dying, 0);
}

TEST(Villains, BodyIsAWall) {
  Spot s = meadow();
  Stage run(headAt({s.x + 40, s.z}));
  const double wall = s.x + 3;
  // Makes everything past x = s.x + 3 count as body point 7. Like the real scan, it answers only a
  // search that starts at 7 or before.
  run.bodyHit = [&](double x, double, double, std::optional<double>, int minIdx) {
    return x > wall && minIdx <= 7 ? 7 : -1;
  };
  Villains vs(&genesisWorld());
  Villain& v = *vs.spawn(Kind::Sec, s.x, s.z, run.rnd);
  // Skips the warning and starts a chase straight at the wall. At 4.7 m/s the 3 m take about 38
  // frames, well within the 100 allowed below.
  v.state = VillainState::Chase, v.t = 4, v.visible = true, v.heading = std::numbers::pi / 2;
  int bumps = 0;
  for (int i = 0; i < 100 && !bumps; ++i) {
    const double heading = v.heading, x = v.x;
    auto e = run.step(vs);
    if (e.empty()) continue;
    ++bumps;
    EXPECT_EQ(e[0].type, VillainEvent::Bump);
    EXPECT_EQ(v.x, x);  // no step through
    // It turns right round; 0.06 leaves room for steering in the same frame.
    EXPECT_NEAR(std::fabs(wrapAngle(v.heading - heading)), std::numbers::pi, 0.06);
    EXPECT_DOUBLE_EQ(v.dazed, 1.0);
    EXPECT_EQ(v.anim, Clip::Sad);
    EXPECT_DOUBLE_EQ(v.fade, 0.1);
  }
  ASSERT_EQ(bumps, 1);
  // Rocks for a second, drawn where it stood; then runs again.
  const double drawnYaw = v.rootYaw;
  run.step(vs, 30);
  EXPECT_NE(v.roll, 0);
  EXPECT_EQ(v.rootYaw, drawnYaw);
  // 30 + 31 frames go just past the 1 s daze.
  run.step(vs, 31);
  EXPECT_EQ(v.dazed, 0);
  EXPECT_EQ(v.roll, 0);
  EXPECT_EQ(v.anim, Clip::Run);
  EXPECT_LT(v.x, wall);
}

TEST(Villains, PropsStopWalkersWhoTurnAway) {
  const World& w = genesisWorld();
  // A plaza palm 26 m out; an SEC Agent runs at it with the head beyond.
  const double a = 0.3, px = 26 * fm::cos(a), pz = 26 * fm::sin(a);
  // The agent starts 22.1 m out and the head stands at 41.6 m on the same line, so the palm at 26
  // m lies between them.
  Stage run(headAt({px * 1.6, pz * 1.6}));
  Villains vs(&w);
  Villain& v = *vs.spawn(Kind::Sec, px * 0.85, pz * 0.85, run.rnd);
  v.state = VillainState::Chase, v.t = 4, v.visible = true;
  v.heading = fm::atan2(run.sim.x - v.x, run.sim.z - v.z);
  int blocked = 0;
  for (int i = 0; i < 120; ++i) {
    const double x = v.x, z = v.z, heading = v.heading;
    run.step(vs);
    EXPECT_GT(std::hypot(v.x - px, v.z - pz), 0.7);  // never into the trunk
    // A blocked frame shows as no movement at all. The turn is then between 1.5 and 3 radians,
    // with 3 * DT as slack for steering.
    if (v.x == x && v.z == z) {
      ++blocked;
      double turn = std::fabs(wrapAngle(v.heading - heading));
      EXPECT_GE(turn, 1.5 - 3 * DT);
      EXPECT_LE(turn, 3 + 3 * DT);
    }
  }
  // At least one block has to happen, or the turn checks above would prove nothing.
  EXPECT_GE(blocked, 1);
}

TEST(Villains, AuditorThrowsAtWhereTheHeadWillBe) {
  Spot s = meadow();
  struct Case {
    double aimSide;  // metres beside the head the clipboard lands
    bool audit;
  };
  for (Case c : {Case{0, true}, Case{1.5, true}, Case{9, false}}) {
    Stage run(headAt({s.x, s.z + 10}, std::numbers::pi, 20));
    // The aim is set apart from the head's real place in two of the cases, which shows that the
    // throw follows the prediction.
    run.aim = std::pair{run.sim.x + c.aimSide, run.sim.z};
    Villains vs(&genesisWorld());
    Villain& v = *vs.spawn(Kind::Irs, s.x, s.z, run.rnd);
    run.step(vs);
    EXPECT_EQ(v.state, VillainState::Windup);
    EXPECT_EQ(v.anim, Clip::Clap);
    auto events = run.step(vs, 55);
    EXPECT_EQ(v.state, VillainState::Throw);
    EXPECT_TRUE(v.throwing);
    EXPECT_EQ(v.anim, Clip::Happy);
    EXPECT_NEAR(v.cool, 6, 0.02);
    events = run.step(vs, 33);  // mid-flight: an arc 5 m high
    EXPECT_GT(v.boardY, v.y + 5);
    events = run.step(vs, 35);
    EXPECT_EQ(v.state, VillainState::Walk);
    EXPECT_FALSE(v.throwing);
    // events holds the last 35 frames only, the ones in which the board lands. 1.5 m beside the
    // head still hits; 9 m does not.
    ASSERT_EQ(events.size(), c.audit ? 1u : 0u) << c.aimSide;
    if (c.audit) {
      EXPECT_EQ(events[0].type, VillainEvent::Audit);
      EXPECT_EQ(events[0].j, 0);  // the head counts too
      EXPECT_DOUBLE_EQ(events[0].x, run.sim.x + c.aimSide);
    }
    // With the cooldown running it wanders instead of throwing again.
    run.step(vs, 60);
    // Only about two seconds of the 6 s cooldown have passed, so it must not wind up again
    // although the head is still near.
    EXPECT_EQ(v.state, VillainState::Walk);
  }
}

TEST(Villains, FedPrintsThenSinks) {
  Spot s = meadow();
  Stage run(headAt({s.x + 30, s.z}));
  Villains vs(&genesisWorld());
  Villain& v = *vs.spawn(Kind::Fed, s.x, s.z, run.rnd);
  EXPECT_EQ(v.anim, Clip::Clap);
  EXPECT_EQ(vs.printers().size(), 1u);
  EXPECT_FALSE(vs.printers()[0].printing);
  EXPECT_DOUBLE_EQ(vs.printers()[0].x, s.x + 2.4);
  run.step(vs, 30);
  // The printer rises 1.6 m in a second, so half a second leaves it 0.8 m down.
  EXPECT_NEAR(v.printerY, v.y - 0.8, 0.03);  // rising
  EXPECT_NEAR(v.heading, std::numbers::pi / 2, 1e-9);
  auto events = run.step(vs, 31);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, VillainEvent::Printer);
  EXPECT_TRUE(v.bills);
  EXPECT_TRUE(vs.printers()[0].printing);
  // Printing lasts 12 s and the extra frame makes the change to Sink, at which point printers() no
  // longer lists it.
  run.step(vs, 12 * 60 + 1);
  EXPECT_EQ(v.state, VillainState::Sink);
  EXPECT_FALSE(v.bills);
  EXPECT_TRUE(vs.printers().empty());
  EXPECT_EQ(v.anim, Clip::Clap);  // it claps throughout
  EXPECT_EQ(v.x, s.x);            // and never walks
  run.step(vs, 61);
  EXPECT_FALSE(v.alive);
}

TEST(Villains, FreezeHoldsEverythingAndTints) {
  Spot s = meadow();
  Stage run(headAt({s.x, s.z + 12}, std::numbers::pi, 20));
  Villains vs(&genesisWorld());
  vs.spawn(Kind::Sec, s.x - 5, s.z, run.rnd);
  vs.spawn(Kind::Fed, s.x + 5, s.z, run.rnd);
  vs.spawn(Kind::Irs, s.x, s.z, run.rnd);
  run.step(vs, 58);  // the Auditor has just thrown
  ASSERT_EQ(vs.list[2].state, VillainState::Throw);
  std::vector<float> looks(3 * villainStride);
  vs.writeLooks(looks);
  const std::vector<Villain> before = vs.list;
  run.frozen = true;
  // Five seconds outlast both the warning and a throw, so a timer that kept running would show as
  // a changed state or an event.
  EXPECT_TRUE(run.step(vs, 300).empty());
  for (size_t i = 0; i < before.size(); ++i) {
    const Villain &a = before[i], &b = vs.list[i];
    EXPECT_EQ(b.state, a.state);
    EXPECT_EQ(b.t, a.t);
    EXPECT_EQ(b.flight.t, a.flight.t);
    EXPECT_EQ(b.x, a.x);
    EXPECT_EQ(b.heading, a.heading);
    EXPECT_TRUE(b.wasFrozen);
    EXPECT_EQ(b.clipAdvance, 0);  // clips hold still
  }
  run.frozen = false;
  auto events = run.step(vs);
  for (const Villain& v : vs.list) EXPECT_FALSE(v.wasFrozen);
  EXPECT_DOUBLE_EQ(vs.list[2].clipAdvance, DT);  // happy, at its own pace
}

TEST(Villains, BankersWalkTheirSidewalk) {
  const World& w = genesisWorld();
  const Lane& outer = w.lanes[w.homes.banker[0]];
  Vec2 p = outer.pts[30];
  Stage run(headAt({p.x + 60, p.z + 60}));
  Villains vs(&w);
  Villain& v = *vs.spawn(Kind::Banker, p.x + 3, p.z, run.rnd);
  // Spawned 3 m beside a point of this lane, the banker takes that lane as its route.
  EXPECT_EQ(v.route, w.homes.banker[0]);
  EXPECT_EQ(v.k % 3, 0);
  const double x0 = v.x, z0 = v.z;
  double far = 0;
  for (int i = 0; i < 60 * 30; ++i) {
    run.step(vs);
    far = std::max(far, std::hypot(v.x - x0, v.z - z0));
    // Checked on each frame of the 30 s, so straying for a moment fails too. The distance kept in
    // far shows that it gets along instead of treading on the spot.
    ASSERT_LT(w.laneDist(v.x, v.z), 9) << i;
  }
  EXPECT_GT(far, 30);
  EXPECT_EQ(v.state, VillainState::Walk);
}

TEST(Villains, EmptyHomesSpawnNothingOfThatKind) {
  // A copy, because genesisWorld() is shared with other tests. It is declared before vs, which is
  // given its address, and so outlives it.
  World w = genesisWorld();
  w.homes = {};
  ZivorSim sim;
  Rng rnd(5);
  Villains vs(&w);
  EXPECT_EQ(vs.spawn(Kind::Banker, 10, 10, rnd), nullptr);
  auto kinds = spawnMany(vs, sim, 30, 300, rnd);
  EXPECT_EQ(kinds[Kind::Banker], 0);
  EXPECT_EQ(kinds[Kind::Fed], 0);
  EXPECT_GT(kinds[Kind::Irs], 0);  // an Auditor without a home lives where it spawned
  EXPECT_GT(kinds[Kind::Sec], 0);
}

TEST(Villains, LooksListEveryVillainInTheScene) {
  Spot s = meadow();
  Stage run(headAt({s.x + 30, s.z}));
  Villains vs(&genesisWorld());
  vs.spawn(Kind::Fed, s.x, s.z, run.rnd);
  vs.spawn(Kind::Sec, s.x, s.z + 5, run.rnd);
  vs.spawn(Kind::Irs, s.x, s.z + 9, run.rnd);
  vs.kill(vs.list[1]);  // squashing: still drawn
  vs.remove(vs.list[2]);
  std::vector<float> out(3 * villainStride);
  // Two rows for three entries: the removed one is skipped. Rows follow the list's order, so the
  // SEC Agent is in the second.
  ASSERT_EQ(vs.writeLooks(out), 2);
  EXPECT_EQ(villainFieldNames().size(), static_cast<size_t>(villainStride));
  EXPECT_EQ(out[vf_kind], static_cast<float>(Kind::Fed));
  EXPECT_EQ(out[vf_printer], 1);
  EXPECT_FLOAT_EQ(out[vf_printerX], s.x + 2.4);
  EXPECT_EQ(out[vf_clip], static_cast<float>(Clip::Clap));
  const float* sec = out.data() + villainStride;
  EXPECT_EQ(sec[vf_alive], 0);
  EXPECT_EQ(sec[vf_visible], 0);  // killed while still underground
  EXPECT_EQ(sec[vf_ring], 0);
  // This span has room for one row, so writing stops there and the result tells how many rows were
  // filled.
  EXPECT_EQ(vs.writeLooks(std::span<float>(out).first(villainStride)), 1);  // as many as fit
}

TEST(Villains, WithoutAValleyNobodySpawnsAndTheGroundIsFlat) {
  Stage run({.x = 0, .z = 0});
  Villains vs(nullptr);
  // 600 frames are 10 s, long enough for an attempt to fall due even at the slowest pace of 5.2 s.
  for (int i = 0; i < 600; ++i) vs.director(DT, run.sim, 20, run.rnd);
  EXPECT_TRUE(vs.list.empty());
  EXPECT_EQ(vs.spawn(Kind::Banker, 5, 5, run.rnd), nullptr);
  vs.spawn(Kind::Irs, 30, 0, run.rnd);
  run.step(vs, 120);
  EXPECT_EQ(vs.list[0].y, 0);
  EXPECT_NE(vs.list[0].x, 30);
}
