// The "genesis" valley, generated and built once for every test that reads it.
#pragma once

#include <memory>

#include "vz/world.h"

inline const std::shared_ptr<vz::World>& genesisValley() {
  static std::shared_ptr<vz::World> w = [] {
    auto made = std::make_shared<vz::World>("genesis");
    made->build();
    return made;
  }();
  return w;
}

inline const vz::World& genesisWorld() { return *genesisValley(); }
