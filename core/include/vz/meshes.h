// The valley's drawable geometry, built from a generated World: terrain, water, roads, firewall,
// trench walls, bridges and the tunnel. Each piece is a set of flat arrays the page copies straight
// into GPU buffers; the page only adds materials and textures, named by `material`.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vz/world.h"

namespace vz {

// The trench murals are rows of one picture, in this number (the page paints it to match); the wall
// picture's grassy cap starts at this texture height (the forge paints it to match).
inline constexpr int MURAL_COUNT = 5;
inline constexpr double WALL_GRASS_V = 0.84;

// One drawable piece. Every vertex has a position, a normal and a texture coordinate; `color`
// (linear RGB) is filled for the terrain and the plain structures, `detail` (how much grass texture
// shows) only for the terrain, `roughness` only for the plain structures.
struct MeshData {
  MeshData() = default;
  MeshData(std::string name, std::string material, bool castShadow = false)
      : name(std::move(name)), material(std::move(material)), castShadow(castShadow) {}

  std::string name;
  std::string material;
  bool castShadow = false;
  std::vector<float> position, normal, uv, color, detail, roughness;
  std::vector<uint32_t> index;
  // The terrain only: drawn by square tiles, each from its run of `index` near the eye and from its
  // run of `lightIndex`, a lighter cover of the same ground, further away. Four numbers a tile:
  // first and count in `index`, first and count in `lightIndex`.
  std::vector<uint32_t> lightIndex, tiles;

  size_t vertexCount() const { return position.size() / 3; }
  size_t triangleCount() const { return index.size() / 3; }
};

// Cells along a side of a terrain tile: the grid's cells are a whole number of tiles, and even, so
// the lighter cover can take every second node.
inline constexpr int TERRAIN_TILE = 124;
static_assert((World::N - 1) % TERRAIN_TILE == 0 && TERRAIN_TILE % 2 == 0);

// Every piece of the valley, in drawing order; pieces left empty (no markings, say) are omitted.
std::vector<MeshData> worldMeshes(const World& w);

// The pieces one by one, for the tests.
MeshData terrainMesh(const World& w);
MeshData streamMesh(const World& w);
MeshData firewallMesh(const World& w);
MeshData expressMesh(const World& w);
std::vector<MeshData> roadMeshes(const World& w);
MeshData trenchWallMesh(const World& w);
std::vector<MeshData> structureMeshes(const World& w);

// The height a road surface stands on at (x, z): the deck carrying `lane` there, else the terrain.
double laneSurfaceY(const World& w, int lane, double x, double z);

}  // namespace vz
