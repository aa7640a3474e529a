/*
 * Packs pictures side by side into one texture and works out where each part's uv lands in it.
 * tiled and card check and record a column and return its index, which paint takes later; image
 * draws the pixels. Add every column before calling paint, because each one widens the sheet and
 * so changes the u of all the others. Columns hold pointers, so the pictures must outlive the call
 * to image.
 */
#include "sheet.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace forge {

int Sheet::add(Column c) {
  columns_.push_back(c);
  return int(columns_.size()) - 1;
}

int Sheet::tiled(const Image& picture, Vec2 tile, uint32_t tint) {
  if (picture.height() != height_) throw std::invalid_argument("a tiling picture must be as tall as its sheet");
  int repeats = int(std::lround(tile.x));
  if (repeats < 1 || std::fabs(tile.x - float(repeats)) > 1e-6f)
    throw std::invalid_argument("a tiling picture repeats a whole number of times across");
  return add({&picture, {0, 0, picture.width(), picture.height()}, repeats, tile, tint, true});
}

int Sheet::card(const Image& picture, Rect region, uint32_t tint) {
  if (region.h > height_) throw std::invalid_argument("a card must not be taller than its sheet");
  return add({&picture, region, 1, {1, 1}, tint, false});
}

// left(n) has already stepped over the gap before a next column, so one gutter comes off. A single
// column 100 wide gives 148 - 16 = 132, its picture plus 16 on each side.
int Sheet::width() const { return left(int(columns_.size())) - GUTTER; }

int Sheet::left(int column) const {
  int x = GUTTER;
  for (int i = 0; i < column; ++i) x += columns_[size_t(i)].region.w * columns_[size_t(i)].repeats + 2 * GUTTER;
  return x;
}

Image Sheet::image(uint32_t base) const {
  Image img(width(), height_, Color::hex(0xffffff, 0));
  Color under = Color::hex(base).linear();
  for (size_t i = 0; i < columns_.size(); ++i) {
    const Column& c = columns_[i];
    Color tint = Color::hex(c.tint).linear();
    // The material multiplies by base again when drawn, so dividing here leaves the tint alone. In
    // linear values, a tint of 0.4 under a base of 0.8 is stored as 0.5.
    Color k{tint.r / under.r, tint.g / under.g, tint.b / under.b, 1};
    int x0 = left(int(i)), w = c.region.w * c.repeats;
    for (int y = 0; y < height_; ++y)
      for (int x = -GUTTER; x < w + GUTTER; ++x) {
        // A tiling picture carries on into the padding; a card repeats its edge pixels.
        int sx = c.tiles ? ((x % c.region.w) + c.region.w) % c.region.w : std::clamp(x, 0, c.region.w - 1);
        int sy = std::clamp(y, 0, c.region.h - 1);
        Color p = c.picture->get(c.region.x + sx, c.region.y + sy).linear();
        Color baked{p.r * k.r, p.g * k.g, p.b * k.b, p.a};
        // The test is on the finished pixel, not on the tint, so a dark picture may carry a tint
        // brighter than base. The extra 0.002 absorbs rounding.
        if (std::max({baked.r, baked.g, baked.b}) > 1.002f)
          throw std::invalid_argument("tint " + std::to_string(c.tint) + " is brighter than its sheet's colour");
        img.set(x0 + x, y, baked.srgb());
      }
  }
  return img;
}

// A tiling column maps to its exact edges, because its padding continues the pattern. An index
// that was never handed out makes at() throw.
Paint Sheet::paint(int material, int column) const {
  const Column& c = columns_.at(size_t(column));
  float W = float(width()), H = float(height_), x0 = float(left(column));
  if (c.tiles)  // down, the part's uv wraps with the whole texture
    return {material, Paint::Map::Region, {x0 / W, 0}, {(x0 + float(c.region.w * c.repeats)) / W, c.tile.y}};
  // Half a pixel in so that filtering never reaches past the card's edge.
  return {material, Paint::Map::Region, {(x0 + 0.5f) / W, 0.5f / H},
          {(x0 + float(c.region.w) - 0.5f) / W, (float(c.region.h) - 0.5f) / H}};
}

}  // namespace forge
