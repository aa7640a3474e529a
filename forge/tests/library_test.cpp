#include "library.h"

#include <gtest/gtest.h>

using namespace forge;

namespace {

Mesh withUv(std::vector<Vec2> uv) {
  Mesh m;
  m.uv = std::move(uv);
  return m;
}

}  // namespace

// A part lands in the middle of its block at the given texels per unit, wherever its own uv lie;
// one that would reach the block's margin is refused rather than drawn with its neighbour's picture.
TEST(Centred, PartsLandInTheMiddleOfTheirBlockAtTheirScale) {
  const Rect block{100, 200, 64, 32};
  Mesh part = withUv({{3, 10}, {5, 11}, {4, 10.5f}});  // 2 x 1 units around (4, 10.5)
  Paint paint = centred(7, block, 400, 300, 10, part);
  EXPECT_EQ(paint.material, 7);
  paint.apply(part);
  const Vec2 texels[] = {{122, 211}, {142, 221}, {132, 216}};  // 20 x 10 texels round the block's middle
  for (size_t i = 0; i < part.uv.size(); ++i) {
    EXPECT_NEAR(part.uv[i].x * 400, texels[i].x, 1e-3) << i;
    EXPECT_NEAR(part.uv[i].y * 300, texels[i].y, 1e-3) << i;
  }
  EXPECT_NO_THROW(centred(0, block, 400, 300, 10, withUv({{0, 0}, {4.8f, 1.6f}})));
  EXPECT_THROW(centred(0, block, 400, 300, 10, withUv({{0, 0}, {4.9f, 1}})), std::invalid_argument);
  EXPECT_THROW(centred(0, block, 400, 300, 10, withUv({{0, 0}, {1, 1.7f}})), std::invalid_argument);
}

// Colour cells fill the atlas from the top and picture blocks from the bottom; where they would
// meet, the forge stops instead of painting one over the other.
TEST(Atlas, CellsAndBlocksNeverOverlap) {
  Atlas atlas(64, 16, 1);
  for (uint32_t c = 0; c < 4; ++c) atlas.cell(c);  // the top row
  EXPECT_THROW(atlas.block(64, 56), std::length_error);
  Rect block = atlas.block(64, 48);
  EXPECT_EQ(block.y, 16);
  EXPECT_THROW(atlas.cell(4), std::length_error);
  EXPECT_EQ(atlas.cell(3).y * 64, 8);  // a colour already there is still found
}
