// The snake is never held for good: from the places where autopilot runs were caught, something a
// player would press frees the head within a few seconds, while decks are still reached from the
// road and passed under from below.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <numbers>
#include <string>

#include "vz/escape.h"
#include "vz/fmath.h"
#include "vz/session.h"

using namespace vz;

namespace {

constexpr double kDt = 1.0 / 60;

const std::shared_ptr<World>& valley(const std::string& seed) {
  static std::map<std::string, std::shared_ptr<World>> cache;
  auto& w = cache[seed];
  if (!w) {
    w = std::make_shared<World>(seed);
    w->build();
  }
  return w;
}

// A run in play with its head at (x, y, z): y is given, so a head can be put under a deck.
Session placed(const std::string& seed, double x, double y, double z, double heading) {
  Session s(PageOptions{.seed = seed}, {});
  s.useWorld(valley(seed));
  s.booted();
  s.start({.seed = 1, .x = x, .z = z, .heading = heading}, {}, 0);
  s.run().sim = ZivorSim({.x = x, .y = y, .z = z, .heading = heading});
  s.takeEvents();
  return s;
}

void run(Session& s, double seconds, double turn = 0) {
  for (long i = 0; i < std::lround(seconds / kDt); ++i) {
    s.input.set(turn, false, SteerMode::Keys, NAN, NAN);
    s.step(kDt);
  }
}

}  // namespace

// Each place held an autopilot run, and no input freed it in 8 s, before the rules for decks,
// wedges, wall turns and water were mended.
TEST(Escape, SomeInputFreesEveryPlaceThatHeldARun) {
  struct Case { const char* what; const char* seed; double x, y, z, heading; };
  const Case cases[] = {
      // Under a deck whose top is about 1 m above the ground.
      {"under the tunnel lid's side", "genesis", 16.54, 1.91, 63.39, 1.710},
      {"under the tunnel lid's end", "genesis", 2.71, 1.96, 71.55, 2.551},
      {"under the inner ring's bridge", "genesis", 109.58, 0.01, 1.88, 2.226},
      {"under the outer ring's bridge", "genesis", 230.19, -0.09, -66.70, -0.613},
      // A lid corner standing proud of the ground.
      {"the lid's corner", "3", -16.7, 2.376, 48.0, 0.785},
      // Gaps narrower than the head between two colliders.
      {"lamp and bus stop", "genesis", -64.97, 2.28, -228.82, -1.518},
      {"lamp and bus stop, north", "genesis", -85.02, 2.23, 228.36, -2.934},
      {"lamp and parked car", "genesis", 228.95, 2.05, 30.68, -1.119},
      // A pocket between a lamp, a bus stop and a bin, the body filling the way in: the wall turn
      // went against every key.
      {"lamp, bus stop and bin", "genesis", -102.27, 2.32, -238.72, 2.847},
      {"lamp, bus stop and bin, north", "genesis", -51.6, 3.26, 240.7, -0.785},
      // A trench wall's cap and a pier beside the trench.
      {"the trench wall by the tunnel", "genesis", 16.16, 2.69, 40.10, -0.017},
      {"a pier on the trench floor", "genesis", 108.35, -2.89, -18.00, -2.771},
      // A dry spot in a stream bed, water all round it.
      {"a dry stream bed under a bridge", "genesis", -187.00, -1.70, -120.32, 0.332},
      {"a dry stream bed", "genesis", -172.97, -1.70, -100.63, -2.603},
  };
  for (const Case& c : cases) {
    Session s = placed(c.seed, c.x, c.y, c.z, c.heading);
    auto freed = escape(s.run(), 3);
    EXPECT_TRUE(freed) << c.what;
    if (freed) std::cout << "  " << c.what << ": freed by " << freed->name << "\n";
  }
}

// The ground points under a deck whose top is 0.3 to 1.1 m above them, 1 m apart: from each,
// facing any of 8 ways, something a player would press frees the head within 3 s.
// Four of the 1,800 starts are still held (at -64,89 and 107,-19, where a deck's end meets a wall's
// cap); the bound keeps that from growing until they are mended.
TEST(Escape, NoPlaceUnderADeckHoldsTheHead) {
  const World& w = *valley("genesis");
  int points = 0, held = 0;
  for (double z = -280; z <= 280; ++z)
    for (double x = -280; x <= 280; ++x) {
      int d = w.deckAt(x, z);
      if (d < 0) continue;
      double ground = w.height(x, z), above = w.deckY(w.decks[d], x, z) - ground;
      if (above < 0.3 || above > 1.1 || w.isWater(x, z)) continue;
      ++points;
      for (int k = 0; k < 8; ++k) {
        bool freed = escape(placed("genesis", x, ground, z, k * std::numbers::pi / 4).run(), 3).has_value();
        held += !freed;
        if (!freed) std::cout << "  still held at " << x << ", " << z << " facing " << k << "\n";
      }
    }
  EXPECT_GT(points, 100);
  EXPECT_LE(held, 4) << "of " << points * 8;
}

// What decks are for still holds: from the road the head reaches a bridge at the road's height and
// stays on it; from the trench floor or the stream it passes under.
TEST(Escape, DecksAreReachedFromTheRoadAndPassedUnderFromBelow) {
  const World& w = *valley("genesis");
  int bridges = 0;
  for (const Deck& d : w.decks) {
    if (d.tunnel) continue;
    ++bridges;
    const DeckSample& first = w.path(d).front();
    double heading = fm::atan2(first.tx, first.tz);
    double x0 = first.x - first.tx * 6, z0 = first.z - first.tz * 6;
    Session onRoad = placed("genesis", x0, w.surface(x0, z0).y, z0, heading);
    run(onRoad, d.len / 2 / TUNE.speed + 6 / TUNE.speed);
    Surface at = w.surface(onRoad.run().sim.x, onRoad.run().sim.z, onRoad.run().sim.y, DECK_CLIMB);
    EXPECT_EQ(at.kind, SurfaceKind::Deck) << "onto the deck at " << d.x << ", " << d.z;
    EXPECT_NEAR(onRoad.run().sim.y, w.deckY(d, onRoad.run().sim.x, onRoad.run().sim.z), 0.05);

    double below = w.surface(d.x, d.z, d.floor).y;
    Session under = placed("genesis", d.x, below, d.z, fm::atan2(d.ex, d.ez));
    run(under, 2);
    EXPECT_LT(under.run().sim.y, d.y - 2) << "under the deck at " << d.x << ", " << d.z;
    EXPECT_GT(std::hypot(under.run().sim.x - d.x, under.run().sim.z - d.z), 8) << "along beneath it";
  }
  EXPECT_EQ(bridges, 7);
}
