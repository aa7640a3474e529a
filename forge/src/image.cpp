/*
 * Draws antialiased shapes and dot-font text into an 8-bit RGBA image and encodes it as WebP.
 * disc, roundRect and line each hand paint a box and a signed distance; paint turns the distance
 * into coverage, and blend mixes the colour in and stores it with set. Text takes the same path,
 * one small rounded square per font dot. set and blend drop pixels outside the image, so shapes
 * may overhang its edges, but get does not check.
 */
#include "image.h"

#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace forge {

namespace {

// Rounds to the nearest step after clamping: 0.5 gives 128 and 1.2 gives 255. A byte read by get
// comes back unchanged.
uint8_t toByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

// 5 x 7 dot font: one row per byte, bit 4 is the left column.
struct Glyph {
  char c;
  uint8_t rows[7];
};
constexpr Glyph FONT[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'$', {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}}, {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
    {'*', {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}}, {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

// The font has capitals only, so a lower-case letter throws like any other unknown character.
const Glyph& glyph(char c) {
  for (const Glyph& g : FONT)
    if (g.c == c) return g;
  throw std::invalid_argument(std::string("no glyph for '") + c + "'");
}

}  // namespace

// The sRGB curve, a straight line near black and a power above it: 0.5 becomes about 0.214. Alpha
// is linear already and passes through.
Color Color::linear() const {
  auto f = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return {f(r), f(g), f(b), a};
}

// The inverse of linear. Negative values take the straight branch, so pow never sees one; values
// above 1 are not clamped until they are stored.
Color Color::srgb() const {
  auto f = [](float v) { return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f; };
  return {f(r), f(g), f(b), a};
}

Image::Image(int w, int h, Color fill) : w_(w), h_(h), px_(size_t(w) * size_t(h) * 4) {
  // The parameter hides the method of the same name, hence this->.
  this->fill({0, 0, w, h}, fill);
}

// x and y must lie inside the image. Pixels are 4 bytes each, row after row: in an image 10 wide,
// (3, 2) starts at byte 92.
Color Image::get(int x, int y) const {
  const uint8_t* p = &px_[(size_t(y) * size_t(w_) + size_t(x)) * 4];
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

void Image::set(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  uint8_t* p = &px_[(size_t(y) * size_t(w_) + size_t(x)) * 4];
  p[0] = toByte(c.r);
  p[1] = toByte(c.g);
  p[2] = toByte(c.b);
  p[3] = toByte(c.a);
}

void Image::blend(int x, int y, Color c, float coverage) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  float a = c.a * coverage;
  if (a <= 0) return;
  Color d = get(x, y);
  // Source-over with straight alpha, where a / outA is the new colour's share: alpha 0.5 over 0.5
  // gives outA 0.75 and a share of 2/3.
  float outA = a + d.a * (1 - a);
  // Keep the colour under fully transparent pixels so masked edges do not fringe dark.
  Color mixed = d.a <= 0 ? c : d.mix(c, a / std::max(outA, 1e-6f));
  set(x, y, mixed.alpha(outA));
}

void Image::fill(Rect r, Color c) {
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) set(x, y, c);
}

// f gets each pixel's centre as a fraction of the rectangle, so 4 pixels across give 0.125, 0.375,
// 0.625 and 0.875. An overhanging rectangle keeps its full scale. The result replaces the pixel,
// alpha included, with no blending.
void Image::shade(Rect r, const std::function<Color(float, float)>& f) {
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x)
      set(x, y, f((float(x - r.x) + 0.5f) / float(r.w), (float(y - r.y) + 0.5f) / float(r.h)));
}

