// The valley's drawable geometry: every piece, and the terrain on its own (the largest).
#include <benchmark/benchmark.h>

#include "vz/meshes.h"

namespace {

const vz::World& genesis() {
  static vz::World w = [] {
    vz::World made("genesis");
    made.build();
    return made;
  }();
  return w;
}

void WorldMeshes(benchmark::State& state) {
  const vz::World& w = genesis();
  for (auto _ : state) {
    auto meshes = vz::worldMeshes(w);
    benchmark::DoNotOptimize(meshes.data());
  }
}
BENCHMARK(WorldMeshes)->Unit(benchmark::kMillisecond);

void TerrainMesh(benchmark::State& state) {
  const vz::World& w = genesis();
  for (auto _ : state) {
    auto terrain = vz::terrainMesh(w);
    benchmark::DoNotOptimize(terrain.position.data());
  }
}
BENCHMARK(TerrainMesh)->Unit(benchmark::kMillisecond);

}  // namespace
