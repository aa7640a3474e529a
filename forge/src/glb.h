// Writes glTF 2.0 binary files: meshes, metallic-roughness materials, WebP textures, skins, clips.
// Geometry, skins and clips are stored compressed (EXT_meshopt_compression): half the bytes to load.
#pragma once
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "image.h"
#include "mesh.h"

namespace forge {

enum class AlphaMode { Opaque, Mask, Blend };

struct Material {
  std::string name;
  std::array<float, 4> color{1, 1, 1, 1};  // linear base colour factor
  int texture = -1;                         // base colour texture
  float metallic = 0, roughness = 0.75f;
  // Per-texel surface where one material covers several (green: roughness, blue: metalness),
  // scaled by the two factors above.
  int metallicRoughnessTexture = -1;
  std::array<float, 3> emissive{0, 0, 0};
  int emissiveTexture = -1;
  float emissiveStrength = 1;  // above 1 it is written with KHR_materials_emissive_strength
  AlphaMode alpha = AlphaMode::Opaque;
  float alphaCutoff = 0.5f;
  bool doubleSided = false;
  float specular = -1;  // from 0 on, written with KHR_materials_specular
  float ior = 0;        // above 0, written with KHR_materials_ior
};

// One animation clip: key times shared by every channel; values flattened per key.
struct Clip {
  struct Channel {
    int node;
    std::string path;  // "rotation" (4 per key) or "translation" (3 per key)
    std::vector<float> values;
  };
  std::string name;
  std::vector<float> times;
  std::vector<Channel> channels;
};

class GlbWriter {
 public:
  GlbWriter();
  int addTexture(const Image& img);
  // For textures painted while the models are built (colour atlases): the index now, pixels later.
  int reserveTexture();
  void setTexture(int texture, const Image& img);
  int addMaterial(const Material& m);
  // One mesh with a primitive per (material, geometry) pair.
  int addMesh(const std::string& name, const std::vector<std::pair<int, Mesh>>& primitives);
  // Adds a node (name, mesh, transform ...) and returns its index.
  int addNode(nlohmann::json node);
  void addChild(int parent, int child);
  void addRoot(int node);
  int addSkin(const std::vector<int>& joints, const std::vector<Mat4>& inverseBind, int skeleton);
  void addClip(const Clip& clip);
  std::vector<uint8_t> bytes() const;

 private:
  size_t store(const void* data, size_t size);  // into the binary chunk, 4-byte aligned: where it starts
  int view(const void* data, size_t size);
  int compressedView(const void* data, size_t count, size_t stride, int target);
  int accessor(const void* data, size_t count, int componentType, const char* type, int components, int target,
               bool withBounds);
  nlohmann::json doc_;
  std::vector<uint8_t> bin_;
  size_t decoded_ = 0;  // bytes of the decoded buffer laid out so far
  std::set<std::string> used_;
};

}  // namespace forge
