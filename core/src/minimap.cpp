/*
 * Paints the world from above into a square RGB image of MAP_SIZE pixels a side. mapPicture hands
 * shapes in metres to a Picture, which holds kSuper times as many samples along each axis.
 * Ellipses, dots and strokes differ only in the test they pass to area, which colours the samples
 * whose centres pass it. A later shape overwrites an earlier one without blending, so the order of
 * the calls is the order of the layers. rows comes last and averages each block of samples into
 * one pixel.
 */
#include "vz/minimap.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vz {

namespace {

constexpr int kSize = MAP_SIZE;
constexpr int kSuper = 3;  // samples per pixel along each axis, averaged down for smooth edges

using Rgb = std::array<uint8_t, 3>;

Rgb hex(uint32_t c) { return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)}; }

// A supersampled picture drawn in world metres: x to the right, z downward.
class Picture {
 public:
  Picture() : px_(size_t(kW) * kW, hex(0x5f9c4c)) {}

  void ellipse(double cx, double cz, double rx, double rz, Rgb c) {
    double ux = cx * k_ + off_, uz = cz * k_ + off_, ax = rx * k_, az = rz * k_;
    area(ux - ax, uz - az, ux + ax, uz + az, c, [&](double x, double y) {
      double ex = (x - ux) / ax, ez = (y - uz) / az;
      return ex * ex + ez * ez <= 1;
    });
  }

  // A disc with its radius in output pixels.
  void dot(double cx, double cz, double pixels, Rgb c) {
    // Dividing by k_ cancels the scaling in ellipse: 5 pixels become a radius of 15 samples
    // whatever the world's size.
    double r = pixels * kSuper / k_;
    ellipse(cx, cz, r, r, c);
  }

  void stroke(const std::vector<Vec2>& pts, bool closed, double width, Rgb c) {
    // At least 3 samples to either side, so the narrowest line is still 2 output pixels wide.
    double hw = std::max(width * k_, 2.0 * kSuper) / 2;
    // A closed line gets one more segment, from its last point back to the first through the
    // modulo. An empty list draws nothing either way.
    for (size_t i = 0; i + 1 < pts.size() + (closed ? 1 : 0); ++i) {
      Vec2 a = pts[i] * k_, b = pts[(i + 1) % pts.size()] * k_;
      a = a + Vec2{off_, off_}, b = b + Vec2{off_, off_};
      area(std::min(a.x, b.x) - hw, std::min(a.z, b.z) - hw, std::max(a.x, b.x) + hw, std::max(a.z, b.z) + hw, c,
           [&](double x, double y) {
             Vec2 e = b - a, p = Vec2{x, y} - a;
             // Clamping t to the segment rounds its ends, and two equal points give t = 0, which
             // draws a disc.
             double l2 = vz::dot(e, e), t = l2 > 0 ? std::clamp(vz::dot(p, e) / l2, 0.0, 1.0) : 0;
             Vec2 q = p - e * t;
             return vz::dot(q, q) <= hw * hw;
           });
    }
  }

  // Averages the samples down to the output rows.
  std::vector<uint8_t> rows() const {
    std::vector<uint8_t> out(size_t(kSize) * kSize * 3);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        for (int ch = 0; ch < 3; ++ch) {
          int sum = 0;
          for (int sy = 0; sy < kSuper; ++sy)
            for (int sx = 0; sx < kSuper; ++sx) sum += px_[size_t(y * kSuper + sy) * kW + x * kSuper + sx][ch];
          // Adding 4 before dividing by 9 rounds to nearest: a sum of 13 gives 1, a sum of 14
          // gives 2.
          out[(size_t(y) * kSize + x) * 3 + ch] = uint8_t((sum + kSuper * kSuper / 2) / (kSuper * kSuper));
        }
    return out;
  }

 private:
  static constexpr int kW = kSize * kSuper;

  template <class Inside>
  void area(double x0, double y0, double x1, double y1, Rgb c, Inside inside) {
    int i0 = std::max(0, int(std::floor(x0))), i1 = std::min(kW - 1, int(std::ceil(x1)));
    int j0 = std::max(0, int(std::floor(y0))), j1 = std::min(kW - 1, int(std::ceil(y1)));
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i)
        if (inside(i + 0.5, j + 0.5)) px_[size_t(j) * kW + i] = c;
  }

  const double k_ = double(kW) / (2 * EDGE);
  // Moves world -EDGE to sample 0 and the origin to the middle; it needs k_, so it must stay
  // declared after it.
  const double off_ = EDGE * k_;
  std::vector<Rgb> px_;
};

}  // namespace

std::vector<uint8_t> mapPicture(const World& w) {
  Picture p;
  p.ellipse(w.lake.x, w.lake.z, w.lake.rx, w.lake.rz, hex(0x3fa9d8));
  for (const auto& s : w.streams) p.stroke(s, false, 9.5, hex(0x3fa9d8));
  for (const auto& l : w.lanes) {
    uint32_t c = l.kind == LaneKind::Path ? 0xe6cf9c : l.kind == LaneKind::Express ? 0x3d3f4c : 0xf2efe6;
    p.stroke(l.pts, l.closed, l.w, hex(c));
  }
  // Dots go over the lanes they mark, and the plaza after them covers whatever runs beneath it.
  for (const auto& d : w.decks) p.dot(d.x, d.z, d.tunnel ? 5 : 3, hex(0xffcf3f));
  p.ellipse(w.plaza.x, w.plaza.z, w.plaza.r, w.plaza.r, hex(0xe9e3d6));
  return p.rows();
}

}  // namespace vz
