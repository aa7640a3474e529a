#include "sheet.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace forge;

namespace {

// A picture whose every pixel is told apart by its colour.
Image numbered(int w, int h) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.set(x, y, Color::hex(uint32_t(0x100000 * (10 + x * 20) + 0x100 * (10 + y * 20) + 0x80)));
  return img;
}

// The pixel a part's uv lands on (nearest, the texture wrapping like the game's sampler).
Color at(const Image& sheet, const Paint& paint, Vec2 uv) {
  Mesh m;
  m.uv = {uv};
  paint.apply(m);
  auto wrap = [](float t, int n) { return ((int(std::floor(t * float(n))) % n) + n) % n; };
  return sheet.get(wrap(m.uv[0].x, sheet.width()), wrap(m.uv[0].y, sheet.height()));
}

void expectSame(Color a, Color b, const std::string& where) {
  EXPECT_NEAR(a.r, b.r, 1e-6) << where;
  EXPECT_NEAR(a.g, b.g, 1e-6) << where;
  EXPECT_NEAR(a.b, b.b, 1e-6) << where;
  EXPECT_NEAR(a.a, b.a, 1e-6) << where;
}

}  // namespace

// Each part finds its own picture where its uv lands, repeated as its tile asks: across within its
// column, down by wrapping with the texture, the card stretched whole over uv 0..1.
TEST(Sheet, PartsLandOnTheirOwnPictures) {
  Image bark = numbered(4, 8), leaves = numbered(6, 8), card = numbered(8, 4);
  Sheet sheet(8);
  int a = sheet.tiled(bark, {2, 1.5f}), b = sheet.tiled(leaves, {3, 1}), c = sheet.card(card, {2, 1, 4, 3});
  Image img = sheet.image(0xffffff);
  for (int j = 0; j < 24; ++j)  // three times down the picture's height
    for (int i = 0; i < 8; ++i) {
      Vec2 uv{(float(i) + 0.5f) / 8, (float(j) + 0.5f) / 8 / 1.5f};
      expectSame(at(img, sheet.paint(0, a), uv), bark.get(i % 4, j % 8), "bark " + std::to_string(i) + "," + std::to_string(j));
    }
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 18; ++i) {
      Vec2 uv{(float(i) + 0.5f) / 18, (float(j) + 0.5f) / 8};
      expectSame(at(img, sheet.paint(0, b), uv), leaves.get(i % 6, j % 8), "leaves " + std::to_string(i));
    }
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 4; ++i) {
      Vec2 uv{(float(i) + 0.5f) / 4, (float(j) + 0.5f) / 3};
      expectSame(at(img, sheet.paint(0, c), uv), card.get(2 + i, 1 + j), "card " + std::to_string(i));
    }
}

// Past a column's edge the picture carries on (tiling) or its edge repeats (card), so filtering at
// the edge never picks up the neighbour.
TEST(Sheet, ColumnsArePaddedWithTheirOwnPicture) {
  Image tile = numbered(4, 4), card = numbered(4, 4);
  Sheet sheet(4);
  int t = sheet.tiled(tile, {1, 1}), c = sheet.card(card, {0, 0, 4, 4});
  Image img = sheet.image(0xffffff);
  auto left = [&](int column) {  // the first pixel of the column's picture
    Mesh m;
    m.uv = {{0, 0}};
    sheet.paint(0, column).apply(m);
    return int(std::floor(m.uv[0].x * float(img.width()) + 1e-3f));
  };
  int x0 = left(t), x1 = left(c);
  for (int d = 1; d <= 8; ++d) {
    expectSame(img.get(x0 - d, 1), tile.get(((-d % 4) + 4) % 4, 1), "before the tile");
    expectSame(img.get(x0 + 4 + d - 1, 2), tile.get((d - 1) % 4, 2), "after the tile");
    expectSame(img.get(x1 - d, 3), card.get(0, 3), "before the card");
    expectSame(img.get(x1 + 4 + d - 1, 3), card.get(3, 3), "after the card");
  }
}

// A tint is baked in linear light relative to the material's colour; a column tinted like the
// material keeps its pixels, and a tint the material's colour cannot reach is refused.
TEST(Sheet, TintsAreBakedRelativeToTheMaterialColour) {
  Image white(2, 2, Color::hex(0xffffff)), grey(2, 2, Color::hex(0x808080));
  Sheet sheet(2);
  int tinted = sheet.tiled(white, {1, 1}, 0x808080), plain = sheet.tiled(grey, {1, 1}, 0x808080);
  Image img = sheet.image(0x808080);
  expectSame(at(img, sheet.paint(0, tinted), {0.25f, 0.25f}), Color::hex(0xffffff), "tinted like the material");
  expectSame(at(img, sheet.paint(0, plain), {0.25f, 0.25f}), Color::hex(0x808080), "tinted like the material");
  Image under = sheet.image(0xffffff);
  expectSame(at(under, sheet.paint(0, tinted), {0.25f, 0.25f}), Color::hex(0x808080), "tint baked in");
  Sheet bright(2);
  bright.tiled(white, {1, 1});
  EXPECT_THROW(bright.image(0x808080), std::invalid_argument);
}

TEST(Sheet, RefusesPicturesItCannotTile) {
  Image tall(4, 8), tile(4, 4);
  Sheet sheet(4);
  EXPECT_THROW(sheet.tiled(tall, {1, 1}), std::invalid_argument);   // would not wrap down
  EXPECT_THROW(sheet.tiled(tile, {1.5f, 1}), std::invalid_argument);  // half a copy across
  EXPECT_THROW(sheet.card(tall, {0, 0, 4, 8}), std::invalid_argument);
}
