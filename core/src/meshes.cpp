/*
 * Builds the world's full mesh list in a fixed order, terrain first and trench walls last, moving
 * grouped results in uncopied.
 */
#include "vz/meshes.h"

namespace vz {

std::vector<MeshData> worldMeshes(const World& w) {
  std::vector<MeshData> out;
  out.push_back(terrainMesh(w));
  out.push_back(streamMesh(w));
  out.push_back(firewallMesh(w));
  out.push_back(expressMesh(w));
  for (MeshData& m : roadMeshes(w)) out.push_back(std::move(m));
  for (MeshData& m : structureMeshes(w)) out.push_back(std::move(m));
  out.push_back(trenchWallMesh(w));
  return out;
}

}  // namespace vz
