// One texture for every part of a prop, so that the prop needs one material and draws once.
#pragma once
#include <vector>

#include "library.h"

namespace forge {

// Each part's picture gets a column of its own, as tall as the sheet, side by side. The columns are
// padded on both sides (a tiling picture carries on, a card's edge is repeated) so that filtering
// and the smaller mip levels do not blend one part's picture into its neighbour's.
class Sheet {
 public:
  explicit Sheet(int height) : height_(height) {}
  // A picture that tiles, `tile` repeats of it per unit of the part's uv. Across, the part's uv runs
  // 0..1, so the column holds tile.x copies; down, its uv runs on and wraps with the texture, which
  // is why the picture must be as tall as the sheet.
  int tiled(const Image& picture, Vec2 tile, uint32_t tint = 0xffffff);
  // A region of a picture stretched over the part's uv 0..1 (cards, flower heads).
  int card(const Image& picture, Rect region, uint32_t tint = 0xffffff);
  // The sheet under a material whose colour is `base`: each column's tint is baked into its
  // pixels relative to that colour. Throws when a tint would need more than full brightness.
  Image image(uint32_t base) const;
  // Where a part of this column puts its uv in the sheet.
  Paint paint(int material, int column) const;

 private:
  struct Column {
    const Image* picture;
    Rect region;
    int repeats;
    Vec2 tile;
    uint32_t tint;
    bool tiles;
  };
  static constexpr int GUTTER = 16;
  int add(Column c);
  int width() const;
  int left(int column) const;  // the x where the column's picture starts

  int height_;
  std::vector<Column> columns_;
};

}  // namespace forge
