// The frame description the page reads after every frame: a header of named float slots and named
// float arrays. Everything is allocated once, so the page's typed views over it stay valid until
// wasm memory grows; the names reach the page through `layout()`.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vz/crates.h"
#include "vz/tube.h"
#include "vz/villains.h"

namespace vz {

// One list makes both the slot indices and the names the page looks them up by.
#define VZ_FRAME_SLOTS(X)                                                        \
  X(state)       /* index of the session's state in STATES */                    \
  X(events)      /* events waiting for takeEvents */                             \
  X(dt)          /* the frame time the core used, after its clamp */             \
  X(runTime)     /* seconds of run time (the film clock) */                      \
  X(camX) X(camY) X(camZ) X(aimX) X(aimY) X(aimZ) X(fov)                         \
  X(yaw)         /* the camera rig's heading, which turns the minimap */         \
  X(focusX) X(focusY) X(focusZ) /* what the shadow box follows */                \
  X(bodyCount) X(fadeCount)                                                      \
  X(girth) X(R) X(heading)                                                       \
  X(comboBar)    /* 0..1 of the combo timer */                                   \
  X(pu0) X(pu1) X(pu2) X(pu3) X(pu4) /* power-up time left, 0..1, in PU order */ \
  /* the snake's tube, then the ghost's: the same slots in the same order */      \
  X(tubeRings)   /* rings of the tube in use */                                  \
  X(tipX) X(tipY) X(tipZ) X(tipScale)                                            \
  X(headX) X(headY) X(headZ) X(headYaw) X(headPitch) X(headScale)                \
  X(ghostTubeRings) /* 0: no ghost shows */                                      \
  X(ghostTipX) X(ghostTipY) X(ghostTipZ) X(ghostTipScale)                        \
  X(ghostHeadX) X(ghostHeadY) X(ghostHeadZ) X(ghostHeadYaw) X(ghostHeadPitch) X(ghostHeadScale) \
  X(glowR) X(glowG) X(glowB) /* the body's and skull's emissive, linear */        \
  X(shield)      /* 1 while the Shield is on */                                  \
  X(laserCount)  /* targets in `lasers` */                                       \
  X(loopX) X(loopY) X(loopZ) X(loopR) X(loopK) /* the coil ring; radius 0: none */ \
  X(coins0) X(coins1) X(coins2) X(coins3) X(coins4) X(coins5) X(coins6) /* instances drawn per coin type */ \
  X(beacon)      /* 1 while the gold coin's column of light shows */             \
  X(beaconX) X(beaconY) X(beaconZ) X(beaconOpacity) /* the column's centre */    \
  X(crateCount)  /* crates in `crates` */                                       \
  X(villainCount) /* villain looks written */                                    \
  X(villainClock) /* the villain manager's clock, for the banknotes' swirl */

enum Slot : int {
#define VZ_SLOT_ENUM(name) name,
  VZ_FRAME_SLOTS(VZ_SLOT_ENUM)
#undef VZ_SLOT_ENUM
      slotCount
};

// The float arrays of a frame; each is sized once for the most it can ever hold.
struct Frame {
  std::array<float, slotCount> header{};
  std::vector<float> body;   // (x, y, z, gap) per body point, the head first
  std::vector<float> fades;  // (occluder index, scale) per occluder whose fading changed
  ZivorTube tube;            // the snake's rings, shadow strip and head pose
  ZivorTube ghost;           // the ghost's, built only while one shows
  std::vector<float> lasers = std::vector<float>(6);  // (x, y, z) per laser target
  std::span<const float> coins;  // the coin field's instance matrices: CAP column-major 4x4 per type
  static constexpr int CRATE_FLOATS = 5;  // x, drawn y, z, power-up index, yaw
  std::vector<float> crates = std::vector<float>(CRATE_FLOATS * Crates::MAX);

  std::vector<float> villains = std::vector<float>(Villains::DRAWN * villainStride);  // looks, a stride apiece

  void set(Slot slot, double v) { header[slot] = static_cast<float>(v); }

  // {"slots": {name: index}, "regions": {name: [byte address, float count]}}
  nlohmann::json layout() const;
};

}  // namespace vz
