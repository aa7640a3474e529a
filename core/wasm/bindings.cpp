// The embind surface: registration only. Adapters live beside it; the page's friendly calls in game/js/core.js.
#include <emscripten/bind.h>

#include <nlohmann/json.hpp>

#include "session_adapter.h"
#include "vz/digest.h"
#include "vz/rng.h"

using namespace emscripten;

namespace {

std::string parityDigests() {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [name, digest] : vz::parityDigests()) out[name] = digest;
  return out.dump();
}

// The rule tables the page and the automation read.
std::string tables() {
  using nlohmann::json;
  const vz::Tune& t = vz::TUNE;
  json tune = {{"segLen", t.segLen}, {"startLen", t.startLen}, {"minLen", t.minLen}, {"safeNeck", t.safeNeck},
               {"safeTail", t.safeTail}, {"lenCap", t.lenCap}, {"girthMax", t.girthMax},
               {"girthPerCoin", t.girthPerCoin}, {"R", t.R}, {"speed", t.speed}, {"sprint", t.sprint},
               {"burnEvery", t.burnEvery}, {"turnRate", t.turnRate}, {"swim", t.swim}, {"sticky", t.sticky},
               {"biteR", t.biteR}, {"grazeAngle", t.grazeAngle}, {"comboMax", t.comboMax},
               {"comboGrace", t.comboGrace}, {"speedMineN", t.speedMineN}, {"speedMineWindow", t.speedMineWindow},
               {"speedMineDur", t.speedMineDur}, {"halvingEvery", t.halvingEvery}, {"halvingDur", t.halvingDur},
               {"closeCall", t.closeCall}, {"auditCap", t.auditCap}, {"dropLife", t.dropLife}};
  json pu = json::array();
  for (const auto& p : vz::PU) pu.push_back({{"id", p.id}, {"icon", p.icon}, {"name", p.name}, {"dur", p.dur}, {"c", p.c}});
  return json{{"TUNE", tune}, {"PU", pu}}.dump();
}

}  // namespace

EMSCRIPTEN_BINDINGS(vorna_core) {
  function("hashStr", +[](const std::string& s) { return vz::hashStr(std::string_view(s)); });
  function("parityDigests", &parityDigests);
  function("tables", &tables);

  class_<SessionHandle>("Session")
      .constructor<std::string, std::string>()
      .function("useWorld", &SessionHandle::useWorld)
      .function("booted", &SessionHandle::booted)
      .function("menu", &SessionHandle::menu)
      .function("start", &SessionHandle::start)
      .function("togglePause", &SessionHandle::togglePause)
      .function("cycleView", &SessionHandle::cycleView)
      .function("setAspect", &SessionHandle::setAspect)
      .function("fadesPtr", &SessionHandle::fadesPtr)
      .function("fadeCount", &SessionHandle::fadeCount)
      .function("quit", &SessionHandle::quit)
      .function("setInput", &SessionHandle::setInput)
      .function("step", &SessionHandle::step)
      .function("frame", &SessionHandle::frame)
      .function("render", &SessionHandle::render)
      .function("takeEvents", &SessionHandle::takeEvents)
      .function("hud", &SessionHandle::hud)
      .function("snap", &SessionHandle::snap)
      .function("state", &SessionHandle::state)
      .function("zoom", &SessionHandle::zoom)
      .function("bodyPtr", &SessionHandle::bodyPtr)
      .function("bodyCount", &SessionHandle::bodyCount)
      .function("cameraPtr", &SessionHandle::cameraPtr);
}
