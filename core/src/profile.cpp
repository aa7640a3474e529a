#include "vz/profile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "vz/rules.h"

namespace vz {

using nlohmann::json;

namespace {

std::optional<json> parsed(const StoredValues& stored, const std::string& key) {
  auto it = stored.find(key);
  if (it == stored.end()) return std::nullopt;
  json v = json::parse(it->second, nullptr, false);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

// A stored value taken as a number the way the page's Number() takes it: a JSON number, or a text
// that holds one ("2" reads as 2).
std::optional<double> numberIn(const json& v) {
  if (v.is_number()) return v.get<double>();
  if (!v.is_string()) return std::nullopt;
  const std::string& s = v.get_ref<const std::string&>();
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || s.find_first_not_of(" \t\n\r", end - s.c_str()) != std::string::npos || !std::isfinite(d))
    return std::nullopt;
  return d;
}

}  // namespace

Profile Profile::parse(const StoredValues& stored) {
  Profile p;
  if (auto v = parsed(stored, "gfx"); v && v->is_string()) {
    auto s = v->get<std::string>();
    if (s == "auto" || isLevel(s)) p.gfx = s;
  }
  if (auto v = parsed(stored, "zoom")) {
    if (auto zoom = numberIn(*v); zoom && *zoom != 0) p.zoom = std::clamp(*zoom, ZOOM_MIN, ZOOM_MAX);
  }
  if (auto v = parsed(stored, "sens"); v && v->is_number()) p.sens = v->get<double>();
  if (auto v = parsed(stored, "music"); v && v->is_boolean()) p.music = v->get<bool>();
  if (auto v = parsed(stored, "sound"); v && v->is_boolean()) p.sound = v->get<bool>();
  if (auto v = parsed(stored, "ghost"); v && v->is_boolean()) p.ghost = v->get<bool>();
  if (auto v = parsed(stored, "stats"); v && v->is_object()) {
    // A field that is missing, not a number or not finite keeps its default rather than poisoning
    // the record; the rest is held to what a player could reach.
    auto field = [&](const char* name, double& out, double low = 0, double high = 1e12) {
      auto it = v->find(name);
      if (it != v->end() && it->is_number() && std::isfinite(it->get<double>()))
        out = std::clamp(it->get<double>(), low, high);
    };
    field("games", p.stats.games);
    field("totalCoins", p.stats.totalCoins);
    field("bestScore", p.stats.bestScore);
    field("longest", p.stats.longest);
    field("bestCombo", p.stats.bestCombo, 1, 8);
    field("kills", p.stats.kills);
    field("coils", p.stats.coils);
    field("time", p.stats.time);
  }
  if (auto v = parsed(stored, "achs"); v && v->is_array()) {
    // Only known ids, each once: one pass however long the stored list is.
    std::array<bool, ACHS.size()> seen{};
    for (const auto& id : *v) {
      const Achievement* a = id.is_string() ? findAchievement(id.get_ref<const std::string&>()) : nullptr;
      if (a && !std::exchange(seen[a - ACHS.data()], true)) p.achs.emplace_back(a->id);
    }
  }
  return p;
}

}  // namespace vz
