/*
 * Paints the surface textures and cut-out cards in code, each from its arguments alone, so the
 * same seed gives the same picture. Most tiling surfaces start from tilingNoise, whose noise
 * repeats at the edges, and then scatter marks through wrapped, which redraws whatever crosses a
 * border on the opposite side. The cards start from a transparent image instead and do not wrap.
 * Random values are drawn in a fixed order, so adding or moving a draw changes every mark after
 * it.
 */
#include "textures.h"

#include <cmath>

#include "noise.h"
#include "vecmath.h"

namespace forge {

namespace {

// grassCard and fernCard also use pixel positions written out for 256, so changing this alone
// would leave their shapes out of place.
constexpr int TILE = 256;

// Draws a shape at (x, y) and at its wrapped copies so the texture tiles.
template <class F>
void wrapped(int size, float x, float y, float reach, F draw) {
  // With size 256, a mark at x = 250 with reach 12 is drawn there and again at -6, while the copy
  // at 506 is skipped. reach must cover the whole mark, or a needed copy is dropped and a seam
  // shows. Callers pick random values before calling, so that all copies match.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      float px = x + float(dx * size), py = y + float(dy * size);
      if (px + reach < 0 || py + reach < 0 || px - reach > float(size) || py - reach > float(size)) continue;
      draw(px, py);
    }
}

// An ellipse with the given half axes, turned by angle a.
void ellipse(Image& img, float cx, float cy, float rx, float ry, float a, Color c) {
  float s = std::sin(a), co = std::cos(a), reach = std::max(rx, ry);
  Rect box{int(cx - reach) - 1, int(cy - reach) - 1, int(2 * reach) + 3, int(2 * reach) + 3};
  img.paint(box, [=](float x, float y) {
    // Turns the point into the ellipse's own axes and scales it so that the outline has length 1.
    // The result is negative inside and a true distance only along the shorter axis. Along the
    // longer one it reads low: with half axes 10 and 5, a point 1 pixel past the tip gives 0.5.
    float u = ((x - cx) * co + (y - cy) * s) / rx, v = (-(x - cx) * s + (y - cy) * co) / ry;
    return (std::sqrt(u * u + v * v) - 1) * std::min(rx, ry);
  }, c);
}

// Tiling fbm blending two colours, with sx by sy noise cells per repeat.
Image tilingNoise(uint32_t seed, Color a, Color b, int sx, int sy, int octaves) {
  Image img(TILE, TILE);
  img.shade({0, 0, TILE, TILE}, [&](float u, float v) {
    // The cell counts are passed as the repeat period too, so the noise at u = 1 meets the noise
    // at u = 0.
    return a.mix(b, fbm(u * float(sx), v * float(sy), 0, seed, octaves, sx, sy));
  });
  return img;
}

}  // namespace

Image barkTexture(uint32_t seed, uint32_t light, uint32_t dark) {
  Color l = Color::hex(light), d = Color::hex(dark);
  Image img(TILE, TILE);
  img.shade({0, 0, TILE, TILE}, [&](float u, float v) {
    // Many cells across and few down stretch the noise into upright streaks. The periods must stay
    // equal to the scales for the bark to tile.
    float streak = valueNoise(u * 16, v * 2, 0, seed, 16, 2);
    float fine = valueNoise(u * 32, v * 8, 1, seed + 5, 32, 8);
    // Squaring the streak keeps the light colour to its peaks. With both noises at 0.5 t is 0.4;
    // with both at 1 it would be 1.2, hence the clamp.
    float t = std::clamp(0.25f + 0.9f * streak * streak + 0.25f * fine - 0.2f, 0.f, 1.f);
    return d.mix(l, t);
  });
  return img;
}

Image foliageTexture(uint32_t seed, uint32_t base) {
  Color b = Color::hex(base);
  Image img = tilingNoise(seed, b.times(0.85f), b.times(1.1f), 4, 4, 3);
  Seeded rng(seed);
  for (int i = 0; i < 260; ++i) {
    float x = rng.range(0, TILE), y = rng.range(0, TILE), a = rng.range(0, 2 * PI);
    // The leaves' areas add up to about 1.4 tiles on average, but they overlap, so some of the
    // noise still shows between them.
    float k = rng.range(0.75f, 1.3f), size = rng.range(7, 12);
    Color c = b.times(k);
    wrapped(TILE, x, y, size * 1.6f, [&](float px, float py) { ellipse(img, px, py, size * 1.5f, size * 0.8f, a, c); });
  }
  return img;
}

