// The heaviest ordinary run step: the snake at the length cap (181 body points, girth 1.7) on the
// genesis valley, every home coin alive, weaving by keys or steered by the autopilot. Shared by the
// native and wasm benchmarks.
#pragma once

#include <cmath>
#include <memory>

#include "vz/rules.h"
#include "vz/session.h"

namespace bench {

inline std::shared_ptr<vz::World> genesis() {
  auto w = std::make_shared<vz::World>("genesis");
  w->build();
  return w;
}

// A run at the length cap and full girth, from the same place, seed and heading every time.
inline void startAtCap(vz::Session& s) {
  s.start({.seed = 1, .x = 60, .z = 200, .heading = 0, .len = vz::TUNE.lenCap}, {}, 0);
  s.run().sim.girth = vz::TUNE.girthMax;
}

inline std::unique_ptr<vz::Session> capSession(std::shared_ptr<vz::World> world, bool autopilot = false) {
  vz::PageOptions page;
  page.autoMode = autopilot;
  auto s = std::make_unique<vz::Session>(page, vz::StoredValues{});
  s->useWorld(std::move(world));
  s->booted();
  startAtCap(*s);
  return s;
}

// One step, the body kept at the cap (a bite or a burn would shorten it), the events dropped, and a
// run that a regulator ended started again, so that the steps measured are those of a live run.
inline void capStep(vz::Session& s) {
  if (s.state != vz::State::Play) startAtCap(s);
  s.input.turn = s.run().t - 4 * std::floor(s.run().t / 4) < 1 ? 1 : 0;  // a left turn one second in four
  s.step(1.0 / 60);
  if (s.run().sim.len < vz::TUNE.lenCap) s.run().sim.grow(vz::TUNE.lenCap - s.run().sim.len);
  s.takeEvents();
}

// Twelve regulators of all four kinds kept 25 m round the head, a Shield held up so that none ends
// the run: the busiest the director allows.
inline void crowd(vz::Session& s) {
  s.run().active[vz::Pu::Shield] = vz::PU[vz::Pu::Shield].dur;
  for (int i = 0; i < 2 * vz::Villains::CAP && s.run().villains.live() < vz::Villains::CAP; ++i) {
    double a = s.run().t + 0.52 * i;
    s.spawn(static_cast<vz::Kind>(i % 4), s.run().sim.x + 25 * std::sin(a), s.run().sim.z + 25 * std::cos(a));
  }
}

}  // namespace bench
