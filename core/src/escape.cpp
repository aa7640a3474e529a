/*
 * Looks for a way out for a held snake by playing each candidate steering forward on a copy of the
 * run. The first to get ESCAPE_DISTANCE from the start wins, so the order of ESCAPE_TRIES matters.
 */
#include "vz/escape.h"

#include <cmath>
#include <limits>

namespace vz {

namespace {

constexpr double kNoPointer = std::numeric_limits<double>::quiet_NaN();

bool frees(const Run& held, const EscapeTry& how, double seconds, double dt) {
  Run r = held;
  r.active[Pu::Freeze] = seconds + 1;
  const double x0 = r.sim.x, z0 = r.sim.z;
  Input input;
  for (long i = 0, n = std::lround(seconds / dt); i < n && !r.dying(); ++i) {
    // With wiggle 0.5, time 0.7 falls in the second, odd stretch and reverses the turn; wiggle 0
    // never reverses.
    bool flipped = how.wiggle > 0 && static_cast<long>(std::floor(i * dt / how.wiggle)) % 2;
    input.set(flipped ? -how.turn : how.turn, how.sprint, SteerMode::Keys, kNoPointer, kNoPointer);
    r.step(dt, input, Viewpoint{});
    r.takeNotes();
    double dx = r.sim.x - x0, dz = r.sim.z - z0;
    if (std::sqrt(dx * dx + dz * dz) >= ESCAPE_DISTANCE) return true;
  }
  return false;
}

}  // namespace

std::optional<EscapeTry> escape(const Run& held, double seconds, double dt) {
  for (const EscapeTry& how : ESCAPE_TRIES)
    if (frees(held, how, seconds, dt)) return how;
  return std::nullopt;
}

}  // namespace vz
