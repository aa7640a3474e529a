/*
 * Builds a JSON map of a frame's memory, giving slot names with their indices and arrays with
 * their address and element count, so none of the floats are copied into it.
 */
#include "vz/frame.h"

#include <cstdint>

namespace vz {

namespace {

// The size counts floats, not bytes, and the address holds only while the storage stays where it
// is.
nlohmann::json region(std::span<const float> v) {
  return nlohmann::json::array({reinterpret_cast<uintptr_t>(v.data()), v.size()});
}

}  // namespace

nlohmann::json Frame::layout() const {
  nlohmann::json slots = nlohmann::json::object();
// Key and value come from one token, so a renamed slot changes both.
#define VZ_SLOT_NAME(name) slots[#name] = static_cast<int>(Slot::name);
  VZ_FRAME_SLOTS(VZ_SLOT_NAME)
#undef VZ_SLOT_NAME
  return {{"slots", slots},
          {"regions",
           {{"header", {reinterpret_cast<uintptr_t>(header.data()), header.size()}},
            {"body", region(body)},
            {"fades", region(fades)},
            {"tubePositions", region(tube.positions)},
            {"tubeNormals", region(tube.normals)},
            {"tubeShadow", region(tube.shadow)},
            {"ghostTubePositions", region(ghost.positions)},
            {"ghostTubeNormals", region(ghost.normals)},
            {"lasers", region(lasers)},
            {"coins", region(coins)},
            {"crates", region(crates)},
            {"villains", region(villains)}}}};
}

}  // namespace vz
