// What the session hands the page after each frame: the frame's slots and arrays, and the HUD's
// texts whenever one of them changes.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "vz/events.h"
#include "vz/session.h"

namespace vz {

using nlohmann::json;

void Session::emit(Event e) {
  assert(e.contains("kind") && isEventKind(e["kind"].get<std::string>()));
  events_.push_back(std::move(e));
}

void Session::pack() {
  auto& h = frameData.header;
  h[Slot::state] = static_cast<float>(state);
  h[Slot::runTime] = static_cast<float>(t);
  h[Slot::camX] = static_cast<float>(camPos[0]);
  h[Slot::camY] = static_cast<float>(camPos[1]);
  h[Slot::camZ] = static_cast<float>(camPos[2]);
  h[Slot::aimX] = static_cast<float>(camTarget[0]);
  h[Slot::aimY] = static_cast<float>(camTarget[1]);
  h[Slot::aimZ] = static_cast<float>(camTarget[2]);
  h[Slot::fov] = static_cast<float>(fov);
  h[Slot::yaw] = rig ? static_cast<float>(rig->yaw) : 0.f;
  bool menuShows = state == State::Menu;
  h[Slot::focusX] = menuShows ? 0.f : static_cast<float>(sim.x);
  h[Slot::focusY] = menuShows ? 0.f : static_cast<float>(sim.y);
  h[Slot::focusZ] = menuShows ? 0.f : static_cast<float>(sim.z);
  h[Slot::girth] = static_cast<float>(sim.girth);
  h[Slot::R] = static_cast<float>(sim.R());
  h[Slot::heading] = static_cast<float>(sim.heading);

  const auto& body = sim.body;
  size_t points = std::min(body.size(), frameData.body.size() / 4);
  for (size_t i = 0; i < points; ++i) {
    float* p = &frameData.body[4 * i];
    p[0] = static_cast<float>(body[i].x);
    p[1] = static_cast<float>(body[i].y);
    p[2] = static_cast<float>(body[i].z);
    p[3] = body[i].gap ? 1.f : 0.f;
  }
  h[Slot::bodyCount] = static_cast<float>(points);

  size_t fades = 0;
  if (world_)
    for (uint32_t i : world_->faded) {
      if (2 * fades + 1 >= frameData.fades.size()) break;
      frameData.fades[2 * fades] = static_cast<float>(i);
      frameData.fades[2 * fades + 1] = static_cast<float>(world_->occluders[i].k);
      ++fades;
    }
  h[Slot::fadeCount] = static_cast<float>(fades);

  h[Slot::villainCount] = static_cast<float>(villains.writeLooks(frameData.villains));
  h[Slot::villainClock] = static_cast<float>(villains.t);

  h[Slot::comboBar] = static_cast<float>(score.comboT / TUNE.comboMax);
  for (size_t i = 0; i < PU.size(); ++i) h[Slot::pu0 + i] = static_cast<float>(active[i] / PU[i].dur);
  if (state == State::Play) packHud();
  h[Slot::events] = static_cast<float>(events_.size());
}

void Session::packSnake(double looksT) {
  ZivorTube& tube = frameData.tube;
  tube.build(sim, looksT, active[Pu::Overclock] > 0, eatFx);
  Frame& f = frameData;
  f.set(Slot::tubeRings, tube.rings);
  f.set(Slot::tipX, tube.tipPos[0]), f.set(Slot::tipY, tube.tipPos[1]), f.set(Slot::tipZ, tube.tipPos[2]);
  f.set(Slot::tipScale, tube.tipScale);
  f.set(Slot::headX, tube.headPos[0]), f.set(Slot::headY, tube.headPos[1]), f.set(Slot::headZ, tube.headPos[2]);
  f.set(Slot::headYaw, tube.headYaw), f.set(Slot::headPitch, tube.headPitch), f.set(Slot::headScale, tube.headScale);
  f.set(Slot::glowR, tube.emissive[0]), f.set(Slot::glowG, tube.emissive[1]), f.set(Slot::glowB, tube.emissive[2]);
  f.set(Slot::shield, active[Pu::Shield] > 0);

  // Two eyes, two beams: a third target is never drawn.
  const size_t beams = std::min<size_t>(laserTargets.size(), f.lasers.size() / 3);
  for (size_t i = 0; i < beams; ++i) {
    const Vec3& p = laserTargets[i];
    float* at = &f.lasers[3 * i];
    at[0] = float(p.x), at[1] = float(p.y), at[2] = float(p.z);
  }
  f.set(Slot::laserCount, double(beams));
  const LoopFx loop = loopFx.value_or(LoopFx{0, 0, 0, 0, 0});
  f.set(Slot::loopX, loop.x), f.set(Slot::loopY, loop.y), f.set(Slot::loopZ, loop.z);
  f.set(Slot::loopR, loop.r), f.set(Slot::loopK, loop.k);
}

void Session::packField() {
  Frame& f = frameData;
  for (int type = 0; type < CoinField::TYPES; ++type) f.set(Slot(Slot::coins0 + type), coins.counts[type]);
  const Beacon& b = coins.beacon;
  f.set(Slot::beacon, b.visible);
  f.set(Slot::beaconX, b.x), f.set(Slot::beaconY, b.y), f.set(Slot::beaconZ, b.z), f.set(Slot::beaconOpacity, b.opacity);

  const size_t shown = std::min(crates.list.size(), f.crates.size() / Frame::CRATE_FLOATS);
  for (size_t i = 0; i < shown; ++i) {
    const Crate& c = crates.list[i];
    float* at = &f.crates[Frame::CRATE_FLOATS * i];
    at[0] = float(c.x), at[1] = float(c.drawnY), at[2] = float(c.z), at[3] = float(c.k), at[4] = float(c.yaw);
  }
  f.set(Slot::crateCount, double(shown));
}

// The HUD's texts; only those whose values differ from the last ones handed over go out.
void Session::packHud() {
  unsigned powerUps = 0;
  for (size_t i = 0; i < PU.size(); ++i)
    if (active[i] > 0) powerUps |= 1u << i;
  HudValues now{score.score, static_cast<long long>(std::floor(std::max<double>(profile.stats.bestScore, score.score))),
                sim.len, sim.girth > 1.001 ? static_cast<int>(std::floor((sim.girth - 1) * 100 + 0.5)) : -1,
                score.mined, score.combo, score.speedT > 0, score.halving > 0, powerUps};
  const HudValues* was = lastHud_ ? &*lastHud_ : nullptr;
  if (was && *was == now) return;
  auto differs = [&](auto HudValues::*field) { return !was || was->*field != now.*field; };
  json changed = {{"kind", "hud"}};
  if (differs(&HudValues::score)) changed["score"] = std::to_string(now.score);
  if (differs(&HudValues::best)) changed["best"] = std::to_string(now.best);
  if (differs(&HudValues::len) || differs(&HudValues::girthPercent)) {
    std::string len = std::to_string(now.len);
    if (now.girthPercent >= 0) len.append(" +").append(std::to_string(now.girthPercent)).append("%");
    changed["len"] = len;
  }
  if (differs(&HudValues::mined)) changed["mined"] = std::to_string(now.mined);
  if (differs(&HudValues::combo)) changed["combo"] = std::string("x").append(std::to_string(now.combo));
  if (differs(&HudValues::speedmine)) changed["speedmine"] = now.speedmine;
  if (differs(&HudValues::halving)) changed["halving"] = now.halving;
  if (differs(&HudValues::powerUps)) {
    json& tiles = changed["pus"] = json::array();
    for (size_t i = 0; i < PU.size(); ++i)
      if (powerUps & (1u << i)) tiles.push_back({{"icon", PU[i].icon}, {"c", PU[i].c}, {"i", i}});
  }
  emit(std::move(changed));
  lastHud_ = now;
}

}  // namespace vz
