// Re-simulation of replay records: autopilot runs of the genesis valley that add up to ten minutes of
// play at 60 steps a second, played again; one iteration is the whole ten minutes. Argument 1 plays
// them as display frames whose times jitter by up to 0.2 ms, with a dropped frame every few seconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "run_scenario.h"
#include "vz/replay.h"
#include "vz/watch.h"

namespace {

constexpr int kTenMinutes = 10 * 60 * 60;

struct Played {
  std::vector<vz::Record> records;
  size_t bytes = 0;
  long steps = 0;
};

Played playTenMinutes(const std::shared_ptr<vz::World>& world, bool frames) {
  Played out;
  vz::Rng jitter(99);
  for (double seed = 1; out.steps < kTenMinutes; ++seed) {
    vz::PageOptions page;
    page.autoMode = true;
    vz::Session s(page, {});
    s.useWorld(world);
    s.booted();
    s.start({.seed = seed}, {}, 0);
    for (long i = out.steps; i < kTenMinutes && s.state != vz::State::Over; ++i) {
      if (!frames) {
        s.step(1.0 / 60);
        continue;
      }
      double dt = (i % 400 == 399 ? 2.0 : 1.0) / 60 + jitter.range(-0.0002, 0.0002);
      s.frame(dt, static_cast<double>(i) * 1000 / 60);
      s.takeEvents();
    }
    std::string why;
    auto bytes = s.record(why).value();
    out.records.push_back(*vz::decode(bytes, vz::gameVersion()).record);
    out.bytes += bytes.size();
    out.steps += static_cast<long>(out.records.back().stepCount);
  }
  return out;
}

void ResimulateTenMinutes(benchmark::State& state) {
  auto world = bench::genesis();
  Played p = playTenMinutes(world, state.range(0) == 1);
  bool all = true;
  for (auto _ : state)
    for (const vz::Record& r : p.records) all = vz::resimulate(r, *world).matches && all;
  state.counters["runs"] = static_cast<double>(p.records.size());
  state.counters["steps"] = static_cast<double>(p.steps);
  state.counters["bytesPerMinute"] = static_cast<double>(p.bytes) / (static_cast<double>(p.steps) / 3600);
  state.counters["allMatch"] = all;
}
BENCHMARK(ResimulateTenMinutes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Watching the longest of those runs: opening it (played through once, with its snapshots kept),
// then one iteration per seek to a time spread over the whole run, each landing after a jump back.
const vz::Record& longest(const Played& p) {
  return *std::max_element(p.records.begin(), p.records.end(),
                           [](const vz::Record& a, const vz::Record& b) { return a.stepCount < b.stepCount; });
}

void WatchOpen(benchmark::State& state) {
  auto world = bench::genesis();
  Played p = playTenMinutes(world, false);
  const vz::Record& r = longest(p);
  for (auto _ : state) benchmark::DoNotOptimize(vz::Watch::open(r, *world, vz::RigCatalog::complete()));
  state.counters["runSeconds"] = r.summary.time;
}
BENCHMARK(WatchOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

void WatchSeek(benchmark::State& state) {
  auto world = bench::genesis();
  Played p = playTenMinutes(world, false);
  const vz::Record& r = longest(p);
  vz::Watch w = std::get<vz::Watch>(vz::Watch::open(r, *world, vz::RigCatalog::complete()));
  double t = 0, steps = 0, most = 0, seeks = 0;
  for (auto _ : state) {
    t = std::fmod(t + 0.618034 * w.duration(), w.duration());
    w.seek(t);
    steps += static_cast<double>(w.lastSeekSteps());
    most = std::max(most, static_cast<double>(w.lastSeekSteps()));
    seeks += 1;
  }
  state.counters["runSeconds"] = w.duration();
  state.counters["meanSteps"] = steps / seeks;
  state.counters["mostSteps"] = most;
}
BENCHMARK(WatchSeek)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
