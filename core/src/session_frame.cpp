// What the session hands the page after each frame: the frame's slots and arrays, and the HUD's
// texts whenever one of them changes.
#include <cassert>
#include <cmath>

#include "vz/events.h"
#include "vz/session.h"

namespace vz {

using nlohmann::json;

namespace {

// A number as the HUD shows it: whole, in plain digits.
std::string whole(double v) { return std::to_string(static_cast<long long>(std::floor(v))); }

}  // namespace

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
  tube.build(sim, looksT, active[0] > 0, 0);
  auto put = [&](Slot slot, double v) { frameData.header[slot] = static_cast<float>(v); };
  put(Slot::tubeRings, tube.rings);
  put(Slot::tipX, tube.tipPos[0]), put(Slot::tipY, tube.tipPos[1]), put(Slot::tipZ, tube.tipPos[2]);
  put(Slot::tipScale, tube.tipScale);
  put(Slot::headX, tube.headPos[0]), put(Slot::headY, tube.headPos[1]), put(Slot::headZ, tube.headPos[2]);
  put(Slot::headYaw, tube.headYaw), put(Slot::headPitch, tube.headPitch), put(Slot::headScale, tube.headScale);
  put(Slot::glowR, tube.emissive[0]), put(Slot::glowG, tube.emissive[1]), put(Slot::glowB, tube.emissive[2]);
  put(Slot::shield, active[1] > 0);
  const size_t beams = std::min(laserTargets.size(), frameData.lasers.size() / 3);
  for (size_t i = 0; i < beams; ++i) {
    const Point3& p = laserTargets[i];
    float* out = &frameData.lasers[3 * i];
    out[0] = static_cast<float>(p.x), out[1] = static_cast<float>(p.y), out[2] = static_cast<float>(p.z);
  }
  put(Slot::laserCount, static_cast<double>(beams));
  const LoopFx loop = loopFx.value_or(LoopFx{0, 0, 0, 0, 0});
  put(Slot::loopX, loop.x), put(Slot::loopY, loop.y), put(Slot::loopZ, loop.z);
  put(Slot::loopR, loop.r), put(Slot::loopK, loop.k);
}

// The HUD's texts; only those that differ from the last ones handed over go out.
void Session::packHud() {
  std::string len = std::to_string(sim.len);
  if (sim.girth > 1.001) len += " +" + whole((sim.girth - 1) * 100 + 0.5) + "%";
  json pus = json::array();
  for (size_t i = 0; i < PU.size(); ++i)
    if (active[i] > 0) pus.push_back({{"icon", PU[i].icon}, {"c", PU[i].c}, {"i", i}});
  json now = {{"score", whole(score.score)},
              {"best", whole(std::max<double>(profile.stats.bestScore, score.score))},
              {"len", len},
              {"mined", std::to_string(score.mined)},
              {"combo", std::string("x").append(std::to_string(score.combo))},
              {"speedmine", score.speedT > 0},
              {"halving", score.halving > 0},
              {"pus", pus}};
  json changed = {{"kind", "hud"}};
  for (const auto& [key, value] : now.items())
    if (!lastHud_ || (*lastHud_)[key] != value) changed[key] = value;
  if (changed.size() > 1) emit(std::move(changed));
  lastHud_ = std::move(now);
}

}  // namespace vz
