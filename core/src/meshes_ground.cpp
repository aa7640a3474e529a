// The ground pieces: the terrain with its painted vertex colours, the streams and the firewall.
#include <algorithm>
#include <cmath>

#include "mesh_builder.h"
#include "vz/fmath.h"

namespace vz {

namespace {

constexpr int N = World::N;
constexpr double ORG = World::ORG, CELL = World::CELL;

struct Rgb {
  double r, g, b;
};

Rgb linear(uint32_t hex) {
  auto [r, g, b] = linearColour(hex);
  return {r, g, b};
}

Rgb mix(Rgb a, Rgb b, double t) { return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t)}; }

double sstep(double e0, double e1, double x) { return smooth(clamp((x - e0) / (e1 - e0), 0, 1)); }

// The water mask blurred over 9 nodes along x, then along z, indices clamped at the border.
std::vector<float> blurredWater(const World& w) {
  std::vector<float> a(N * N), b(N * N);
  auto at = [](int v) { return std::clamp(v, 0, N - 1); };
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) {
      int sum = 0;
      for (int d = -4; d <= 4; ++d) sum += w.water[j * N + at(i + d)];
      a[j * N + i] = sum / 9.f;
    }
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) {
      float sum = 0;
      for (int d = -4; d <= 4; ++d) sum += a[at(j + d) * N + i];
      b[j * N + i] = sum / 9;
    }
  return b;
}

struct Palette {
  Rgb meadow1 = linear(0x7cc65e), meadow2 = linear(0xa9d86f), dark = linear(0x5aa85a), pale = linear(0x8fcf8a),
      verge = linear(0xa9dd72), bank = linear(0x5c9c48), sand = linear(0xf0dca4), wetSand = linear(0xd6c08a),
      mud = linear(0x7fb3a0), concrete = linear(0xc9c3b4);
};

}  // namespace

MeshData terrainMesh(const World& w) {
  MeshData m{"terrain", "terrain"};
  const Palette P;
  const std::vector<float> wb = blurredWater(w);
  m.position.reserve(N * N * 3);
  m.uv.reserve(N * N * 2);
  m.color.reserve(N * N * 3);
  m.detail.reserve(N * N);
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) {
      const int node = j * N + i;
      const double x = ORG + i * CELL, z = ORG + j * CELL, h = w.H[node];
      m.position.insert(m.position.end(), {float(x), float(h), float(z)});
      m.uv.insert(m.uv.end(), {float(x / 7), float(z / 7)});
      double n = w.noise.fbm(x / 23 + 5, z / 23 - 8, 3), mm = w.noise.fbm(x / 70 - 13, z / 70 + 21, 3);
      Rgb c = mix(P.meadow1, P.meadow2, clamp(0.5 + 1.9 * n, 0, 1));
      c = mix(c, P.pale, clamp(2.2 * mm, 0, 0.6));
      c = mix(c, P.dark, clamp(-2.0 * mm, 0, 0.5));
      c = mix(c, P.dark, clamp(2.2 * w.forest[node] - 0.2, 0, 0.75));
      const double laneD = w.laneD[node];
      if (laneD < 14) c = mix(c, P.verge, (1 - sstep(4, 14, laneD)) * 0.35);
      if (i > 0 && j > 0 && i < N - 1 && j < N - 1) {
        double dx = w.H[node + 1] - w.H[node - 1], dz = w.H[node + N] - w.H[node - N];
        c = mix(c, P.bank, sstep(0.3, 1.0, std::sqrt(dx * dx + dz * dz) / (2 * CELL)) * 0.55);
      }
      double detail = 1;
      const double wk = clamp(5 * wb[node], 0, 1);
      const bool nearWater = wk > 0.02;
      if (nearWater) {
        if (h < WATER_Y + 0.9) {
          double k = smooth(clamp((WATER_Y + 0.9 - h) / 0.5, 0, 1)) * smooth(wk);
          c = mix(c, P.sand, k);
          detail = 1 - k;
        }
        if (h < WATER_Y + 0.15) c = mix(c, P.wetSand, smooth(clamp((WATER_Y + 0.15 - h) / 0.3, 0, 1)));
        if (h < WATER_Y - 0.6) c = mix(c, P.mud, 0.6);
      } else if (laneD < World::TRENCH_HALF + 2 && h < w.base(x, z) - 1.5) {
        c = P.concrete;
        detail = 0.25;
      }
      m.color.insert(m.color.end(), {float(c.r), float(c.g), float(c.b)});
      m.detail.push_back(float(detail));
    }
  m.index.reserve((N - 1) * (N - 1) * 6);
  for (uint32_t j = 0; j + 1 < N; ++j)
    for (uint32_t i = 0; i + 1 < N; ++i) {
      uint32_t a = j * N + i, b = a + 1, c = a + N, d = c + 1;
      m.index.insert(m.index.end(), {a, c, b, b, c, d});
    }
  computeNormals(m);
  return m;
}

MeshData streamMesh(const World& w) {
  MeshData m{"water:streams", "stream"};
  for (const auto& stream : w.streams) {
    std::vector<Vec2> pts;
    for (Vec2 p : stream) {
      double ex = (p.x - w.lake.x) / w.lake.rx, ez = (p.z - w.lake.z) / w.lake.rz;
      if (std::sqrt(ex * ex + ez * ez) > 1.4) pts.push_back(p);
    }
    append(m, ribbon(pts, [](int, Vec2) { return WATER_Y; }, 9.5, 8, 4));
  }
  return m;
}

// Four walls of 80 x 1 cells along the sides of the square, hugging the ground from 1 m below it.
MeshData firewallMesh(const World& w) {
  MeshData m{"firewall", "firewall"};
  MeshBuilder b(m);
  struct Side {
    Vec2 from, along;
    Vec3 n;
  };
  const double E = EDGE;
  for (const Side& s : {Side{{-E, -E}, {1, 0}, {0, 0, 1}}, Side{{E, -E}, {0, 1}, {-1, 0, 0}},
                        Side{{E, E}, {-1, 0}, {0, 0, -1}}, Side{{-E, E}, {0, -1}, {1, 0, 0}}}) {
    const uint32_t base = b.count();
    for (int i = 0; i <= 80; ++i) {
      Vec2 p = s.from + s.along * (2 * E * i / 80);
      double foot = w.height(p.x, p.z) - 1;
      b.vertex({p.x, foot, p.z}, s.n, i / 80.0, 0);
      b.vertex({p.x, foot + 14, p.z}, s.n, i / 80.0, 1);
    }
    for (uint32_t i = 0; i < 80; ++i) b.quad(base + 2 * i, base + 2 * i + 2, base + 2 * i + 3, base + 2 * i + 1);
  }
  return m;
}

}  // namespace vz
