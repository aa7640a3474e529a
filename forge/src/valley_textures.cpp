// The valley's textures (see valley_textures.h). Shapes use canvas conventions: pixel edges at whole
// numbers, colours blended over what is there in sRGB.
#include "valley_textures.h"

#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace forge {
namespace {

// The page's looks-only stream: k = k × 16807 mod 2147483647, a value in (0, 1).
class Scribble {
 public:
  // The seed must not be 0 or a multiple of 2147483647: the state would then stay 0 and every draw
  // would be 0. Seed 9 first gives 151263 / 2147483647, about 0.00007.
  explicit Scribble(int64_t seed) : k_(seed) {}
  double operator()() {
    // The product can reach about 2^45, so the state needs 64 bits even though it always fits in
    // 31 after the remainder.
    k_ = (k_ * 16807) % 2147483647;
    return double(k_) / 2147483647;
  }

 private:
  int64_t k_;
};

Color rgba(int r, int g, int b, double a) { return {float(r) / 255.f, float(g) / 255.f, float(b) / 255.f, float(a)}; }

// An axis-aligned rectangle, each pixel covered by the share of its area inside.
void rect(Image& img, double x, double y, double w, double h, Color c) {
  // Length of pixel [p, p + 1] lying inside [from, to], never negative. A span from 2.25 to 3.75
  // gives pixels 2 and 3 a share of 0.75 each.
  auto overlap = [](int p, double from, double to) { return std::max(0.0, std::min(p + 1.0, to) - std::max(double(p), from)); };
  for (int py = std::max(0, int(y)); py < std::min(img.height(), int(std::ceil(y + h))); ++py)
    for (int px = std::max(0, int(x)); px < std::min(img.width(), int(std::ceil(x + w))); ++px)
      img.blend(px, py, c, float(overlap(px, x, x + w) * overlap(py, y, y + h)));
}

// A vertical gradient over the rows from y0 to y1, by stops (offset, colour).
void verticalGradient(Image& img, double y0, double y1, const std::vector<std::pair<double, Color>>& stops) {
  for (int y = int(y0); y < std::min(double(img.height()), std::ceil(y1)); ++y) {
    double cover = std::min(double(y + 1), y1) - std::max(double(y), y0);
    double t = std::clamp((y + 0.5 - y0) / (y1 - y0), 0.0, 1.0);
    // Needs at least two stops in strictly rising order, as b - a divides below. With offsets 0,
    // 0.6 and 1, t = 0.8 stops at i = 2 and mixes the last two colours half and half.
    size_t i = 1;
    while (i + 1 < stops.size() && stops[i].first < t) ++i;
    const auto& [a, from] = stops[i - 1];
    const auto& [b, to] = stops[i];
    Color c = from.mix(to, float(std::clamp((t - a) / (b - a), 0.0, 1.0)));
    for (int x = 0; x < img.width(); ++x) img.blend(x, y, c, float(cover));
  }
}

}  // namespace

Image valleyGrass() {
  const int w = 512, h = 512;
  Image img(w, h, Color::hex(0xe9f2e2));
  Scribble r(9);
  for (int i = 0; i < 2600; ++i) {
    // The order of draws is part of the picture: an added, dropped or swapped r() moves every
    // later stroke. Separate declarators run left to right, whereas draws written as call
    // arguments would have no fixed order. The angle is straight up (y grows downwards) give or
    // take 0.45 radians.
    double x = r() * w, y = r() * h, len = 6 + 12 * r(), a = -std::numbers::pi / 2 + 0.9 * (r() - 0.5);
    bool dark = r() < 0.5;
    double alpha = r(), width = r();
    Color c = dark ? rgba(150, 190, 130, 0.25 + 0.3 * alpha) : rgba(255, 255, 240, 0.35 + 0.3 * alpha);
    // Copies one width to either side carry a blade across the left and right edges: one running
    // from x = 510 to 515 shows its tip at 3 through the -512 copy.
    for (double dx : {-double(w), 0.0, double(w)})
      img.line(float(x + dx), float(y), float(x + dx + std::cos(a) * len), float(y + std::sin(a) * len),
               float(1.5 + 2 * width), c);
  }
  for (int i = 0; i < 60; ++i) {
    double alpha = r(), x = r() * w, y = r() * h;
    // Three discs about a third of a turn apart, 3 pixels from the centre, make a clover; where
    // they overlap the white builds up.
    for (double a : {0.0, 2.1, 4.2})
      img.disc(float(x + 3 * std::cos(a)), float(y + 3 * std::sin(a)), 3, rgba(255, 255, 255, 0.3 + 0.3 * alpha));
  }
  return img;
}

