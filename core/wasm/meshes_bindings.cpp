// The valley's geometry for the page: registration and its adapter. The page reads one JSON manifest
// of pointers and counts, copies each array out of wasm memory in one go, then drops the handle.
#include <emscripten/bind.h>

#include <nlohmann/json.hpp>

#include "vz/meshes.h"
#include "world_adapter.h"

using namespace emscripten;

namespace {

uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

class WorldMeshesHandle {
 public:
  explicit WorldMeshesHandle(const WorldHandle& w) : world_(w.shared()), meshes_(vz::worldMeshes(*world_)) {
    pack();
  }

  // [{name, material, cast, vertices, indices, position, normal, uv, color?, detail?, roughness?, index}] with
  // byte addresses in wasm memory: float32 attributes, uint32 indices.
  std::string meshes() const {
    nlohmann::json out = nlohmann::json::array();
    for (const vz::MeshData& m : meshes_) {
      nlohmann::json j = {{"name", m.name},       {"material", m.material},       {"cast", m.castShadow},
                          {"vertices", m.vertexCount()}, {"indices", m.index.size()},
                          {"position", address(m.position.data())}, {"normal", address(m.normal.data())},
                          {"uv", address(m.uv.data())},             {"index", address(m.index.data())}};
      if (!m.color.empty()) j["color"] = address(m.color.data());
      if (!m.detail.empty()) j["detail"] = address(m.detail.data());
      if (!m.roughness.empty()) j["roughness"] = address(m.roughness.data());
      out.push_back(std::move(j));
    }
    return out.dump();
  }

  // The prop groups, with the placements as float64 (x, y, z, ry, s) and the occluders as int32
  // (group, index within it; -1 when undrawn).
  std::string props() const {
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

  // The road network's reported problems, as messages.
  std::string issues() const {
    nlohmann::json out = nlohmann::json::array();
    for (const vz::Issue& i : world_->roadNet.issues) out.push_back(i.msg);
    return out.dump();
  }

  // What the page needs of the layout: water level, lake, plaza.
  std::string layout() const {
    const vz::World& w = *world_;
    return nlohmann::json{{"waterY", vz::WATER_Y},
                          {"edge", vz::EDGE},
                          {"lake", {{"x", w.lake.x}, {"z", w.lake.z}, {"rx", w.lake.rx}, {"rz", w.lake.rz}}},
                          {"plaza", {{"x", w.plaza.x}, {"z", w.plaza.z}, {"r", w.plaza.r}, {"y", w.plaza.y}}}}
        .dump();
  }

 private:
  void pack() {
    for (const vz::Placement& p : world_->placements) placements_.insert(placements_.end(), {p.x, p.y, p.z, p.ry, p.s});
    for (const vz::Occluder& o : world_->occluders) occluders_.insert(occluders_.end(), {o.group, o.index});
  }

  std::shared_ptr<const vz::World> world_;
  std::vector<vz::MeshData> meshes_;
  std::vector<double> placements_;
  std::vector<int32_t> occluders_;
};

}  // namespace

EMSCRIPTEN_BINDINGS(vorna_meshes) {
  class_<WorldMeshesHandle>("WorldMeshes")
      .constructor<const WorldHandle&>()
      .function("meshes", &WorldMeshesHandle::meshes)
      .function("props", &WorldMeshesHandle::props)
      .function("issues", &WorldMeshesHandle::issues)
      .function("layout", &WorldMeshesHandle::layout);
}