Image needleTexture(uint32_t seed) {
  Color b = Color::hex(0x3f8f56);
  Image img = tilingNoise(seed, b.times(0.8f), b.times(1.05f), 4, 4, 3);
  Seeded rng(seed);
  for (int i = 0; i < 500; ++i) {
    float x = rng.range(0, TILE), y = rng.range(0, TILE), l = rng.range(6, 12);
    Color c = b.times(rng.range(0.8f, 1.35f));
    // The stroke rises l above py, so the reach is l plus a margin for its thickness.
    wrapped(TILE, x, y, l + 2, [&](float px, float py) { img.line(px - l * 0.4f, py - l, px + l * 0.4f, py, 2.2f, c); });
  }
  return img;
}

Image rockTexture(uint32_t seed, uint32_t base) {
  Color b = Color::hex(base);
  Image img = tilingNoise(seed, b.times(0.78f), b.times(1.12f), 4, 4, 5);
  Seeded rng(seed);
  for (int i = 0; i < 90; ++i) {
    float x = rng.range(0, TILE), y = rng.range(0, TILE), r = rng.range(1.5f, 4);
    Color c = b.times(rng.range(0.7f, 1.25f));
    wrapped(TILE, x, y, r, [&](float px, float py) { img.disc(px, py, r, c); });
  }
  return img;
}

Image grassCard(uint32_t seed, bool wispy) {
  Color base = Color::hex(wispy ? 0x9ccf5a : 0x5dae45), tip = Color::hex(wispy ? 0xe2ef9a : 0xa9de6a);
  // Clear pixels keep the blade colour, so filtering at a blade's edge does not bring in a foreign
  // tint.
  Image img(TILE, TILE, base.alpha(0));
  Seeded rng(seed);
  int blades = wispy ? 22 : 30;
  for (int i = 0; i < blades; ++i) {
    float x0 = rng.range(30, 226), lean = rng.range(-60, 60), top = rng.range(wispy ? 4 : 30, wispy ? 60 : 110);
    float w = wispy ? rng.range(3, 5) : rng.range(7, 12);
    const int steps = 12;
    for (int s = 0; s < steps; ++s) {
      float t0 = float(s) / steps, t1 = float(s + 1) / steps;
      // t runs from the root at the bottom edge to the tip at top. Squaring it keeps the root
      // upright and bends the tip: a lean of 40 has moved only 10 pixels at half height.
      auto at = [&](float t) { return std::pair{x0 + lean * t * t, 256 - (256 - top) * t}; };
      auto [ax, ay] = at(t0);
      auto [bx, by] = at(t1);
      img.line(ax, ay, bx, by, w * (1 - 0.85f * t1) + 1, base.mix(tip, t1));
    }
  }
  return img;
}

Image fernCard(uint32_t seed) {
  Color rib = Color::hex(0x3c8f3a), leaf = Color::hex(0x5fbf4a);
  Image img(128, TILE, leaf.alpha(0));
  Seeded rng(seed);
  img.line(64, 250, 64, 8, 4, rib);
  for (int i = 0; i < 16; ++i) {
    // Leaflets shrink from 56 at the bottom to about 14 at the top. Each is centred 0.55 len from
    // the rib with the same half length, so it starts near the rib, and the longest ends within
    // the 128 pixels.
    float y = 236 - float(i) * 14, len = 50 * (1 - float(i) / 18) + 6;
    for (float side : {-1.f, 1.f}) {
      Color c = leaf.times(rng.range(0.9f, 1.15f));
      ellipse(img, 64 + side * len * 0.55f, y - 4, len * 0.55f, 5.5f, side * -0.35f, c);
    }
  }
  return img;
}

