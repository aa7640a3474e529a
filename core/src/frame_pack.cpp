// Fills a frame's slots and arrays from the run and the camera.
#include "frame_pack.h"

#include <algorithm>

namespace vz {

namespace {

// The camera, the body, the faded occluders, the villains and the bars.
void packScene(Frame& frame, Run& run, const World* world, const FrameCamera& cam) {
  const ZivorSim& sim = run.sim;
  auto& h = frame.header;
  h[Slot::runTime] = static_cast<float>(run.t);
  h[Slot::camX] = static_cast<float>(cam.pos[0]);
  h[Slot::camY] = static_cast<float>(cam.pos[1]);
  h[Slot::camZ] = static_cast<float>(cam.pos[2]);
  h[Slot::aimX] = static_cast<float>(cam.target[0]);
  h[Slot::aimY] = static_cast<float>(cam.target[1]);
  h[Slot::aimZ] = static_cast<float>(cam.target[2]);
  h[Slot::fov] = static_cast<float>(cam.fov);
  h[Slot::yaw] = static_cast<float>(cam.yaw);
  bool menuShows = cam.menu;
  h[Slot::focusX] = menuShows ? 0.f : static_cast<float>(sim.x);
  h[Slot::focusY] = menuShows ? 0.f : static_cast<float>(sim.y);
  h[Slot::focusZ] = menuShows ? 0.f : static_cast<float>(sim.z);
  h[Slot::girth] = static_cast<float>(sim.girth);
  h[Slot::R] = static_cast<float>(sim.R());
  h[Slot::heading] = static_cast<float>(sim.heading);

  const auto& body = sim.body;
  // Four floats a point. A body too long for the array loses its last points: 4000 floats hold
  // 1000.
  size_t points = std::min(body.size(), frame.body.size() / 4);
  for (size_t i = 0; i < points; ++i) {
    float* p = &frame.body[4 * i];
    p[0] = static_cast<float>(body[i].x);
    p[1] = static_cast<float>(body[i].y);
    p[2] = static_cast<float>(body[i].z);
    p[3] = body[i].gap ? 1.f : 0.f;
  }
  // Stores how many points were written, not the body's length, so a reader stays within the
  // filled part.
  h[Slot::bodyCount] = static_cast<float>(points);

  size_t fades = 0;
  if (world)
    for (uint32_t i : world->faded) {
      // Room is needed for both floats of a pair. With 5 floats and 2 pairs written, 2 * 2 + 1 = 5
      // ends the loop before a half pair goes in.
      if (2 * fades + 1 >= frame.fades.size()) break;
      frame.fades[2 * fades] = static_cast<float>(i);
      frame.fades[2 * fades + 1] = static_cast<float>(world->occluders[i].k);
      ++fades;
    }
  // Stays 0 without a world.
  h[Slot::fadeCount] = static_cast<float>(fades);

  h[Slot::villainCount] = static_cast<float>(run.villains.writeLooks(frame.villains));
  h[Slot::villainClock] = static_cast<float>(run.villains.t);

  h[Slot::comboBar] = static_cast<float>(run.score.comboT / TUNE.comboMax);
  // Each timer goes out as a share of its full length: 3 of 12 gives 0.25. The slots from pu0 on
  // must be consecutive and in the order of PU.
  for (size_t i = 0; i < PU.size(); ++i) h[Slot::pu0 + i] = static_cast<float>(run.active[i] / PU[i].dur);
}

// A tube's rings, tip and head pose into the slots from `rings` on (the snake's or the ghost's, which
// keep the same order).
void packTube(Frame& f, const ZivorTube& tube, Slot rings) {
  // Distances from the rings slot, measured on the snake's slots and used for the ghost's as well.
  constexpr int tipX = Slot::tipX - Slot::tubeRings, headX = Slot::headX - Slot::tubeRings;
  // Stops the build when the two slot groups drift apart, since the ghost's values would then land
  // in the wrong slots. Only the tip, head and head scale distances are compared; the slots
  // between them are written by plain offsets and must keep their order.
  static_assert(Slot::ghostTipX - Slot::ghostTubeRings == tipX && Slot::ghostHeadX - Slot::ghostTubeRings == headX &&
                Slot::ghostHeadScale - Slot::ghostHeadX == Slot::headScale - Slot::headX);
  float* at = &f.header[rings];
  at[0] = float(tube.rings);
  at[tipX] = float(tube.tipPos[0]), at[tipX + 1] = float(tube.tipPos[1]), at[tipX + 2] = float(tube.tipPos[2]);
  at[tipX + 3] = float(tube.tipScale);
  at[headX] = float(tube.headPos[0]), at[headX + 1] = float(tube.headPos[1]), at[headX + 2] = float(tube.headPos[2]);
  at[headX + 3] = float(tube.headYaw), at[headX + 4] = float(tube.headPitch), at[headX + 5] = float(tube.headScale);
}

// The snake's drawn body and its power-up looks; `looksT`: the page's clock in seconds.
void packSnake(Frame& f, const Run& run, double looksT) {
  ZivorTube& tube = f.tube;
  // Has to run before packTube and the glow slots, which read the tube it rebuilds.
  tube.build(run.sim, looksT, run.on(Pu::Overclock), run.eatFx);
  packTube(f, tube, Slot::tubeRings);
  f.set(Slot::glowR, tube.emissive[0]), f.set(Slot::glowG, tube.emissive[1]), f.set(Slot::glowB, tube.emissive[2]);
  f.set(Slot::shield, run.on(Pu::Shield));

  // Two eyes, two beams: a third target is never drawn.
  const size_t beams = std::min<size_t>(run.laserTargets.size(), f.lasers.size() / 3);
  for (size_t i = 0; i < beams; ++i) {
    const Vec3& p = run.laserTargets[i];
    float* at = &f.lasers[3 * i];
    at[0] = float(p.x), at[1] = float(p.y), at[2] = float(p.z);
  }
  f.set(Slot::laserCount, double(beams));
  // With no loop effect all five slots are zeroed, so the values of an earlier one don't linger in
  // the frame.
  const LoopFx loop = run.loopFx.value_or(LoopFx{0, 0, 0, 0, 0});
  f.set(Slot::loopX, loop.x), f.set(Slot::loopY, loop.y), f.set(Slot::loopZ, loop.z);
  f.set(Slot::loopR, loop.r), f.set(Slot::loopK, loop.k);
}

// The coins' drawn counts and the gold beacon, the crates.
void packField(Frame& f, const Run& run) {
  // Relies on one consecutive slot per coin type from coins0 on.
  for (int type = 0; type < CoinField::TYPES; ++type) f.set(Slot(Slot::coins0 + type), run.coins.counts[type]);
  const Beacon& b = run.coins.beacon;
  f.set(Slot::beacon, b.visible);
  // Written even while the beacon is hidden, so only the beacon slot tells whether to draw it.
  f.set(Slot::beaconX, b.x), f.set(Slot::beaconY, b.y), f.set(Slot::beaconZ, b.z), f.set(Slot::beaconOpacity, b.opacity);

  // The division rounds down, so only whole crates are written.
  const size_t shown = std::min(run.crates.list.size(), f.crates.size() / Frame::CRATE_FLOATS);
  for (size_t i = 0; i < shown; ++i) {
    const Crate& c = run.crates.list[i];
    float* at = &f.crates[Frame::CRATE_FLOATS * i];
    // CRATE_FLOATS must be at least five, or neighbouring crates would overlap and the last could
    // run past the array.
    at[0] = float(c.x), at[1] = float(c.drawnY), at[2] = float(c.z), at[3] = float(c.k), at[4] = float(c.yaw);
  }
  f.set(Slot::crateCount, double(shown));
}

}  // namespace

// The coins are rendered for this camera before packField copies their counts and the beacon.
void packFrame(Frame& frame, Run& run, const World* world, const FrameCamera& cam, double looksT) {
  run.coins.render(cam.pos[0], cam.pos[2]);
  packScene(frame, run, world, cam);
  packSnake(frame, run, looksT);
  packField(frame, run);
}

// Each type has a fixed block of CAP matrices, so type 2 starts at float 2 * 16 * CAP whatever the
// counts are. Only the counted matrices are copied: the rest of `to`'s block keeps its old
// contents, and `to`'s own counts don't change, so the copy must be drawn with `from`'s counts.
void showCoins(const Run& from, Run& to) {
  constexpr size_t kMatrix = 16, kPerType = kMatrix * CoinField::CAP;
  for (size_t type = 0; type < CoinField::TYPES; ++type) {
    auto first = from.coins.matrices.begin() + static_cast<std::ptrdiff_t>(type * kPerType);
    std::copy_n(first, kMatrix * static_cast<size_t>(from.coins.counts[type]),
                to.coins.matrices.begin() + static_cast<std::ptrdiff_t>(type * kPerType));
  }
}

void packGhost(Frame& frame, const Run* ghost, double looksT) {
  if (!ghost) {
    // Zero rings means no ghost. The other ghost slots keep their last values, so a reader must
    // check this one first.
    frame.set(Slot::ghostTubeRings, 0);
    return;
  }
  // The ghost is built without the overclock look or the eating effect, whatever its own run
  // holds.
  frame.ghost.build(ghost->sim, looksT, false, 0);
  packTube(frame, frame.ghost, Slot::ghostTubeRings);
}

}  // namespace vz
