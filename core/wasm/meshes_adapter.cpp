/*
 * Turns a world into arrays that the page can read straight out of wasm memory. The constructor
 * takes a share in the world and builds the meshes, the map picture and two flat number arrays
 * once; the const methods then only write JSON with addresses, counts and layout figures. The
 * addresses point into vectors this object owns, so copying has to finish before the handle is
 * deleted.
 */
#include "meshes_adapter.h"

#include <nlohmann/json.hpp>

#include "vz/minimap.h"

namespace {

// A byte address: the index into a typed array of 4-byte elements is this divided by 4, so 4096 is
// element 1024.
uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

// world_ is declared first in the class and is therefore set first; the other two initialisers
// read it.
WorldMeshesHandle::WorldMeshesHandle(const WorldHandle& w)
    : world_(w.shared()), meshes_(vz::worldMeshes(*world_)), map_(vz::mapPicture(*world_)) {
  // Five doubles per placement, so placement i starts at element 5 * i. The world must be built
  // before the handle is made, as a later build does not reach this copy.
  for (const vz::Placement& p : world_->placements) placements_.insert(placements_.end(), {p.x, p.y, p.z, p.ry, p.s});
  for (const vz::Occluder& o : world_->occluders) occluders_.insert(occluders_.end(), {o.group, o.index});
}

std::string WorldMeshesHandle::meshes() const {
  nlohmann::json out = nlohmann::json::array();
  for (const vz::MeshData& m : meshes_) {
    nlohmann::json j = {{"name", m.name},       {"material", m.material},       {"cast", m.castShadow},
                        {"vertices", m.vertexCount()}, {"indices", m.index.size()},
                        {"position", address(m.position.data())}, {"normal", address(m.normal.data())},
                        {"uv", address(m.uv.data())},             {"index", address(m.index.data())}};
    // An empty optional attribute leaves its key out, so the page never gets the address of an
    // empty vector for it.
    if (!m.color.empty()) j["color"] = address(m.color.data());
    if (!m.detail.empty()) j["detail"] = address(m.detail.data());
    if (!m.roughness.empty()) j["roughness"] = address(m.roughness.data());
    if (!m.tiles.empty()) {
      j["lightIndex"] = address(m.lightIndex.data());
      j["tiles"] = address(m.tiles.data());
      // Four numbers make one tile: 12 entries give a tileCount of 3.
      j["tileCount"] = m.tiles.size() / 4;
    }
    out.push_back(std::move(j));
  }
  return out.dump();
}

std::string WorldMeshesHandle::props() const {
  nlohmann::json groups = nlohmann::json::array();
  for (const vz::PropGroup& g : world_->propGroups)
    groups.push_back({{"library", g.library}, {"name", g.name}, {"first", g.first}, {"count", g.count},
                      {"present", g.present}});
  return nlohmann::json{{"groups", groups},
                        {"placements", address(placements_.data())},
                        {"placementCount", world_->placements.size()},
                        {"occluders", address(occluders_.data())},
                        {"occluderCount", world_->occluders.size()}}
      .dump();
}

std::string WorldMeshesHandle::issues() const {
  nlohmann::json out = nlohmann::json::array();
  for (const vz::Issue& i : world_->roadNet.issues) out.push_back(i.msg);
  return out.dump();
}

std::string WorldMeshesHandle::layout() const {
  const vz::World& w = *world_;
  return nlohmann::json{{"waterY", vz::WATER_Y},
                        {"murals", vz::MURAL_COUNT},
                        {"edge", vz::EDGE},
                        {"lake", {{"x", w.lake.x}, {"z", w.lake.z}, {"rx", w.lake.rx}, {"rz", w.lake.rz}}},
                        {"plaza", {{"x", w.plaza.x}, {"z", w.plaza.z}, {"r", w.plaza.r}, {"y", w.plaza.y}}}}
      .dump();
}

std::string WorldMeshesHandle::mapPicture() const {
  return nlohmann::json{{"address", address(map_.data())}, {"size", vz::MAP_SIZE}}.dump();
}
