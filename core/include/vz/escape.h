// What a player would press to free a snake that is held in place, and whether any of it does.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "vz/run.h"

namespace vz {

struct EscapeTry {
  std::string_view name;
  double turn;    // +1 left, -1 right, 0 straight on
  bool sprint;
  double wiggle;  // seconds between switching sides, 0 for a steady turn
};

inline constexpr std::array<EscapeTry, 8> ESCAPE_TRIES = {{
    {"right", -1, false, 0},
    {"straight", 0, false, 0},
    {"left", 1, false, 0},
    {"right+sprint", -1, true, 0},
    {"straight+sprint", 0, true, 0},
    {"left+sprint", 1, true, 0},
    {"quick wiggle", 1, false, 0.4},
    {"slow wiggle", -1, false, 1.2},
}};

// How far the head must get from where it was held to count as free.
inline constexpr double ESCAPE_DISTANCE = 3;

// The first try that takes the head ESCAPE_DISTANCE from where it is within `seconds`, played on a
// copy of the run by keys, with the villains frozen so that none of them does the freeing; none if
// no try does. `held` must not be driven by the autopilot, which would steer instead.
std::optional<EscapeTry> escape(const Run& held, double seconds, double dt = 1.0 / 60);

}  // namespace vz