Image flowerCard(uint32_t bloom) {
  // Two separate flowers, each within its own 128 pixel square: the petals on the left reach 61
  // from the centre, the discs on the right 57. The middles are drawn last to cover the inner
  // ends.
  Image img(TILE, 128, Color::hex(0xffffff, 0));
  Color petal = Color::hex(0xfdfbf2), centre = Color::hex(0xffc928), bloomC = Color::hex(bloom);
  for (int i = 0; i < 12; ++i) {
    float a = 2 * PI * float(i) / 12;
    ellipse(img, 64 + 36 * std::cos(a), 64 + 36 * std::sin(a), 25, 10, a, petal);
  }
  img.disc(64, 64, 17, centre);
  for (int i = 0; i < 5; ++i) {
    float a = 2 * PI * float(i) / 5 - PI / 2;
    img.disc(192 + 30 * std::cos(a), 64 + 30 * std::sin(a), 27, bloomC);
  }
  img.disc(192, 64, 16, bloomC.times(0.75f).mix(Color::hex(0xffe066), 0.6f));
  return img;
}

Image spotsTexture(uint32_t seed, uint32_t base, uint32_t spot) {
  Color b = Color::hex(base), s = Color::hex(spot);
  Image img = tilingNoise(seed, b.times(0.92f), b.times(1.06f), 2, 2, 3);
  Seeded rng(seed);
  for (int i = 0; i < 9; ++i) {
    float x = rng.range(0, TILE), y = rng.range(0, TILE), r = rng.range(14, 24);
    wrapped(TILE, x, y, r, [&](float px, float py) { img.disc(px, py, r, s); });
  }
  return img;
}

Image concreteTexture(uint32_t seed, uint32_t base) {
  Color b = Color::hex(base);
  return tilingNoise(seed, b.times(0.9f), b.times(1.06f), 8, 8, 4);
}

Image pavingTexture(uint32_t seed) {
  // Four patterns in quadrants: square slabs, red bricks, large beige slabs, a checkerboard.
  Image img(512, 512);
  Color grout = Color::hex(0x8d8f96);
  img.fill({0, 0, 512, 512}, grout);
  Seeded rng(seed);
  auto slabs = [&](int ox, int oy, int nx, int ny, Color a, Color b, bool offset) {
    float w = 256.f / float(nx), h = 256.f / float(ny);
    for (int j = 0; j < ny; ++j)
      for (int i = -1; i < nx; ++i) {
        float x0 = float(ox) + float(i) * w + (offset && (j % 2) ? w / 2 : 0), y0 = float(oy) + float(j) * h;
        Color c = ((i + j) % 2 == 0 ? a : b).times(rng.range(0.92f, 1.06f));
        // Clipping keeps shifted bricks out of the next quadrant. In the brick pattern the last
        // one of an odd row would run to 541 and is cut at 511.
        float xa = std::max(x0 + 3, float(ox) + 1), xb = std::min(x0 + w - 3, float(ox) + 255);
        if (xb > xa) img.roundRect(xa, y0 + 3, xb, y0 + h - 3, 4, c);
      }
  };
  slabs(0, 0, 4, 4, Color::hex(0xc9ccd4), Color::hex(0xc9ccd4), false);
  slabs(256, 0, 4, 8, Color::hex(0xc8664c), Color::hex(0xb95a44), true);
  slabs(0, 256, 2, 2, Color::hex(0xe6d4b0), Color::hex(0xdcc8a2), false);
  slabs(256, 256, 4, 4, Color::hex(0xf1f1f4), Color::hex(0x59606e), false);
  return img;
}

Image brushedMetalTexture(uint32_t seed) {
  // Two cells across and 64 down give streaks that run sideways, each about 4 pixels high.
  return tilingNoise(seed, Color::hex(0xb9bfca), Color::hex(0xe4e8ef), 2, 64, 3);
}

void tileInto(Image& img, Rect r, const Image& picture, int phase) {
  // The remainder of a negative number is negative in C++, so n is added: with phase 10 and a
  // picture 256 wide, x = 0 reads column 246. The picture must not be empty, as n divides.
  auto wrap = [](int t, int n) { return ((t % n) + n) % n; };
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x)
      img.set(r.x + x, r.y + y, picture.get(wrap(x - phase, picture.width()), wrap(y - phase, picture.height())));
}

}  // namespace forge
