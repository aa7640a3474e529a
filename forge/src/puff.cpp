// The puff tree libraries: a trunk and a canopy of five round spheres, darker underneath, in six
// colourings. Trunk and canopy are one mesh on one small gradient texture, so each kind of tree
// costs one draw (and one in the shadow pass). Three libraries differ only in the spheres' detail,
// each standing in for the one before it farther away.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include "library.h"
#include "models.h"

namespace forge {

namespace {

struct Colouring {
  uint32_t dark, light;
};
constexpr std::array<Colouring, 6> COLOURINGS = {{
    {0x5fbf4f, 0x8fdc63},
    {0x4ea84a, 0x7fcf5c},
    {0x6cc458, 0xa6e070},
    {0x3f9a4a, 0x69bf5c},
    {0x7fca52, 0xc0e778},
    {0xe98ab3, 0xffc1d8},
}};
constexpr uint32_t TRUNK = 0x8a5a3a;

struct Blob {
  Vec3 centre;
  float radius;
};
constexpr std::array<Blob, 5> CANOPY = {{
    {{0, 3.1f, 0}, 1.35f},
    {{0.75f, 2.75f, 0.25f}, 0.95f},
    {{-0.7f, 2.8f, -0.2f}, 1.0f},
    {{0.15f, 2.65f, -0.8f}, 0.9f},
    {{-0.2f, 3.85f, 0.15f}, 0.95f},
}};
// The canopy darkens from its top down to this height, over this span.
constexpr float SHADE_FROM = 1.9f, SHADE_SPAN = 2.8f;

// Each colouring is a column of the texture: its gradient from dark (v = 0) to light (v = 1) in
// the first rows, the trunk's colour in the last.
constexpr int COLUMN = 8, GRADIENT_ROWS = 56, TEXTURE_H = 64;

// The sizes' jitter: a Lehmer stream, seeded per colouring, drawn once per sphere.
class Lehmer {
 public:
  explicit Lehmer(int64_t seed) : k_(seed) {}
  double next() {
    k_ = k_ * 16807 % 2147483647;
    return double(k_) / 2147483647;
  }

 private:
  int64_t k_;
};

// A sphere from an icosahedron whose faces are each cut into (detail + 1)² triangles, every vertex
// pushed out to the radius, with normals straight out from the centre.
Mesh icosphere(float r, int detail) {
  const float t = (1 + std::sqrt(5.f)) / 2;
  const std::array<Vec3, 12> v = {{{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                   {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}}};
  const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                            {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                            {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  Mesh m;
  const int cols = detail + 1;
  // Faces meeting along an edge share its vertices: each point is kept once, by its position to
  // a hundred-thousandth of the radius.
  std::map<std::array<long, 3>, uint32_t> made;
  auto put = [&](Vec3 p) {
    Vec3 n = normalize(p);
    auto [it, fresh] = made.try_emplace({std::lround(n.x * 1e5f), std::lround(n.y * 1e5f), std::lround(n.z * 1e5f)},
                                        uint32_t(m.pos.size()));
    if (fresh) {
      m.pos.push_back(n * r);
      m.nrm.push_back(n);
      m.uv.push_back({0, 0});
    }
    return it->second;
  };
  for (const auto& f : faces) {
    const Vec3 a = v[f[0]], b = v[f[1]], c = v[f[2]];
    // grid[i][j]: row i from edge ab toward c, j along the row
    std::vector<std::vector<uint32_t>> grid(cols + 1);
    for (int i = 0; i <= cols; ++i) {
      Vec3 ai = lerp(a, c, float(i) / cols), bi = lerp(b, c, float(i) / cols);
      int rows = cols - i;
      for (int j = 0; j <= rows; ++j) grid[i].push_back(put(rows == 0 ? ai : lerp(ai, bi, float(j) / rows)));
    }
    for (int i = 0; i < cols; ++i)
      for (int j = 0; j < 2 * (cols - i) - 1; ++j) {
        int k = j / 2;
        if (j % 2 == 0)
          m.idx.insert(m.idx.end(), {grid[i][k + 1], grid[i + 1][k], grid[i][k]});
        else
          m.idx.insert(m.idx.end(), {grid[i][k + 1], grid[i + 1][k + 1], grid[i + 1][k]});
      }
  }
  return m;
}

float smoothstep01(float h) { return h * h * (3 - 2 * h); }

Image gradients() {
  Image img(COLUMN * int(COLOURINGS.size()), TEXTURE_H);
  for (size_t c = 0; c < COLOURINGS.size(); ++c) {
    Color dark = Color::hex(COLOURINGS[c].dark).linear(), light = Color::hex(COLOURINGS[c].light).linear();
    int x = int(c) * COLUMN;
    for (int row = 0; row < GRADIENT_ROWS; ++row)
      img.fill({x, row, COLUMN, 1}, dark.mix(light, smoothstep01(float(row) / (GRADIENT_ROWS - 1))).srgb());
    img.fill({x, GRADIENT_ROWS, COLUMN, TEXTURE_H - GRADIENT_ROWS}, Color::hex(TRUNK));
  }
  return img;
}

// The canopy's uv: u in its column's middle, v its height in the gradient's rows.
void shade(Mesh& canopy, int column) {
  const float u = (float(column) * COLUMN + COLUMN / 2.f) / float(COLUMN * COLOURINGS.size());
  for (size_t i = 0; i < canopy.pos.size(); ++i) {
    float h = std::clamp((canopy.pos[i].y - SHADE_FROM) / SHADE_SPAN, 0.f, 1.f);
    canopy.uv[i] = {u, (0.5f + h * (GRADIENT_ROWS - 1)) / TEXTURE_H};
  }
}

Mesh puffTree(int detail, int column) {
  Lehmer r(17 + 31 * column);
  Mesh canopy;
  for (const Blob& b : CANOPY)
    canopy.append(icosphere(b.radius * float(0.9 + 0.2 * r.next()), detail).move(b.centre));
  shade(canopy, column);
  Mesh trunk = cylinder(0.3f, 0.16f, 2.4f, 10);
  const Vec2 bark{(float(column) * COLUMN + COLUMN / 2.f) / float(COLUMN * COLOURINGS.size()),
                  (GRADIENT_ROWS + (TEXTURE_H - GRADIENT_ROWS) / 2.f) / TEXTURE_H};
  std::fill(trunk.uv.begin(), trunk.uv.end(), bark);
  return trunk.append(canopy);
}

}  // namespace

std::vector<uint8_t> buildPuff(int detail) {
  Library lib;
  Material look;
  look.name = "puff";
  look.texture = lib.texture(gradients());
  look.roughness = 0.85f;
  int material = lib.material(look);
  for (size_t c = 0; c < COLOURINGS.size(); ++c)
    lib.prop("puff" + std::to_string(c)).add({material, Paint::Map::Tile, {1, 1}, {}}, puffTree(detail, int(c)));
  return lib.finish();
}

}  // namespace forge
