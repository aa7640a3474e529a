// The player's settings, statistics and achievements as the page's storage keeps them, read with
// defaults for anything missing or malformed.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

// The short keys of the values kept in the page's storage under "vn3d.".
inline constexpr std::array<std::string_view, 9> STORED_KEYS = {"gfx",   "zoom", "sens", "music", "sound",
                                                                "ghost", "stats", "achs", "view"};

// Raw texts of the stored "vn3d.*" values, by short key; a key is absent when nothing (readable) is stored.
using StoredValues = std::map<std::string, std::string>;

inline constexpr double ZOOM_MIN = 0.55, ZOOM_MAX = 2.4;  // closest and farthest camera zoom

inline bool isLevel(const std::string& s) { return s == "high" || s == "medium" || s == "low"; }

struct Profile {
  struct Stats {
    double games = 0, totalCoins = 0, bestScore = 0, longest = 0, bestCombo = 1, kills = 0, coils = 0, time = 0;
  };
  std::string gfx = "auto";
  double zoom = 1, sens = 1;
  bool music = true, sound = true;
  bool ghost = true;  // the best run on the valley plays alongside
  Stats stats;
  std::vector<std::string> achs;

  static Profile parse(const StoredValues& stored);
};

}  // namespace vz
