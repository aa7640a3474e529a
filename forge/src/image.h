// RGBA images, the painters the procedural textures are drawn with, and WebP encoding.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace forge {

// sRGB colour with alpha, components in 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  static Color hex(uint32_t rgb, float a = 1) {
    return {float((rgb >> 16) & 255) / 255.f, float((rgb >> 8) & 255) / 255.f, float(rgb & 255) / 255.f, a};
  }
  Color mix(Color o, float t) const {
    return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
  }
  Color times(float k) const { return {r * k, g * k, b * k, a}; }
  Color alpha(float na) const { return {r, g, b, na}; }
  // The colour channels taken from sRGB to linear light, and back (alpha stays as it is).
  Color linear() const;
  Color srgb() const;
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

class Image {
 public:
  Image(int w, int h, Color fill = {1, 1, 1, 1});
  int width() const { return w_; }
  int height() const { return h_; }
  Color get(int x, int y) const;
  void set(int x, int y, Color c);
  // Blends c over the pixel with the given coverage.
  void blend(int x, int y, Color c, float coverage = 1);
  const std::vector<uint8_t>& rgba() const { return px_; }

  void fill(Rect r, Color c);
  // Per-pixel colour from a function of the pixel's position inside r (0..1 across r).
  void shade(Rect r, const std::function<Color(float u, float v)>& f);
  // Anti-aliased shape from a signed distance in pixels (negative inside).
  void paint(Rect box, const std::function<float(float x, float y)>& sdf, Color c);
  void disc(float cx, float cy, float r, Color c);
  void roundRect(float x0, float y0, float x1, float y1, float radius, Color c);
  void line(float x0, float y0, float x1, float y1, float width, Color c);
  // Chunky bitmap text with rounded pixels; (x, y) is the top-left corner, `px` the size of one dot.
  void text(const std::string& s, float x, float y, float px, Color c);
  // Text centred on (cx, cy).
  void textCentred(const std::string& s, float cx, float cy, float px, Color c);
  static float textWidth(const std::string& s, float px);

 private:
  int w_, h_;
  std::vector<uint8_t> px_;
};

// Lossy WebP (alpha kept losslessly); the same pixels always give the same bytes.
std::vector<uint8_t> encodeWebp(const Image& img, float quality = 88);

}  // namespace forge
