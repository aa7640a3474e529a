// The benchmarks' and the parity test's own module: the valley with the queries timed in a loop
// inside wasm, so that the binding's per-call cost stays out of the figures, and the digests the
// parity test compares with the native build. The page's module does not carry these.
#include <emscripten/bind.h>

#include <nlohmann/json.hpp>

#include "noise_pass.h"
#include "vz/digest.h"
#include "vz/fmath.h"
#include "vz/rng.h"
#include "vz/tube.h"
#include "world_adapter.h"

using namespace emscripten;

namespace {

// `count` calls over points spread by a fixed stream.
template <class Query>
double overSpreadPoints(int count, Query query) {
  vz::Rng r(7);
  double sum = 0;
  for (int i = 0; i < count; ++i) {
    vz::Vec2 p{r.range(-288, 288), r.range(-288, 288)};  // braces fix the order of the draws
    sum += query(p);
  }
  return sum;
}

double sumSurfaces(const WorldHandle& w, int count) {
  return overSpreadPoints(count, [&](vz::Vec2 p) { return w.world().surface(p.x, p.z).y; });
}

int countSolids(const WorldHandle& w, int count) {
  return static_cast<int>(overSpreadPoints(count, [&](vz::Vec2 p) { return w.world().solid(p.x, p.z, 0.7) ? 1.0 : 0.0; }));
}

double noisePass(const WorldHandle& w) { return bench::noisePass(w.world()); }

// `count` rebuilds of the tube of a winding snake at the length cap and full girth; the rings drawn.
int buildTubes(int count) {
  vz::ZivorSim sim({.len = vz::TUNE.lenCap});
  sim.girth = vz::TUNE.girthMax;
  for (size_t j = 0; j < sim.body.size(); ++j) sim.body[j].x = 3 * vz::fm::sin(0.2 * double(j));
  vz::ZivorTube tube;
  for (int i = 0; i < count; ++i) tube.build(sim, i / 60.0, true, 0.5);
  return tube.rings;
}

// {name: digest} of the fixed streams, noise, functions, snake and worlds.
std::string parityDigests() {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [name, digest] : vz::parityDigests()) out[name] = digest;
  return out.dump();
}

}  // namespace

EMSCRIPTEN_BINDINGS(vorna_bench) {
  class_<WorldHandle>("World")
      .constructor<std::string>()
      .function("build", &WorldHandle::build)
      .function("sumSurfaces", &sumSurfaces)
      .function("countSolids", &countSolids)
      .function("noisePass", &noisePass);
  function("buildTubes", &buildTubes);
  function("hashStr", +[](const std::string& s) { return vz::hashStr(std::string_view(s)); });
  function("parityDigests", &parityDigests);
}
