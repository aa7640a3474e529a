// The valley's noise pass alone: every noise value its grids take (ground, meadow relief, woodland)
// at every node, summed rather than shaped. The floor under generating the valley; shared by the
// native and wasm benchmarks.
#pragma once

#include "vz/world.h"

namespace bench {

inline double noisePass(const vz::World& w) {
  double sum = 0;
  for (int j = 0; j < vz::World::N; ++j)
    for (int i = 0; i < vz::World::N; ++i) {
      double x = vz::World::ORG + i * vz::World::CELL, z = vz::World::ORG + j * vz::World::CELL;
      sum += w.base(x, z) + w.relief(x, z) + w.woodland(x, z);
    }
  return sum;
}

}  // namespace bench
