/*
 * Stores the player's controls within -1 to 1; a non-finite turn becomes 0, and one non-finite
 * mouse coordinate discards both.
 */
#include "vz/input.h"

#include <cmath>

namespace vz {

void Input::set(double turnIn, bool sprintIn, SteerMode modeIn, double mouseX, double mouseY) {
  turn = std::isfinite(turnIn) ? clamp(turnIn, -1, 1) : 0;
  sprint = sprintIn;
  mode = modeIn;
  if (std::isfinite(mouseX) && std::isfinite(mouseY))
    mouse = std::array<double, 2>{clamp(mouseX, -1, 1), clamp(mouseY, -1, 1)};
  else
    mouse.reset();
}

}  // namespace vz
