// The forge's own seeded generator and lattice noise (kept apart from the game core's streams).
#pragma once
#include <cmath>
#include <cstdint>

namespace forge {

// SplitMix64: tiny, fast and the same on every platform.
class Seeded {
 public:
  explicit Seeded(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  float uniform() { return float(next() >> 40) / float(1u << 24); }
  float range(float a, float b) { return a + (b - a) * uniform(); }

 private:
  uint64_t state_;
};

inline float hashUnit(int32_t x, int32_t y, int32_t z, uint32_t seed) {
  uint64_t h = (uint64_t(uint32_t(x)) * 0x8da6b343u) ^ (uint64_t(uint32_t(y)) * 0xd8163841u) ^
               (uint64_t(uint32_t(z)) * 0xcb1ab31fu) ^ (uint64_t(seed) << 32);
  return float(Seeded(h).next() >> 40) / float(1u << 24);
}

// Value noise in [0, 1]; with periods > 0 it wraps in x and y so textures tile (py < 0: same as px).
inline float valueNoise(float x, float y, float z, uint32_t seed, int px = 0, int py = -1) {
  if (py < 0) py = px;
  auto fade = [](float t) { return t * t * (3 - 2 * t); };
  int xi = int(std::floor(x)), yi = int(std::floor(y)), zi = int(std::floor(z));
  float fx = fade(x - float(xi)), fy = fade(y - float(yi)), fz = fade(z - float(zi));
  auto wrap = [](int v, int period) { return period > 0 ? ((v % period) + period) % period : v; };
  auto at = [&](int dx, int dy, int dz) { return hashUnit(wrap(xi + dx, px), wrap(yi + dy, py), zi + dz, seed); };
  auto mix = [](float a, float b, float t) { return a + (b - a) * t; };
  float x00 = mix(at(0, 0, 0), at(1, 0, 0), fx), x10 = mix(at(0, 1, 0), at(1, 1, 0), fx);
  float x01 = mix(at(0, 0, 1), at(1, 0, 1), fx), x11 = mix(at(0, 1, 1), at(1, 1, 1), fx);
  return mix(mix(x00, x10, fy), mix(x01, x11, fy), fz);
}

// Fractal sum of value noise, normalised to [0, 1].
inline float fbm(float x, float y, float z, uint32_t seed, int octaves = 4, int px = 0, int py = -1) {
  if (py < 0) py = px;
  float sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * valueNoise(x, y, z, seed + uint32_t(o) * 131u, px, py);
    norm += amp;
    amp *= 0.5f;
    x *= 2;
    y *= 2;
    z *= 2;
    px *= 2;
    py *= 2;
  }
  return sum / norm;
}

}  // namespace forge
