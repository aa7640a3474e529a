/*
 * Plays one fixed run and returns the session as it stands at the end. Loop time alone picks the
 * kind of input, and each pass sets it, steps the run and renders. The run lasts at most 60 * 60
 * steps of a sixtieth, one minute, and stops sooner if it is over.
 */
#include "scripted_session.h"

#include <cmath>

#include "vz/fmath.h"

namespace vz {

namespace {

constexpr double kDt = 1.0 / 60;

// Keys toward the nearest crate, straight on when there is none.
double towardCrate(const Session& s) {
  const Crate* best = nullptr;
  double bestD = 0;
  for (const Crate& c : s.run().crates.list) {
    double d = std::sqrt((c.x - s.run().sim.x) * (c.x - s.run().sim.x) + (c.z - s.run().sim.z) * (c.z - s.run().sim.z));
    if (!best || d < bestD) best = &c, bestD = d;
  }
  if (!best) return 0;
  double off = wrapAngle(fm::atan2(best->x - s.run().sim.x, best->z - s.run().sim.z) - s.run().sim.heading);
  // Within 0.05 rad the keys are let go, so the head does not swing from side to side across the
  // way to the crate.
  return std::fabs(off) < 0.05 ? 0 : off > 0 ? 1 : -1;
}

}  // namespace

std::unique_ptr<Session> playScriptedSession(std::shared_ptr<World> world) {
  PageOptions page;
  // In test mode frame does not step the run, so the loop below has to.
  page.test = true;
  auto s = std::make_unique<Session>(page, StoredValues{});
  s->useWorld(std::move(world));
  s->booted();
  s->start({.seed = 7, .x = 60, .z = 280, .heading = 0, .len = 40}, {}, 0);
  std::vector<int> scratch;
  for (int i = 0; i < 60 * 60 && s->state != State::Over; ++i) {
    double t = i * kDt;
    Input& in = s->input;
    if (t < 1.5) in.set(0, false, SteerMode::Keys, NAN, NAN);               // through the firewall
    else if (t < 2.5) in.set(0, true, SteerMode::Keys, NAN, NAN);           // sprint
    else if (t < 3) in.set(0, false, SteerMode::Keys, NAN, NAN);
    else if (t < 4.75) in.set(1, false, SteerMode::Keys, NAN, NAN);         // three quarters of a turn: a bite
    else if (t < 25) in.set(towardCrate(*s), false, SteerMode::Keys, NAN, NAN);
    else if (t < 30) in.set(0, false, SteerMode::Mouse, 0.6, -0.4);         // the pointer ahead and right
    else autopilot(in, s->run().sim, s->run().coins, s->run().villains.list, s->run().t, scratch);
    // Step before render: the mouse stretch steers by the camera's yaw, which is the one the
    // previous render left, so swapping the two would change the run.
    s->step(kDt);
    s->render(kDt, t * 1000);
  }
  return s;
}

}  // namespace vz
