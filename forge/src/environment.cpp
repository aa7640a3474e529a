// The environment light (see environment.h). The layout, the face conventions, the blur and the GGX
// filter follow three.js's generator and its reading shader step for step, in floats, so the map is
// the one the page used to make on the GPU.
#include "environment.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "vecmath.h"

namespace forge {
namespace {

constexpr int MAX_LOD = 8, MIN_LOD = 4, EXTRA_LEVELS = 6;
constexpr int CUBE = 1 << MAX_LOD;
constexpr int WIDTH = 3 * CUBE, HEIGHT = 4 * CUBE;
constexpr int LEVELS = MAX_LOD - MIN_LOD + 1 + EXTRA_LEVELS;
constexpr int MIN_TILE = 1 << MIN_LOD;
constexpr float FIRST_BLUR = 0.04f;  // radians, the sharpest level's
constexpr int BLUR_SAMPLES = 20, GGX_SAMPLES = 256;

// What the map is a picture of: the page's sky dome (its shader and colours) round a floor of grass
// 3 m below, 49 m across, as a 32-sided disc. Colours are linear.
Vec3 linear(uint32_t rgb) {
  Color c = Color::hex(rgb).linear();
  return {c.r, c.g, c.b};
}
const Vec3 SKY_TOP = linear(0x5aa8ff), SKY_MID = linear(0xa8d6ff), SKY_HORIZON = linear(0xfdf1e2);
const Vec3 GLOW = linear(0xfff6d8), FLOOR = linear(0x8fc46e);
const Vec3 GLOW_DIR = normalize({0.45f, 0.55f, -0.7f});
constexpr float FLOOR_DEPTH = 3, FLOOR_RADIUS = 49;
constexpr int FLOOR_SIDES = 32;

float smoothstep(float a, float b, float x) {
  float t = std::clamp((x - a) / (b - a), 0.f, 1.f);
  return t * t * (3 - 2 * t);
}

bool onFloor(Vec3 d) {
  if (d.y >= 0) return false;
  float t = FLOOR_DEPTH / -d.y, x = d.x * t, z = d.z * t;
  // the disc's corners lie at angles k·2π/32 in (x, -z); inside when within its edge's apothem
  float sector = 2 * PI / FLOOR_SIDES, angle = std::atan2(-z, x);
  float centre = (std::floor(angle / sector) + 0.5f) * sector;
  return std::hypot(x, z) * std::cos(angle - centre) <= FLOOR_RADIUS * std::cos(PI / FLOOR_SIDES);
}

Vec3 scene(Vec3 d) {
  d = normalize(d);
  if (onFloor(d)) return FLOOR;
  Vec3 c = lerp(SKY_HORIZON, SKY_MID, smoothstep(-0.03f, 0.12f, d.y));
  c = lerp(c, SKY_TOP, smoothstep(0.12f, 0.6f, d.y));
  float s = std::max(dot(d, GLOW_DIR), 0.f);
  c = c + GLOW * (0.35f * std::pow(s, 24.f) + 0.5f * std::pow(s, 400.f));
  return {std::min(c.x, 0.97f), std::min(c.y, 0.97f), std::min(c.z, 0.97f)};
}

// The direction at (u, v), -1..1 across face `face` (+x, +y, +z, -x, -y, -z).
Vec3 faceDirection(int face, float u, float v) {
  switch (face) {
    case 0: return {1, v, u};
    case 1: return {-u, 1, -v};
    case 2: return {-u, v, 1};
    case 3: return {-1, v, -u};
    case 4: return {-u, -1, v};
    default: return {u, v, -1};
  }
}

int faceOf(Vec3 d) {
  Vec3 a{std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)};
  if (a.x > a.z) return a.x > a.y ? (d.x > 0 ? 0 : 3) : (d.y > 0 ? 1 : 4);
  return a.z > a.y ? (d.z > 0 ? 2 : 5) : (d.y > 0 ? 1 : 4);
}

// (u, v) in 0..1 on the face, the inverse of faceDirection.
Vec2 faceUv(Vec3 d, int face) {
  Vec2 uv;
  switch (face) {
    case 0: uv = {d.z / std::fabs(d.x), d.y / std::fabs(d.x)}; break;
    case 1: uv = {-d.x / std::fabs(d.y), -d.z / std::fabs(d.y)}; break;
    case 2: uv = {-d.x / std::fabs(d.z), d.y / std::fabs(d.z)}; break;
    case 3: uv = {-d.z / std::fabs(d.x), d.y / std::fabs(d.x)}; break;
    case 4: uv = {-d.x / std::fabs(d.y), d.z / std::fabs(d.y)}; break;
    default: uv = {d.x / std::fabs(d.z), d.y / std::fabs(d.z)}; break;
  }
  return {0.5f * (uv.x + 1), 0.5f * (uv.y + 1)};
}

// Level i's face size and its corner in the layout (texels, y up).
struct Level {
  int size, x, y;
};
Level level(int i) {
  int size = 1 << std::max(MAX_LOD - i, MIN_LOD);
  return {size, 3 * size * std::max(i - (MAX_LOD - MIN_LOD), 0), 4 * (CUBE - size)};
}

// Linear colour texels, row 0 at the bottom as the GPU keeps a render target.
class Layout {
 public:
  Vec3& at(int x, int y) { return px_[size_t(y) * WIDTH + x]; }
  Vec3 at(int x, int y) const { return px_[size_t(y) * WIDTH + x]; }

