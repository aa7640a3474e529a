// Helpers for tests that read a session's events and drive its snake.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "vz/session.h"

// The events of that kind, as the page reads them.
inline std::vector<nlohmann::json> ofKind(const std::vector<vz::Event>& events, const std::string& kind) {
  std::vector<nlohmann::json> out;
  for (const auto& e : events)
    if (vz::kindOf(e) == kind) out.push_back(vz::toJson(e));
  return out;
}

// The events a run noted outside a step, which no session has heard.
inline std::vector<vz::Event> notedEvents(vz::Run& run) {
  std::vector<vz::Event> out;
  for (auto& n : run.takeNotes())
    if (auto* e = std::get_if<vz::Event>(&n)) out.push_back(std::move(*e));
  return out;
}

// Whether the events store the achievement `id` as earned.
inline bool earnedIn(const std::vector<vz::Event>& events, const std::string& id) {
  for (const auto& e : ofKind(events, "store")) {
    if (e["key"] != "achs") continue;
    auto ids = nlohmann::json::parse(e["value"].get<std::string>());
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) return true;
  }
  return false;
}

// Straight, then three quarters of a turn, then straight again: the head meets its body side-on.
// (A constant turn only runs along the body and grazes it.)
template <class While>
void driveIntoOwnBody(vz::Session& s, While going) {
  for (int i = 0; i < 600 && going(); ++i) {
    s.input.turn = i >= 30 && i < 135 ? 1 : 0;
    s.step(1.0 / 60);
  }
  s.input.turn = 0;
}