Image valleyAsphalt() {
  const int w = 256, h = 256;
  Image img(w, h, Color::hex(0x6b7080));
  Scribble r(11);
  for (int i = 0; i < 1400; ++i) {
    // One draw picks the tone before the others set strength, place and size. Light and dark
    // specks are equally likely and equally faint, so the base grey holds on average.
    bool white = r() < 0.5;
    double alpha = 0.04 + 0.04 * r(), x = r() * w, y = r() * h, side = 1 + 2 * r();
    rect(img, x, y, side, side, white ? rgba(255, 255, 255, alpha) : rgba(0, 0, 0, alpha));
  }
  return img;
}

Image valleyWaterNormal() {
  const int w = 256, h = 256;
  struct Wave {
    double phase, fx, fy, a;
  };
  Scribble r(3);
  std::vector<Wave> waves;
  for (int i = 0; i < 7; ++i) {
    Wave v;
    v.phase = 6.28 * r();
    // Whole cycle counts from 1 to 4 make each wave repeat exactly across the picture, so opposite
    // edges meet without a seam; a fractional count would break that.
    v.fx = 1 + std::floor(4 * r());
    v.fy = 1 + std::floor(4 * r());
    v.a = r();
    waves.push_back(v);
  }
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double gx = 0, gy = 0;
      for (const Wave& v : waves) {
        // The cosine is the slope of a sine wave; multiplying it by fx and fy shares that slope
        // between the axes, so tighter waves tilt the surface more.
        double c = std::cos((x / 256.0 * v.fx + y / 256.0 * v.fy) * 6.283 + v.phase);
        gx += c * v.fx * v.a;
        gy += c * v.fy * v.a;
      }
      // No slope lands on 128, the middle of the 8-bit range, and a slope of 2 on 146. Blue stays
      // full whatever the slope, so the stored vector is not unit length.
      img.set(x, y, {float((128 + 9 * gx) / 255), float((128 + 9 * gy) / 255), 1, 1});
    }
  return img;
}

Image valleyWall(double grassV) {
  const int w = 512, h = 512;
  Image img(w, h, {0, 0, 0, 0});
  Scribble r(5);
  // grassV is measured from the bottom but rows count from the top: 0.75 puts the boundary at row
  // 128.
  const double top = (1 - grassV) * h;
  rect(img, 0, 0, w, top, Color::hex(0x8acb63));
  for (int i = 0; i < 700; ++i) {
    Color c = r() < 0.5 ? rgba(70, 130, 55, 0.35) : rgba(225, 245, 200, 0.4);
    double x = r() * w, y = r() * (top - 14);
    rect(img, x, y, 2, 3, c);
  }
  // Painted after the flecks because one starting just above this strip reaches up to 3 rows into
  // it; the opaque strip covers the overrun.
  rect(img, 0, top - 14, w, 14, Color::hex(0xe8dfcc));
  rect(img, 0, top - 4, w, 4, Color::hex(0xff8a5c));
  verticalGradient(img, top, h, {{0, Color::hex(0xe9e3d8)}, {0.6, Color::hex(0xd8d0c2)}, {1, Color::hex(0xa89c88)}});
  rect(img, 0, top + 22, w, 26, Color::hex(0xff8a5c));
  rect(img, 0, top + 52, w, 8, Color::hex(0x3fb7c9));
  // Four 128-pixel boards fill the width, and the even count keeps light and dark alternating
  // across the side edges. Coming after the coloured stripes, the tint and joints show over them
  // too.
  for (int x = 0, i = 0; x < w; x += 128, ++i) {
    rect(img, x, top, 128, h - top, i % 2 ? rgba(150, 130, 100, 0.12) : rgba(255, 250, 240, 0.18));
    rect(img, x, top, 5, h - top, rgba(110, 90, 60, 0.45));
  }
  for (double y = top + 70; y < h - 56; y += 22) rect(img, 0, y, w, 2, rgba(120, 110, 95, 0.16));
  // Discs sit at the middle of each board, on every third seam's spacing (66 = 3 × 22), 2 pixels
  // above a seam.
  for (double y = top + 90; y < h - 60; y += 66)
    for (int x = 64; x < w; x += 128) img.disc(float(x), float(y), 3, rgba(80, 72, 60, 0.35));
  for (int i = 0; i < 40; ++i) {
    double alpha = 0.05 + 0.08 * r(), x = r() * w, y = top + 50 + r() * (h - top - 50);
    double sw = 3 + 6 * r(), sh = 30 + 120 * r();
    rect(img, x, y, sw, sh, rgba(150, 130, 100, alpha));
  }
  rect(img, 0, h - 56, w, 56, rgba(90, 70, 50, 0.35));
  return img;
}

std::vector<uint8_t> encodeWebpLossless(const Image& img) {
  uint8_t* out = nullptr;
  // The stride is in bytes, four per texel. The encoder allocates the output itself and reports
  // failure as size 0.
  size_t size = WebPEncodeLosslessRGBA(img.rgba().data(), img.width(), img.height(), img.width() * 4, &out);
  if (size == 0) throw std::runtime_error("WebP encoding failed");
  // Copied out before the encoder's buffer is released, which has to go through WebPFree.
  std::vector<uint8_t> bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

}  // namespace forge
