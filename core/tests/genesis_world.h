// The "genesis" valley, generated and built once for every test that reads it.
#pragma once

#include <memory>

#include "vz/world.h"

inline const vz::World& genesisWorld() {
  static std::unique_ptr<vz::World> w = [] {
    auto made = std::make_unique<vz::World>("genesis");
    made->build();
    return made;
  }();
  return *w;
}
