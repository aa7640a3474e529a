#include "vz/escape.h"

#include <cmath>
#include <limits>

namespace vz {

namespace {

constexpr double kNoPointer = std::numeric_limits<double>::quiet_NaN();

bool frees(const Session& held, const EscapeTry& how, double seconds, double dt) {
  Session s = held;
  s.active[Pu::Freeze] = seconds + 1;
  const double x0 = s.sim.x, z0 = s.sim.z;
  for (long i = 0, n = std::lround(seconds / dt); i < n && s.state == State::Play; ++i) {
    bool flipped = how.wiggle > 0 && static_cast<long>(std::floor(i * dt / how.wiggle)) % 2;
    s.input.set(flipped ? -how.turn : how.turn, how.sprint, SteerMode::Keys, kNoPointer, kNoPointer);
    s.step(dt);
    double dx = s.sim.x - x0, dz = s.sim.z - z0;
    if (std::sqrt(dx * dx + dz * dz) >= ESCAPE_DISTANCE) return true;
  }
  return false;
}

}  // namespace

std::optional<EscapeTry> escape(const Session& held, double seconds, double dt) {
  for (const EscapeTry& how : ESCAPE_TRIES)
    if (frees(held, how, seconds, dt)) return how;
  return std::nullopt;
}

}  // namespace vz
