// Seeded randomness and small numeric helpers: every gameplay and world draw comes from here.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vz {

// 32-bit FNV-1a over UTF-16 code units; never 0. UTF-8 text is folded as the UTF-16 it encodes.
uint32_t hashStr(std::u16string_view text);
uint32_t hashStr(std::string_view utf8);

// mulberry32 stream. Every method consumes exactly one next().
class Rng {
 public:
  explicit Rng(double seed);

  double next();
  double range(double a, double b) { return a + (b - a) * next(); }
  // An integer in [a, b], both ends included.
  int integer(int a, int b);
  bool chance(double p) { return next() < p; }
  size_t pickIndex(size_t count);
  template <class T>
  const T& pick(std::span<const T> list) { return list[pickIndex(list.size())]; }
  // Index of an item chosen in proportion to its weight; ties go to the earlier item.
  size_t weighted(std::span<const double> weights);

  uint32_t s;
};

// 2D value noise over a 256-periodic lattice.
class Noise2 {
 public:
  explicit Noise2(double seed);
  double get(double x, double y) const;
  double fbm(double x, double y, int oct = 4) const;

  uint8_t perm[512];
  float vals[256];

 private:
  double lattice(int64_t ix, int64_t iy) const;
};

// Park–Miller minimal standard stream for looks-only randomness (textures, puff trees).
class Scribble {
 public:
  explicit Scribble(int64_t seed) : k_(seed) {}
  double next();

 private:
  int64_t k_;
};

// A value that compares false both ways (NaN) passes through.
inline double clamp(double v, double a, double b) { return v < a ? a : (v > b ? b : v); }
inline double lerp(double a, double b, double t) { return a + (b - a) * t; }
inline double smooth(double t) { return t * t * (3 - 2 * t); }

}  // namespace vz
