// The run step at the length cap with the full coin field, and the coins' per-frame instance data.
#include <benchmark/benchmark.h>

#include "run_scenario.h"

namespace {

// Argument 1: the autopilot steers (its coin search is part of the step then).
void RunStepAtCap(benchmark::State& state) {
  auto s = bench::capSession(bench::genesis(), state.range(0) == 1);
  for (int i = 0; i < 120; ++i) bench::capStep(*s);  // under way, body laid out
  for (auto _ : state) bench::capStep(*s);
  state.counters["body"] = static_cast<double>(s->run().sim.body.size());
  state.counters["coins"] = static_cast<double>(s->run().coins.coins.size());
  state.counters["playing"] = s->state == vz::State::Play;
}
BENCHMARK(RunStepAtCap)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same step with twelve regulators about.
void RunStepCrowded(benchmark::State& state) {
  auto s = bench::capSession(bench::genesis());
  for (int i = 0; i < 120; ++i) bench::crowd(*s), bench::capStep(*s);
  for (auto _ : state) {
    bench::crowd(*s);
    bench::capStep(*s);
  }
  state.counters["villains"] = s->run().villains.live();
  state.counters["playing"] = s->state == vz::State::Play;
}
BENCHMARK(RunStepCrowded)->Unit(benchmark::kMicrosecond);

void CoinRender(benchmark::State& state) {
  auto s = bench::capSession(bench::genesis());
  int drawn = 0;
  for (auto _ : state) {
    s->run().coins.render(0, 40);  // from above the plaza, where the coins are thickest
    benchmark::DoNotOptimize(s->run().coins.matrices.data());
  }
  for (int n : s->run().coins.counts) drawn += n;
  state.counters["drawn"] = drawn;
}
BENCHMARK(CoinRender)->Unit(benchmark::kMicrosecond);

}  // namespace
