// The valley as the page holds it: made from a seed, built with the loaded props' sizes, then shared
// with the session (which reads it) and the page's world view (which draws it).
#pragma once

#include <memory>
#include <string>

#include "vz/world.h"

class WorldHandle {
 public:
  explicit WorldHandle(const std::string& seed) : world_(std::make_shared<vz::World>(seed)) {}

  // Builds colliders, props, coin spots and homes; returns "" or what was wrong with the catalogue.
  std::string build(const std::string& catalogJson) {
    std::string error;
    auto cat = vz::PropCatalog::parse(catalogJson, error);
    if (cat) world_->build(*cat);
    return error;
  }

  const vz::World& world() const { return *world_; }
  std::shared_ptr<vz::World> shared() const { return world_; }

 private:
  std::shared_ptr<vz::World> world_;
};
