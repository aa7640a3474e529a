// The events as the page reads them.
#include "vz/events.h"

namespace vz {

using nlohmann::json;

namespace {

json fields(const StateEvent& e) { return {{"state", e.state}}; }
json fields(const MenuEvent& e) {
  return {{"sens", e.sens}, {"music", e.music}, {"sound", e.sound}, {"ghost", e.ghost}, {"gfx", e.gfx}};
}
json fields(const StoreEvent& e) { return {{"key", e.key}, {"value", e.value}}; }
json fields(const BannerEvent& e) { return {{"text", e.text}, {"ms", e.ms}, {"color", e.color}}; }
json fields(const ToastEvent& e) {
  return {{"text", e.text}, {"x", e.x}, {"y", e.y}, {"z", e.z}, {"color", e.color}};
}
json fields(const SoundEvent& e) {
  return {{"name", soundName(e.sound)}, {"args", e.args}, {"t", e.t}, {"combo", e.combo}};
}
json fields(const AudioEvent& e) { return {{"sound", e.sound}, {"music", e.music}}; }
json fields(const MusicPauseEvent& e) { return {{"paused", e.paused}}; }
json fields(const GfxEvent& e) { return {{"level", e.level}}; }
// Nothing to tell beyond the kind, which toJson adds.
json fields(const HintEvent&) { return json::object(); }
json fields(const OverEvent& e) {
  json rows = json::array();
  // Each row becomes an array of three, so the page has to read it by position and the order here
  // is part of the format.
  for (const OverRow& r : e.rows) rows.push_back({r.label, r.value, r.record});
  return {{"sub", e.sub}, {"score", e.score}, {"newBest", e.newBest}, {"rows", rows}, {"achs", e.achs}};
}
json fields(const FpsEvent& e) { return {{"text", e.text}}; }
json fields(const ViewNameEvent& e) { return {{"name", e.name}}; }
json fields(const WatchEvent& e) {
  return {{"seed", e.seed}, {"duration", e.duration}, {"paused", e.paused}, {"speed", e.speed}};
}
// Writes only the fields that hold a value, so a missing key means there is nothing to say about
// it, not that it is zero.
json fields(const HudEvent& e) {
  json out = json::object();
  auto put = [&](const char* name, const auto& value) {
    if (value) out[name] = *value;
  };
  put("score", e.score);
  put("best", e.best);
  put("len", e.len);
  put("mined", e.mined);
  put("combo", e.combo);
  put("speedmine", e.speedmine);
  put("halving", e.halving);
  put("ghost", e.ghost);
  if (e.pus) {
    // Created before the loop, so an empty list of tiles is still sent as an empty array and
    // differs from no list at all.
    json& tiles = out["pus"] = json::array();
    for (const HudTile& t : *e.pus) tiles.push_back({{"icon", t.icon}, {"c", t.c}, {"i", t.i}});
  }
  return out;
}

}  // namespace

// The visit picks the fields overload for the event's own type, so a new event type needs one as
// well. The kind is set last and would replace a payload field of that name.
json toJson(const Event& e) {
  json out = std::visit([](const auto& payload) { return fields(payload); }, e);
  out["kind"] = kindOf(e);
  return out;
}

}  // namespace vz
