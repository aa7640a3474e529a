// The valley's geometry for the page: the page reads one JSON manifest of pointers and counts,
// copies each array out of wasm memory in one go, then drops the handle.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vz/meshes.h"
#include "world_adapter.h"

class WorldMeshesHandle {
 public:
  explicit WorldMeshesHandle(const WorldHandle& w);

  // [{name, material, cast, vertices, indices, position, normal, uv, color?, detail?, roughness?, index,
  // lightIndex?, tiles?, tileCount?}] with byte addresses in wasm memory: float32 attributes, uint32
  // indices and tiles (see MeshData).
  std::string meshes() const;
  // The prop groups, with the placements as float64 (x, y, z, ry, s) and the occluders as int32
  // (group, index within it; -1 when undrawn).
  std::string props() const;
  // The road network's reported problems, as messages.
  std::string issues() const;
  // What the page needs of the layout: water level, firewall, lake, plaza, how the wall pictures lie.
  std::string layout() const;
  // The map picture as {"address", "size"}: size x size pixels of (r, g, b) bytes in wasm memory.
  std::string mapPicture() const;

 private:
  std::shared_ptr<const vz::World> world_;
  std::vector<vz::MeshData> meshes_;
  std::vector<double> placements_;
  std::vector<int32_t> occluders_;
  std::vector<uint8_t> map_;
};
