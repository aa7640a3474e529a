/*
 * Gives repeatable pseudo-random numbers, text hashes and smooth noise: the same seed or text
 * yields the same values. A numeric seed is reduced to a nonzero 32-bit state that each draw
 * advances, so results depend on the order of calls. The noise constructor uses such a generator
 * to fill tables that later lookups only read.
 */
#include "vz/rng.h"

#include <cmath>
#include <string>
#include <utility>

namespace vz {

uint32_t hashStr(std::u16string_view text) {
  uint32_t h = 2166136261u;
  for (char16_t c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h ? h : 1;
}

// Rebuilds UTF-16 units so that both overloads give one hash for the same text; U+1F600, say,
// becomes the pair D83D DE00.
uint32_t hashStr(std::string_view utf8) {
  std::u16string units;
  units.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    uint32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = extra >= 0 && i + extra < utf8.size();
    for (int k = 1; ok && k <= extra; ++k) {
      auto c = static_cast<unsigned char>(utf8[i + k]);
      ok = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {  // malformed byte: what a browser decodes it to
      units.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(cp));
    }
    i += extra + 1;
  }
  return hashStr(std::u16string_view(units));
}

// Any number: truncated toward zero, taken modulo 2^32 (negatives wrap), 0 becomes 1.
static uint32_t reduceSeed(double seed) {
  if (!std::isfinite(seed)) return 1;
  double m = std::fmod(std::trunc(seed), 4294967296.0);
  // fmod keeps the sign of its first argument, so a seed of -1 is still -1 here and becomes
  // 4294967295.
  if (m < 0) m += 4294967296.0;
  auto s = static_cast<uint32_t>(m);
  return s ? s : 1;
}

Rng::Rng(double seed) : s(reduceSeed(seed)) {}

double Rng::next() {
  s += 0x6d2b79f5u;
  uint32_t t = s;
  t = (t ^ (t >> 15)) * (t | 1u);
  t ^= t + (t ^ (t >> 7)) * (t | 61u);
  return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
}

// Both ends are included: for a = 1 and b = 6 the floor gives 0 to 5. Widening b to double keeps b
// - a from overflowing int.
int Rng::integer(int a, int b) {
  return a + static_cast<int>(std::floor(next() * (static_cast<double>(b) - a + 1)));
}

size_t Rng::pickIndex(size_t count) {
  return static_cast<size_t>(std::floor(next() * static_cast<double>(count)));
}

size_t Rng::weighted(std::span<const double> weights) {
  double total = 0;
  for (double w : weights) total += w;
  double r = next() * total;
  for (size_t i = 0; i < weights.size(); ++i) {
    r -= weights[i];
    if (r <= 0) return i;
  }
  // Rounding can leave r just above 0 after the last weight, so the last index takes the
  // remainder.
  return weights.empty() ? 0 : weights.size() - 1;
}

Noise2::Noise2(double seed) {
  Rng rng(seed);
  uint8_t p[256];
  for (int i = 0; i < 256; ++i) {
    p[i] = static_cast<uint8_t>(i);
    vals[i] = static_cast<float>(rng.next() * 2 - 1);
  }
  for (int i = 255; i >= 1; --i) {
    auto j = static_cast<int>(std::floor(rng.next() * (i + 1)));
    std::swap(p[i], p[j]);
  }
  // Stored twice so that lattice() can add a masked coordinate to a table value, at most 510,
  // without masking again.
  for (int i = 0; i < 512; ++i) perm[i] = p[i & 255];
}

double Noise2::lattice(int64_t ix, int64_t iy) const {
  return vals[perm[(ix & 255) + perm[iy & 255]]];
}

double Noise2::get(double x, double y) const {
  double x0 = std::floor(x), y0 = std::floor(y);
  double fx = x - x0, fy = y - y0;
  double sx = smooth(fx), sy = smooth(fy);
  auto ix = static_cast<int64_t>(x0), iy = static_cast<int64_t>(y0);
  double a = lattice(ix, iy), b = lattice(ix + 1, iy);
  double c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
  return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}

double Noise2::fbm(double x, double y, int oct) const {
  double sum = 0, amp = 1, f = 1, norm = 0;
  for (int i = 0; i < oct; ++i) {
    sum += amp * get(x * f, y * f);
    norm += amp;
    amp *= 0.5;
    f *= 2.03;
  }
  // With three octaves norm is 1.75, which scales the sum back to the range of get(). oct must be
  // at least 1.
  return sum / norm;
}

double Scribble::next() {
  k_ = (k_ * 16807) % 2147483647;
  return static_cast<double>(k_) / 2147483647.0;
}

}  // namespace vz
