/*
 * Places crates ahead of the snake at intervals, animates them and reports the kinds picked up in
 * each update. Crates left far behind are dropped before the timer is checked, which makes room
 * for new ones. While the list is full the timer keeps falling, so a crate is tried as soon as a
 * place is free.
 */
#include "vz/crates.h"

#include <cmath>

#include "vz/fmath.h"
#include "vz/rules.h"

namespace vz {

namespace {

constexpr double kFarAway = 140;
constexpr double kEvery = 15, kFirst = 6;
constexpr double kLift = 1.3;

double flat(const Crate& c, const ZivorSim& sim) {
  double dx = c.x - sim.x, dz = c.z - sim.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

void Crates::spawn(const World* world, const ZivorSim& sim, Rng& rnd) {
  // Spots near the edge or in solid ground are rejected; after ten failures nothing appears until
  // the next interval.
  for (int tries = 0; tries < 10; ++tries) {
    double a = sim.heading + rnd.range(-0.8, 0.8);
    double d = rnd.range(22, 45);
    double x = sim.x + fm::sin(a) * d, z = sim.z + fm::cos(a) * d;
    if (std::fabs(x) > EDGE - 4 || std::fabs(z) > EDGE - 4) continue;
    if (world && world->solid(x, z, 1.2)) continue;
    int k = rnd.integer(0, static_cast<int>(PU.size()) - 1);
    double y = world ? world->surface(x, z, 99).y : 0;
    list.push_back({x, y, z, k, 0, y + kLift});
    return;
  }
}

const std::vector<int>& Crates::update(double dt, double runT, const World* world, const ZivorSim& sim, Rng& rnd) {
  t -= dt;
  std::erase_if(list, [&](const Crate& c) { return flat(c, sim) > kFarAway; });
  if (t <= 0 && static_cast<int>(list.size()) < MAX) {
    t = kEvery;
    spawn(world, sim, rnd);
  }
  for (Crate& c : list) {
    c.yaw = runT * 1.5;
    c.drawnY = c.y + kLift + 0.2 * fm::sin(runT * 2.5 + c.x);
  }
  double reach = 1.6 + sim.R();
  // One test both reports and removes, so a crate cannot be removed here without being counted.
  auto picked = [&](const Crate& c) { return flat(c, sim) < reach && std::fabs(c.y - sim.y) < 2.5; };
  picked_.clear();
  for (const Crate& c : list)
    if (picked(c)) picked_.push_back(c.k);
  std::erase_if(list, picked);
  return picked_;
}

void Crates::clear() {
  list.clear();
  t = kFirst;
}

}  // namespace vz