void Image::paint(Rect box, const std::function<float(float, float)>& sdf, Color c) {
  // One pixel is added all round for the soft edge, then the box is cut to the image so that sdf
  // is not run for pixels that would be dropped.
  int x0 = std::max(0, box.x - 1), y0 = std::max(0, box.y - 1);
  int x1 = std::min(w_, box.x + box.w + 1), y1 = std::min(h_, box.y + box.h + 1);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      // The distance is in pixels from the pixel's centre, negative inside: -0.5 or less covers
      // fully, 0 covers half, 0.5 or more nothing, so edges fade over one pixel.
      float cover = std::clamp(0.5f - sdf(float(x) + 0.5f, float(y) + 0.5f), 0.f, 1.f);
      if (cover > 0) blend(x, y, c, cover);
    }
}

void Image::disc(float cx, float cy, float r, Color c) {
  // The casts drop fractions, so the box has pixels to spare; one too small would clip the shape.
  // A centre of 10.2 and radius of 3.5 span 6.7 to 13.7, and the box runs from 5 to 15.
  Rect box{int(cx - r) - 1, int(cy - r) - 1, int(2 * r) + 3, int(2 * r) + 3};
  paint(box, [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; }, c);
}

void Image::roundRect(float x0, float y0, float x1, float y1, float radius, Color c) {
  // hx and hy are the half sides of an inner rectangle, and the shape is all that lies within
  // radius of it, which rounds the corners. A 10 by 6 rectangle with radius 2 has hx 3 and hy 1.
  // The radius must not exceed half the shorter side.
  float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
  Rect box{int(x0) - 1, int(y0) - 1, int(x1 - x0) + 3, int(y1 - y0) + 3};
  paint(box, [=](float x, float y) {
    float dx = std::max(std::fabs(x - cx) - hx, 0.f), dy = std::max(std::fabs(y - cy) - hy, 0.f);
    return std::hypot(dx, dy) - radius;
  }, c);
}

void Image::line(float x0, float y0, float x1, float y1, float width, Color c) {
  float r = width / 2;
  Rect box{int(std::min(x0, x1) - r) - 1, int(std::min(y0, y1) - r) - 1, int(std::fabs(x1 - x0) + width) + 3,
           int(std::fabs(y1 - y0) + width) + 3};
  paint(box, [=](float x, float y) {
    // The distance to the nearest point of the segment; clamping t rounds the ends. The floor on
    // l2 avoids dividing by zero, so a line of no length becomes a dot.
    float dx = x1 - x0, dy = y1 - y0, l2 = std::max(dx * dx + dy * dy, 1e-9f);
    float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / l2, 0.f, 1.f);
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - r;
  }, c);
}

// Each character advances 6 dots, 5 and a gap, less the last gap: three characters at px 2 are 34
// wide.
float Image::textWidth(const std::string& s, float px) { return (float(s.size()) * 6 - 1) * px; }

void Image::text(const std::string& s, float x, float y, float px, Color c) {
  for (size_t i = 0; i < s.size(); ++i) {
    // An unknown character throws here, after those before it have been drawn.
    const Glyph& g = glyph(s[i]);
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (g.rows[row] & (0x10 >> col)) {
          float gx = x + (float(i) * 6 + float(col)) * px, gy = y + float(row) * px;
          // Each dot reaches 0.04 of its size past its cell, so neighbouring dots overlap.
          roundRect(gx - 0.04f * px, gy - 0.04f * px, gx + 1.04f * px, gy + 1.04f * px, 0.35f * px, c);
        }
  }
}

void Image::textCentred(const std::string& s, float cx, float cy, float px, Color c) {
  text(s, cx - textWidth(s, px) / 2, cy - 3.5f * px, px, c);
}

std::vector<uint8_t> encodeWebp(const Image& img, float quality) {
  uint8_t* out = nullptr;
  // Rows are packed with no padding, hence a stride of 4 bytes a pixel. The library allocates the
  // output, which is copied below and must be released with WebPFree.
  size_t size = WebPEncodeRGBA(img.rgba().data(), img.width(), img.height(), img.width() * 4, quality, &out);
  if (size == 0) throw std::runtime_error("WebP encoding failed");
  std::vector<uint8_t> bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

}  // namespace forge
