// The frame packer: what a run and the camera look like this frame, written into the frame's slots
// and arrays. The session adds its own slots (state, dt, events) and the HUD.
#pragma once

#include <array>

#include "vz/frame.h"
#include "vz/run.h"
#include "vz/world.h"

namespace vz {

struct FrameCamera {
  std::array<double, 3> pos, target;
  double fov, yaw;
  bool menu;  // the menu's orbit: the shadow box stays on the plaza
};

// Also hands the run's drawing state over: the coins seen from the camera, the villains' clip
// advances. `looksT`: the page's clock in seconds, for looks that move on their own.
void packFrame(Frame& frame, Run& run, const World* world, const FrameCamera& cam, double looksT);
// The ghost's body, or none.
void packGhost(Frame& frame, const Run* ghost, double looksT);

// The coins `from` drew, copied into `to`'s draw buffer, which the frame's views stay over.
void showCoins(const Run& from, Run& to);

}  // namespace vz
