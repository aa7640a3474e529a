// The sounds the core asks the page to play.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vz/name_list.h"

namespace vz {

// One list makes both the sounds the core asks for and the names the page plays them by: a name
// the page has no effect for fails its tests, and an unknown one is an error in scripted mode.
#define VZ_SOUNDS(X)                                                              \
  X(start) X(coin) X(coinGold) X(combo) X(speedBonus) X(halving) X(bullRun)      \
  X(powerup) X(laserPickup) X(freeze) X(death) X(shieldBlock) X(killStreak)      \
  X(achievement) X(nearMiss) X(laserHit) X(laserHum) X(diggerWarn) X(diggerBurst)

enum class Sound : uint8_t { VZ_SOUNDS(VZ_ENUM_ENTRY) };
inline constexpr std::array SOUNDS = {VZ_SOUNDS(VZ_NAME_ENTRY)};
inline constexpr std::string_view soundName(Sound s) { return SOUNDS[static_cast<size_t>(s)]; }

}  // namespace vz