  // The reading shader's lookup: the direction's texel on level i's face, filtered bilinearly.
  Vec3 read(Vec3 d, int i) const {
    int face = faceOf(d);
    Level l = level(i);
    Vec2 uv = faceUv(d, face);
    float x = uv.x * float(l.size - 2) + 1 + float(face % 3 * l.size + l.x);
    float y = uv.y * float(l.size - 2) + 1 + float(face > 2 ? l.size : 0) + float(l.y);
    return bilinear(x - 0.5f, y - 0.5f);
  }

  // Every texel of level i set from its direction (not normalised), as the generator's face planes
  // hand them out: their directions overshoot each face by a texel, for the seams.
  template <class F>
  void fill(int i, F&& value) {
    Level l = level(i);
    for (int face = 0; face < 6; ++face)
      for (int q = 0; q < l.size; ++q)
        for (int p = 0; p < l.size; ++p) {
          float u = 2 * (float(p) - 0.5f) / float(l.size - 2) - 1, v = 2 * (float(q) - 0.5f) / float(l.size - 2) - 1;
          at(l.x + face % 3 * l.size + p, l.y + (face > 2 ? l.size : 0) + q) = value(faceDirection(face, u, v));
        }
  }

 private:
  Vec3 bilinear(float x, float y) const {
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - float(x0), fy = y - float(y0);
    auto tap = [&](int tx, int ty) { return at(std::clamp(tx, 0, WIDTH - 1), std::clamp(ty, 0, HEIGHT - 1)); };
    return lerp(lerp(tap(x0, y0), tap(x0 + 1, y0), fx), lerp(tap(x0, y0 + 1), tap(x0 + 1, y0 + 1), fx), fy);
  }

