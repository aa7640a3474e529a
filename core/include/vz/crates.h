// The power-up crates: a timer that drops one ahead of the snake now and then, their spin and bob,
// and the pick-up. The page places one pooled crate mesh per entry of `list`.
#pragma once

#include <vector>

#include "vz/rng.h"
#include "vz/sim.h"
#include "vz/world.h"

namespace vz {

struct Crate {
  double x, y, z;  // y: the ground height at its spot
  int k;           // index into PU
  double yaw;      // turn about the vertical
  double drawnY;   // the height the crate is drawn at
};

class Crates {
 public:
  static constexpr int MAX = 4;

  // Up to 10 tries ahead of the head; the first good spot gets a crate of a drawn kind.
  void spawn(const World* world, const ZivorSim& sim, Rng& rnd);
  // Advances the timer, drops far crates, spawns, spins and bobs; the kinds picked up, in list order
  // (valid until the next update).
  const std::vector<int>& update(double dt, double runT, const World* world, const ZivorSim& sim, Rng& rnd);
  // A new run: no crates, the first one 6 s away.
  void clear();

  std::vector<Crate> list;
  double t = 8;  // seconds until the next spawn attempt

 private:
  std::vector<int> picked_;
};

}  // namespace vz
