// The valley as the page holds it: made from a seed, built with the loaded props' sizes, then shared
// with the session (which reads it) and the page's world view (which draws it).
#pragma once

#include <memory>
#include <string>

#include "vz/rng.h"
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

  std::string digest() const { return vz::worldDigest(*world_); }

  // For timing the queries without the binding's per-call cost: `count` calls over spread points.
  double sumSurfaces(int count) const {
    vz::Rng r(7);
    double sum = 0;
    for (int i = 0; i < count; ++i) {
      vz::Vec2 p{r.range(-288, 288), r.range(-288, 288)};  // braces fix the order of the draws
      sum += world_->surface(p.x, p.z).y;
    }
    return sum;
  }
  int countSolids(int count) const {
    vz::Rng r(7);
    int hits = 0;
    for (int i = 0; i < count; ++i) {
      vz::Vec2 p{r.range(-288, 288), r.range(-288, 288)};
      hits += world_->solid(p.x, p.z, 0.7).has_value();
    }
    return hits;
  }

  const vz::World& world() const { return *world_; }
  std::shared_ptr<vz::World> shared() const { return world_; }

 private:
  std::shared_ptr<vz::World> world_;
};
