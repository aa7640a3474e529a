/*
 * Packs flat colour cells and picture blocks into one square texture, points mesh uvs at them, and
 * gathers the painted meshes into props for the glTF writer. The atlas hands out places as Paint
 * values; adding a mesh to a prop applies its paint at once and merges it with the part of the
 * same material. Cells fill the image from the top and blocks from the bottom, and whichever would
 * run into the other throws. Finishing comes last and once, since each call hands the props to the
 * same writer again.
 */
#include "library.h"

#include <cctype>
#include <cmath>
#include <stdexcept>
#include <string>

#include "noise.h"

namespace forge {

// Rewrites the uvs in place, so a mesh is painted once. Cell drops the old uv altogether; Region
// sends 0 to a and 1 to b and carries on in a straight line outside 0..1, which centred relies on.
void Paint::apply(Mesh& m) const {
  for (auto& t : m.uv) {
    switch (map) {
      case Map::Cell: t = a; break;
      case Map::Tile: t = {t.x * a.x, t.y * a.y}; break;
      case Map::Region: t = {a.x + t.x * (b.x - a.x), a.y + t.y * (b.y - a.y)}; break;
    }
  }
}

Atlas::Atlas(int size, int cell, uint32_t seed)
    : image(size, size), cell_(cell), cols_(size / cell), seed_(seed), blockY_(size) {}

// The number of cells made so far is the new cell's index, counted row by row: with 32 columns of
// 32 pixels, index 33 lands at (32, 32). The same index seeds the grain, so the order in which
// colours are first asked for changes the image.
Vec2 Atlas::cell(uint32_t rgb, int finish) {
  if (auto it = cells_.find({rgb, finish}); it != cells_.end()) return it->second;
  int i = int(cells_.size()), cx = (i % cols_) * cell_, cy = (i / cols_) * cell_;
  if (cy + cell_ > blockY_ - blockRow_) throw std::length_error("the atlas's colour cells run into its blocks");
  Color base = Color::hex(rgb);
  uint32_t s = seed_ + uint32_t(i) * 7919u;
  image.shade({cx, cy, cell_, cell_}, [&](float u, float v) {
    float grain = fbm(u * 4, v * 4, 0, s, 3, 4) - 0.5f;
    return base.times(1 + 0.12f * grain).alpha(1);
  });
  Vec2 uv{(float(cx) + float(cell_) / 2) / float(image.width()), (float(cy) + float(cell_) / 2) / float(image.height())};
  cells_[{rgb, finish}] = uv;
  return uv;
}

Rect Atlas::cellArea(uint32_t rgb, int finish) {
  Vec2 uv = cell(rgb, finish);
  return {int(uv.x * float(image.width())) - cell_ / 2, int(uv.y * float(image.height())) - cell_ / 2, cell_, cell_};
}

// Blocks stand side by side on a common bottom edge, and a new row starts above the tallest of the
// last. On a 1024 atlas a 600 x 200 block lands at (0, 824); a 500 x 100 one no longer fits beside
// it and lands at (0, 724).
Rect Atlas::block(int w, int h) {
  if (blockX_ + w > image.width()) {
    blockX_ = 0;
    blockY_ -= blockRow_;
    blockRow_ = 0;
  }
  Rect r{blockX_, blockY_ - h, w, h};
  // Rounded up to whole rows of cells, as a row that has been started takes its full height.
  int cellsEnd = (int(cells_.size()) + cols_ - 1) / cols_ * cell_;
  if (r.y < cellsEnd || r.x + w > image.width()) throw std::length_error("no room on the atlas for a block");
  blockX_ += w;
  blockRow_ = std::max(blockRow_, h);
  return r;
}

Paint Atlas::region(int material, Rect r) const {
  float W = float(image.width()), H = float(image.height());
  // Half a pixel in so that filtering never reaches the neighbours.
  return {material, Paint::Map::Region, {(float(r.x) + 0.5f) / W, (float(r.y) + 0.5f) / H},
          {(float(r.x + r.w) - 0.5f) / W, (float(r.y + r.h) - 0.5f) / H}};
}

Paint centred(int material, Rect block, int textureW, int textureH, float perUnit, const Mesh& part, int margin) {
  Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (Vec2 t : part.uv) {
    lo = {std::min(lo.x, t.x), std::min(lo.y, t.y)};
    hi = {std::max(hi.x, t.x), std::max(hi.y, t.y)};
  }
  if ((hi.x - lo.x) * perUnit > float(block.w - 2 * margin) || (hi.y - lo.y) * perUnit > float(block.h - 2 * margin))
    throw std::invalid_argument("a part's uv spans more than its block of " + std::to_string(block.w) + " x " +
                                std::to_string(block.h) + " texels");
  Vec2 scale{perUnit / float(textureW), perUnit / float(textureH)};
  Vec2 middle{(float(block.x) + float(block.w) / 2) / float(textureW), (float(block.y) + float(block.h) / 2) / float(textureH)};
  // a is where uv 0 lands and a + scale where uv 1 lands. With u from 0 to 2, 50 texels per unit
  // and a block 200 wide at x = 100 of a 1000 wide texture, a.x is 0.15 and the part covers texels
  // 150 to 250.
  Vec2 a{middle.x - (lo.x + hi.x) / 2 * scale.x, middle.y - (lo.y + hi.y) / 2 * scale.y};
  return {material, Paint::Map::Region, a, {a.x + scale.x, a.y + scale.y}};
}

Prop& Prop::add(const Paint& paint, Mesh mesh) {
  paint.apply(mesh);
  for (auto& [material, m] : parts)
    if (material == paint.material) {
      m.append(mesh);
      return *this;
    }
  parts.emplace_back(paint.material, std::move(mesh));
  return *this;
}

size_t Prop::triangles() const {
  size_t n = 0;
  for (const auto& part : parts) n += part.second.triangles();
  return n;
}

Prop& Library::prop(const std::string& storedName) {
  props_.push_back({storedName, {}});
  return props_.back();
}

std::vector<uint8_t> Library::finish(Placement placement) {
  float shelf = 0;
  for (Prop& p : props_) {
    Bounds b;
    for (const auto& part : p.parts) {
      Bounds pb = part.second.bounds();
      b.add(pb.min);
      b.add(pb.max);
    }
    if (placement == Placement::Standing) {
      // Measured over all parts together, so that they keep their places relative to each other.
      Vec3 shift{-(b.min.x + b.max.x) / 2, -b.min.y, -(b.min.z + b.max.z) / 2};
      for (auto& part : p.parts) part.second.move(shift);
    }
    int mesh = writer_.addMesh(propName(p.name), p.parts);
    // Laid out side by side, as a modelling tool exports a scene of many objects. The game looks a
    // prop up by the name it carries in its extras, the stored name less its duplicate suffix.
    float w = b.size().x;
    int node = writer_.addNode({{"name", p.name},
                                {"mesh", mesh},
                                {"translation", {shelf + w / 2, 0, 0}},
                                {"extras", {{"prop", propName(p.name)}}}});
    shelf += w + 2;
    writer_.addRoot(node);
  }
  return writer_.bytes();
}

std::string propName(const std::string& stored) {
  size_t dot = stored.rfind('.');
  // Without the second test a name ending in a bare dot would lose it, as the loop below would
  // find no character to object to.
  if (dot == std::string::npos || dot + 1 == stored.size()) return stored;
  for (size_t i = dot + 1; i < stored.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(stored[i]))) return stored;
  return stored.substr(0, dot);
}

std::array<float, 4> linearColor(uint32_t rgb, float alpha) {
  Color c = Color::hex(rgb).linear();
  return {c.r, c.g, c.b, alpha};
}

}  // namespace forge