  std::vector<Vec3> px_ = std::vector<Vec3>(size_t(WIDTH) * HEIGHT);
};

// A frame round unit direction n: tangent, bitangent.
std::array<Vec3, 2> frame(Vec3 n) {
  Vec3 up = std::fabs(n.z) < 0.999f ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
  Vec3 t = normalize(cross(up, n));
  return {t, cross(n, t)};
}

// One pass of the spherical Gaussian blur: samples on a golden-angle spiral, stratified by the
// Gaussian's inverse CDF and truncated at three sigma.
Vec3 blur(const Layout& from, int i, Vec3 d, float sigma) {
  Vec3 n = normalize(d);
  auto [t, b] = frame(n);
  float thetaMax = std::min(3 * sigma, PI);
  float truncation = 1 - std::exp(-0.5f * thetaMax * thetaMax / (sigma * sigma));
  Vec3 sum;
  float weights = 0;
  for (int s = 0; s < BLUR_SAMPLES; ++s) {
    float stratum = (float(s) + 0.5f) / BLUR_SAMPLES;
    float theta = sigma * std::sqrt(-2 * std::log(1 - stratum * truncation));
    float phi = float(s) * 2.39996322973f;
    Vec3 offset = t * std::cos(phi) + b * std::sin(phi);
    float w = std::sin(theta) / theta;
    sum = sum + from.read(n * std::cos(theta) + offset * std::sin(theta), i) * w;
    weights += w;
  }
  return sum * (1 / weights);
}

float radicalInverse(uint32_t bits) {
  bits = (bits << 16u) | (bits >> 16u);
  bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
  bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
  bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
  bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
  return float(bits) * 2.3283064365386963e-10f;
}

// The GGX lobe's light directions round +z (visible-normal sampling on a Hammersley set), each with
// its weight n·l; the same for every texel of a level.
struct Lobe {
  std::vector<Vec3> dirs;
  std::vector<float> weights;
};
Lobe ggxLobe(float roughness) {
  Lobe lobe;
  float alpha = roughness * roughness;
  for (uint32_t s = 0; s < GGX_SAMPLES; ++s) {
    float r = std::sqrt(float(s) / GGX_SAMPLES), phi = 2 * PI * radicalInverse(s);
    float t1 = r * std::cos(phi), t2 = r * std::sin(phi);
    Vec3 nh{t1, t2, std::sqrt(std::max(0.f, 1 - t1 * t1 - t2 * t2))};
    Vec3 h = normalize({alpha * nh.x, alpha * nh.y, std::max(0.f, nh.z)});
    Vec3 l = normalize(h * (2 * h.z) - Vec3{0, 0, 1});
    if (l.z <= 0) continue;
    lobe.dirs.push_back(l);
    lobe.weights.push_back(l.z);
  }
  return lobe;
}

Vec3 ggx(const Layout& from, int i, Vec3 d, const Lobe& lobe) {
  Vec3 n = normalize(d);
  auto [t, b] = frame(n);
  Vec3 sum;
  float weights = 0;
  for (size_t s = 0; s < lobe.dirs.size(); ++s) {
    Vec3 l = lobe.dirs[s];
    sum = sum + from.read(t * l.x + b * l.y + n * l.z, i) * lobe.weights[s];
    weights += lobe.weights[s];
  }
  return weights > 0 ? sum * (1 / weights) : sum;
}

}  // namespace

Image environmentLight() {
  Layout map, pingPong;
  // The scene as the cube camera draws it: a sample at each texel's centre across the whole face.
  Level top = level(0);
  for (int face = 0; face < 6; ++face)
    for (int q = 0; q < top.size; ++q)
      for (int p = 0; p < top.size; ++p) {
        float u = 2 * (float(p) + 0.5f) / float(top.size) - 1, v = 2 * (float(q) + 0.5f) / float(top.size) - 1;
        map.at(face % 3 * top.size + p, (face > 2 ? top.size : 0) + q) = scene(faceDirection(face, u, v));
      }
  // Two passes of sigma/√2 make one of sigma.
  float sigma = FIRST_BLUR / std::sqrt(2.f);
  pingPong.fill(0, [&](Vec3 d) { return blur(map, 0, d, sigma); });
  map.fill(0, [&](Vec3 d) { return blur(pingPong, 0, d, sigma); });
  // Each level from the one before by the roughness it adds, then copied back through the lookup.
  for (int i = 1; i < LEVELS; ++i) {
    float target = float(i) / (LEVELS - 1), source = float(i - 1) / (LEVELS - 1);
    float roughness = std::sqrt(target * target - source * source) * target * 1.25f;
    Lobe lobe = ggxLobe(roughness);
    pingPong.fill(i, [&](Vec3 d) { return ggx(map, i - 1, d, lobe); });
    map.fill(i, [&](Vec3 d) { return pingPong.read(d, i); });
  }
  Image out(WIDTH, HEIGHT, {0, 0, 0, 1});
  for (int i = 0; i < LEVELS; ++i) {
    Level l = level(i);
    for (int y = l.y; y < l.y + 2 * l.size; ++y)
      for (int x = l.x; x < l.x + 3 * l.size; ++x) {
        Vec3 c = map.at(x, y);
        out.set(x, HEIGHT - 1 - y, Color{c.x, c.y, c.z, 1}.srgb());
      }
  }
  return out;
}

}  // namespace forge
