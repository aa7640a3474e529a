// The valley for the page: a World made from a seed and built with the loaded props' sizes.
// Registration and its thin adapter only; the page reads the world's arrays through views later.
#include <emscripten/bind.h>

#include "vz/rng.h"
#include "vz/world.h"

using namespace emscripten;

namespace {

class WorldHandle {
 public:
  explicit WorldHandle(const std::string& seed) : world_(seed) {}

  // Builds colliders, props, coin spots and homes; returns "" or what was wrong with the catalogue.
  std::string build(const std::string& catalogJson) {
    std::string error;
    auto cat = vz::PropCatalog::parse(catalogJson, error);
    if (cat) world_.build(*cat);
    return error;
  }

  std::string digest() const { return vz::worldDigest(world_); }

  // For timing the queries without the binding's per-call cost: `count` calls over spread points.
  double sumSurfaces(int count) const {
    vz::Rng r(7);
    double sum = 0;
    for (int i = 0; i < count; ++i) {
      vz::Vec2 p{r.range(-288, 288), r.range(-288, 288)};  // braces fix the order of the draws
      sum += world_.surface(p.x, p.z).y;
    }
    return sum;
  }
  int countSolids(int count) const {
    vz::Rng r(7);
    int hits = 0;
    for (int i = 0; i < count; ++i) {
      vz::Vec2 p{r.range(-288, 288), r.range(-288, 288)};
      hits += world_.solid(p.x, p.z, 0.7).has_value();
    }
    return hits;
  }

 private:
  vz::World world_;
};

}  // namespace

EMSCRIPTEN_BINDINGS(vorna_world) {
  class_<WorldHandle>("World")
      .constructor<std::string>()
      .function("build", &WorldHandle::build)
      .function("digest", &WorldHandle::digest)
      .function("sumSurfaces", &WorldHandle::sumSurfaces)
      .function("countSolids", &WorldHandle::countSolids);
}
