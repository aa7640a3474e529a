// The snake's tube rebuilt at the length cap and full girth, as every frame does.
#include <benchmark/benchmark.h>

#include "vz/fmath.h"
#include "vz/tube.h"

namespace {

void TubeBuildAtCap(benchmark::State& state) {
  vz::ZivorSim sim({.len = vz::TUNE.lenCap});
  sim.girth = vz::TUNE.girthMax;
  for (size_t j = 0; j < sim.body.size(); ++j) sim.body[j].x = 3 * vz::fm::sin(0.2 * double(j));  // a winding body
  vz::ZivorTube tube;
  double t = 0;
  for (auto _ : state) {
    tube.build(sim, t += 1.0 / 60, true, 0.5);
    benchmark::DoNotOptimize(tube.positions.data());
  }
  state.counters["rings"] = tube.rings;
}
BENCHMARK(TubeBuildAtCap)->Unit(benchmark::kMicrosecond);

}  // namespace
