// The run-step benchmark for the wasm build, run under node: prints the median time per step and
// per coin render over a few rounds. (Google Benchmark does not build for wasm.)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "run_scenario.h"

namespace {

template <class F>
double medianMicros(int rounds, int calls, F&& fn) {
  std::vector<double> per;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) fn();
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - t0;
    per.push_back(spent.count() / calls);
  }
  std::sort(per.begin(), per.end());
  return per[per.size() / 2];
}

}  // namespace

int main() {
  auto world = bench::genesis();
  double step[2];
  for (int autopilot : {0, 1}) {
    auto s = bench::capSession(world, autopilot);
    for (int i = 0; i < 120; ++i) bench::capStep(*s);
    step[autopilot] = medianMicros(9, 600, [&] { bench::capStep(*s); });
  }
  auto crowded = bench::capSession(world);
  for (int i = 0; i < 120; ++i) bench::crowd(*crowded), bench::capStep(*crowded);
  double busy = medianMicros(9, 600, [&] { bench::crowd(*crowded), bench::capStep(*crowded); });
  auto s = bench::capSession(world);
  double render = medianMicros(9, 200, [&] { s->run().coins.render(0, 40); });
  std::printf(
      "{\"stepAtCapMicros\":%.1f,\"stepAtCapAutopilotMicros\":%.1f,\"stepCrowdedMicros\":%.1f,\"coinRenderMicros\":%.1f}\n",
      step[0], step[1], busy, render);
}
