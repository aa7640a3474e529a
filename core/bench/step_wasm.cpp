// The run-step benchmark for the wasm build, run under node: prints the median time per step and
// per coin render over a few rounds. (Google Benchmark does not build for wasm.)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>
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

// Whole frames (step and pack) of an autopilot run, alone and with the ghost of another autopilot
// run of two minutes beside it, measured in alternate rounds.
std::pair<double, double> ghostFrames(const std::shared_ptr<vz::World>& world) {
  auto autopilot = [&](double seed) {
    vz::PageOptions page;
    page.autoMode = true;
    auto s = std::make_unique<vz::Session>(page, vz::StoredValues{});
    s->useWorld(world);
    s->booted();
    s->start({.seed = seed}, {}, 0);
    return s;
  };
  auto recorded = autopilot(2);
  for (int i = 0; i < 120 * 60 && recorded->state == vz::State::Play; ++i) recorded->step(1.0 / 60), recorded->takeEvents();
  std::string why;
  auto bytes = recorded->record(why).value();
  auto alone = autopilot(1), beside = autopilot(1);
  beside->useGhost(bytes, why);
  beside->start({.seed = 1}, {}, 0);
  double ms = 0;
  auto frame = [&](vz::Session& s) {
    s.frame(1.0 / 60, ms += 1000.0 / 60);
    s.takeEvents();
  };
  std::vector<double> a, b;
  for (int r = 0; r < 9; ++r) {
    a.push_back(medianMicros(1, 400, [&] { frame(*alone); }));
    b.push_back(medianMicros(1, 400, [&] { frame(*beside); }));
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return {a[a.size() / 2], b[b.size() / 2]};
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
  auto [alone, beside] = ghostFrames(world);
  std::printf(
      "{\"stepAtCapMicros\":%.1f,\"stepAtCapAutopilotMicros\":%.1f,\"stepCrowdedMicros\":%.1f,\"coinRenderMicros\":%.1f,"
      "\"frameMicros\":%.1f,\"frameWithGhostMicros\":%.1f,\"ghostPerFrameMicros\":%.1f}\n",
      step[0], step[1], busy, render, alone, beside, beside - alone);
}
