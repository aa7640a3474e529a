// The 440 x 440 map picture of the valley inside the firewall, as the minimap's base draws it.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>

#include "vz/world.h"
#include "world_commands.h"

namespace {

constexpr int kSize = 440;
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
    double r = pixels * kSuper / k_;
    ellipse(cx, cz, r, r, c);
  }

  void stroke(const std::vector<vz::Vec2>& pts, bool closed, double width, Rgb c) {
    double hw = std::max(width * k_, 2.0 * kSuper) / 2;
    for (size_t i = 0; i + 1 < pts.size() + (closed ? 1 : 0); ++i) {
      vz::Vec2 a = pts[i] * k_, b = pts[(i + 1) % pts.size()] * k_;
      a = a + vz::Vec2{off_, off_}, b = b + vz::Vec2{off_, off_};
      area(std::min(a.x, b.x) - hw, std::min(a.z, b.z) - hw, std::max(a.x, b.x) + hw, std::max(a.z, b.z) + hw, c,
           [&](double x, double y) {
             vz::Vec2 e = b - a, p = vz::Vec2{x, y} - a;
             double l2 = vz::dot(e, e), t = l2 > 0 ? std::clamp(vz::dot(p, e) / l2, 0.0, 1.0) : 0;
             vz::Vec2 q = p - e * t;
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

  const double k_ = double(kW) / (2 * vz::EDGE);
  const double off_ = vz::EDGE * k_;
  std::vector<Rgb> px_;
};

Picture draw(const vz::World& w) {
  Picture p;
  p.ellipse(w.lake.x, w.lake.z, w.lake.rx, w.lake.rz, hex(0x3fa9d8));
  for (const auto& s : w.streams) p.stroke(s, false, 9.5, hex(0x3fa9d8));
  for (const auto& l : w.lanes) {
    uint32_t c = l.kind == vz::LaneKind::Path ? 0xe6cf9c : l.kind == vz::LaneKind::Express ? 0x3d3f4c : 0xf2efe6;
    p.stroke(l.pts, l.closed, l.w, hex(c));
  }
  for (const auto& d : w.decks) p.dot(d.x, d.z, d.tunnel ? 5 : 3, hex(0xffcf3f));
  p.ellipse(w.plaza.x, w.plaza.z, w.plaza.r, w.plaza.r, hex(0xe9e3d6));
  return p;
}

bool writePng(const std::string& path, const std::vector<uint8_t>& rgb, std::string& error) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) {
    error = "cannot write " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    error = "could not encode " + path;
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kSize; ++y) png_write_row(png, rgb.data() + size_t(y) * kSize * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.get()) != 0) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

int mapUsage(const std::string& problem) {
  std::cerr << "vorna map: " << problem << "\nusage: vorna map [--seed S] --out FILE.png\n";
  return 2;
}

}  // namespace

int mapCommand(const std::vector<std::string>& args) {
  std::string seed = "genesis", out;
  for (size_t i = 0; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return mapUsage(args[i] + " takes a value");
    if (args[i] == "--seed") seed = args[i + 1];
    else if (args[i] == "--out") out = args[i + 1];
    else return mapUsage("unknown argument \"" + args[i] + "\"");
  }
  if (out.empty()) return mapUsage("--out names the picture to write");
  vz::World w(seed);
  std::string error;
  if (!writePng(out, draw(w).rows(), error)) {
    std::cerr << "vorna map: " << error << "\n";
    return 1;
  }
  return 0;
}
