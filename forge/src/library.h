// A prop library: named props made of painted meshes, written as one glTF binary.
#pragma once
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "glb.h"

namespace forge {

// Where a part's texture coordinates land in its material's texture.
struct Paint {
  enum class Map { Cell, Tile, Region };
  int material = 0;
  Map map = Map::Cell;
  Vec2 a, b;  // Cell: the uv; Tile: uv scale; Region: the corners of the region
  void apply(Mesh& m) const;
};

// A colour atlas: flat colour cells (with a faint grain so they still read as material) and
// larger blocks for pictures, all in one texture.
class Atlas {
 public:
  Atlas(int size, int cell, uint32_t seed);
  Image image;
  // The uv of a cell of this colour (made on first use); a colour in two finishes has two cells.
  Vec2 cell(uint32_t rgb, int finish = 0);
  // The texels of that cell.
  Rect cellArea(uint32_t rgb, int finish = 0);
  // Reserves a block of the image for a picture; blocks fill the atlas from the bottom up.
  Rect block(int w, int h);
  Paint paint(int material, uint32_t rgb) { return {material, Paint::Map::Cell, cell(rgb), {}}; }
  Paint region(int material, Rect r) const;

 private:
  int cell_, cols_;
  uint32_t seed_;
  std::map<std::pair<uint32_t, int>, Vec2> cells_;
  int blockX_ = 0, blockY_, blockRow_ = 0;
};

// Where a part lands in a block of a texture that does not repeat (one material for parts that each
// want their own picture): the part's uv, at `perUnit` texels to each unit, centred in the block.
// Throws when the part would come nearer than `margin` texels to the block's edge, where filtering
// would blend in the neighbouring picture.
Paint centred(int material, Rect block, int textureW, int textureH, float perUnit, const Mesh& part, int margin = 8);

struct Prop {
  std::string name;  // as stored, possibly with an exporter's ".001" duplicate suffix
  std::vector<std::pair<int, Mesh>> parts;
  Prop& add(const Paint& paint, Mesh mesh);
  size_t triangles() const;
};

class Library {
 public:
  int texture(const Image& img) { return writer_.addTexture(img); }
  int reserveTexture() { return writer_.reserveTexture(); }
  void setTexture(int texture, const Image& img) { writer_.setTexture(texture, img); }
  int material(const Material& m) { return writer_.addMaterial(m); }
  Prop& prop(const std::string& storedName);
  const std::deque<Prop>& props() const { return props_; }
  // Standing: every prop on y = 0 with its footprint centred; AsModelled: each about the origin it
  // was modelled round (parts the game moves against each other, props it turns about a point).
  enum class Placement { Standing, AsModelled };
  // Places the props and writes the file's bytes.
  std::vector<uint8_t> finish(Placement placement = Placement::Standing);

 private:
  GlbWriter writer_;
  std::deque<Prop> props_;  // a deque keeps references from prop() valid
};

// A glTF (linear) colour factor from an sRGB hex colour.
std::array<float, 4> linearColor(uint32_t rgb, float alpha = 1);

// The name a prop is known by: the stored name less a ".<digits>" duplicate suffix.
std::string propName(const std::string& stored);

}  // namespace forge
