// The input record the page fills each frame, and the autopilot that fills it in auto mode.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vz/coins.h"
#include "vz/sim.h"
#include "vz/villains.h"

namespace vz {

enum class SteerMode { Keys, Mouse, Touch };
inline constexpr std::array<std::string_view, 3> STEER_MODES = {"keys", "mouse", "touch"};

struct Input {
  double turn = 0;  // +1 full left, −1 full right, 0 straight on; a stick gives anything between
  bool sprint = false;
  SteerMode mode = SteerMode::Keys;
  std::optional<std::array<double, 2>> mouse{};  // the pointer over the canvas, −1..+1 (left/top to right/bottom)

  // From the page, which may hand anything: a turn that is not finite is 0, any other is clamped
  // to [−1, 1]; a pointer with a coordinate that is not finite is none, any other is clamped to [−1, 1].
  void set(double turn, bool sprint, SteerMode mode, double mouseX, double mouseY);
};

// What one run step consumed of the input and the camera: all a replay needs to repeat it.
struct StepInput {
  double dt = 0;
  double turn = 0;  // +1 left, −1 right, 0 straight on
  bool sprint = false;
  std::optional<int32_t> aim{};  // mouse steering: the heading steered toward, in AIM_STEPS per turn
  bool operator==(const StepInput&) const = default;
};

// Mouse steering aims at whole steps of a turn, so a record holds a small number, not a double.
inline constexpr int32_t AIM_STEPS = 65536;

// One step of auto mode: steers toward the cheapest coin in reach, home from the edges, weaving
// otherwise, and away from villains and its own body close ahead. `scratch` is reused storage.
void autopilot(Input& in, const ZivorSim& sim, const CoinField& coins, std::span<const Villain> villains, double t,
               std::vector<int>& scratch);

}  // namespace vz
