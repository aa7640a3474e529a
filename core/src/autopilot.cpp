/*
 * Steers the snake for one step by choosing a wanted heading and pressing the turn key toward it.
 * The cheapest coin in reach sets that heading, or failing one, a way back to the origin or a slow
 * weave. Villains close ahead then override it, and the snake's own body overrides both, so the
 * order of the blocks is their priority.
 */
#include <cmath>

#include "vz/fmath.h"
#include "vz/input.h"

namespace vz {

namespace {

constexpr double kCoinReach = 70, kCoinLevel = 2.5;
constexpr double kHomeRadius = 200;
constexpr double kVillainNear = 10, kVillainCone = 1, kVillainSwerve = 1.4;
constexpr double kBodyNear = 4, kBodyCone = 0.9, kBodySwerve = 1.5;
constexpr double kDeadBand = 0.05;

// The side to swerve away from: a target dead ahead counts as on the left.
double side(double a) { return a < 0 ? -1 : 1; }

}  // namespace

void autopilot(Input& in, const ZivorSim& sim, const CoinField& coins, std::span<const Villain> villains, double t,
               std::vector<int>& scratch) {
  in.mode = SteerMode::Keys;
  in.sprint = false;
  const double h = sim.heading;
  struct Sight {
    double d, bearing, off;  // distance, bearing (like a heading), offset from the heading
  };
  auto sight = [&](double x, double z) {
    double dx = x - sim.x, dz = z - sim.z, bearing = fm::atan2(dx, dz);
    return Sight{std::sqrt(dx * dx + dz * dz), bearing, wrapAngle(bearing - h)};
  };

  double want = h;
  bool found = false;
  double best = 0;
  coins.near(sim.x, sim.z, kCoinReach, scratch);
  for (int i : scratch) {
    const Coin& c = coins.coins[i];
    if (std::fabs(c.y - sim.y) > kCoinLevel) continue;
    Sight s = sight(c.x, c.z);
    // Turning counts as extra distance: a coin 10 away at 1 rad off costs 10 * 2.2 = 22 and loses
    // to one 20 away dead ahead, which costs 20.
    double cost = s.d * (1 + std::fabs(s.off) * 1.2);
    if (!found || cost < best) {
      found = true;
      best = cost;
      want = s.bearing;
    }
  }
  if (!found) {
    if (std::sqrt(sim.x * sim.x + sim.z * sim.z) > kHomeRadius)
      want = fm::atan2(-sim.x, -sim.z);
    else
      want = h + fm::sin(t * 0.4) * 0.6;
  }

  for (const Villain& v : villains) {
    if (!v.alive) continue;
    Sight s = sight(v.x, v.z);
    if (s.d < kVillainNear && std::fabs(s.off) < kVillainCone) want = h - side(s.off) * kVillainSwerve;
  }
  for (size_t j = 10; j < sim.body.size(); j += 2) {
    Sight s = sight(sim.body[j].x, sim.body[j].z);
    if (s.d < kBodyNear && std::fabs(s.off) < kBodyCone) {
      want = h - side(s.off) * kBodySwerve;
      break;
    }
  }

  double d = wrapAngle(want - h);
  // Within the dead band no key is pressed, which keeps the snake from twitching left and right
  // around the wanted heading.
  in.turn = std::fabs(d) < kDeadBand ? 0 : (d < 0 ? -1 : 1);
}

}  // namespace vz
