// The valley: generation, the gameplay build, and the two queries every moving thing calls.
#include <benchmark/benchmark.h>

#include "noise_pass.h"
#include "vz/world.h"

namespace {

// The world is constructed before the loop, so only the noise evaluation is timed.
void NoisePass(benchmark::State& state) {
  vz::World w("genesis");
  for (auto _ : state) benchmark::DoNotOptimize(bench::noisePass(w));
}
BENCHMARK(NoisePass)->Unit(benchmark::kMillisecond);

// The world lives inside the loop body, so each iteration pays for its destruction as well as its
// construction.
void WorldConstruction(benchmark::State& state) {
  for (auto _ : state) {
    vz::World w("genesis");
    benchmark::DoNotOptimize(w.H.data());
  }
}
BENCHMARK(WorldConstruction)->Unit(benchmark::kMillisecond);

// One world is built over and over: construction stays out of the time, and every iteration after
// the first calls build() on a world that has already been built.
void WorldBuild(benchmark::State& state) {
  vz::World w("genesis");
  for (auto _ : state) {
    w.build();
    benchmark::DoNotOptimize(w.coinSpots.data());
  }
}
BENCHMARK(WorldBuild)->Unit(benchmark::kMillisecond);

void WorldComplete(benchmark::State& state) {
  for (auto _ : state) {
    vz::World w("genesis");
    w.build();
    benchmark::DoNotOptimize(w.coinSpots.data());
  }
}
BENCHMARK(WorldComplete)->Unit(benchmark::kMillisecond);

// Query points spread over the play area, the same every run.
std::vector<vz::Vec2> probes() {
  vz::Rng r(7);
  std::vector<vz::Vec2> pts(4096);
  for (auto& p : pts) p = {r.range(-288, 288), r.range(-288, 288)};
  return pts;
}

const vz::World& builtWorld() {
  // Built on the first call and then shared by the queries that go through perProbe, which asks
  // for it before its timed loop starts.
  static vz::World w = [] {
    vz::World v("genesis");
    v.build();
    return v;
  }();
  return w;
}

// One query per iteration, cycling through the probe points.
template <class Query>
void perProbe(benchmark::State& state, Query query) {
  const vz::World& w = builtWorld();
  auto pts = probes();
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index without a division: 4095 stays 4095 and 4096 becomes 0. It works
    // only because probes() returns exactly 4096 points, a power of two; change the two together.
    const auto& p = pts[i++ & 4095];
    benchmark::DoNotOptimize(query(w, p));
  }
}

void Surface(benchmark::State& state) {
  perProbe(state, [](const vz::World& w, vz::Vec2 p) { return w.surface(p.x, p.z); });
}
BENCHMARK(Surface);

void Solid(benchmark::State& state) {
  perProbe(state, [](const vz::World& w, vz::Vec2 p) { return w.solid(p.x, p.z, 0.7); });
}
BENCHMARK(Solid);

}  // namespace
