// Helpers for tests that read a session's events and drive its snake.
#pragma once

#include <string>
#include <vector>

#include "vz/session.h"

inline std::vector<vz::Event> ofKind(const std::vector<vz::Event>& events, const std::string& kind) {
  std::vector<vz::Event> out;
  for (const auto& e : events)
    if (e["kind"] == kind) out.push_back(e);
  return out;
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
