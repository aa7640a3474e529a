// The map picture of the valley inside the firewall: what the minimap draws under the live marks, and
// what `vorna map` writes.
#pragma once

#include <cstdint>
#include <vector>

#include "vz/world.h"

namespace vz {

inline constexpr int MAP_SIZE = 440;  // pixels along each side

// MAP_SIZE x MAP_SIZE pixels, 3 bytes (r, g, b) each, rows from z = -EDGE down to +EDGE.
std::vector<uint8_t> mapPicture(const World& w);

}  // namespace vz
