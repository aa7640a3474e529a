// The ground pieces: the terrain with its painted vertex colours, the streams and the firewall.
#include <algorithm>
#include <cmath>
#include <utility>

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

struct Node {
  int i, j;
};

// Appends the triangle of grid nodes a, b, c, wound to face up.
void upward(std::vector<uint32_t>& out, Node a, Node b, Node c) {
  if ((b.j - a.j) * (c.i - a.i) - (b.i - a.i) * (c.j - a.j) < 0) std::swap(b, c);
  for (Node n : {a, b, c}) out.push_back(uint32_t(n.j * N + n.i));
}

// The tile's every cell, two triangles each; (i0, j0) is its first node.
void fullTile(std::vector<uint32_t>& out, int i0, int j0) {
  for (int j = j0; j < j0 + TERRAIN_TILE; ++j)
    for (int i = i0; i < i0 + TERRAIN_TILE; ++i) {
      upward(out, {i, j}, {i, j + 1}, {i + 1, j});
      upward(out, {i + 1, j}, {i, j + 1}, {i + 1, j + 1});
    }
}

// The tile with every second node inside and every node on its edge, so that it meets a full tile
// or another lighter one without cracks. Inside, cells of 2 x 2; between, on each side a band two
// cells deep fanning each pair of edge cells to the inner nodes they face.
void lighterTile(std::vector<uint32_t>& out, int i0, int j0) {
  const int T = TERRAIN_TILE, i1 = i0 + T, j1 = j0 + T;
  for (int j = j0 + 2; j < j1 - 2; j += 2)
    for (int i = i0 + 2; i < i1 - 2; i += 2) {
      upward(out, {i, j}, {i, j + 2}, {i + 2, j});
      upward(out, {i + 2, j}, {i, j + 2}, {i + 2, j + 2});
    }
  // Each side as edge(k), k = 0 … T along the edge, and inner(k), the node two cells in from edge(k).
  struct Side {
    Node from, along, in;
  };
  for (const Side& s : {Side{{i0, j0}, {1, 0}, {0, 1}}, Side{{i1, j0}, {0, 1}, {-1, 0}},
                        Side{{i1, j1}, {-1, 0}, {0, -1}}, Side{{i0, j1}, {0, -1}, {1, 0}}}) {
    auto edge = [&](int k) { return Node{s.from.i + k * s.along.i, s.from.j + k * s.along.j}; };
    auto inner = [&](int k) {
      k = std::clamp(k, 2, T - 2);  // the corners fan to the inner corner node
      return Node{edge(k).i + 2 * s.in.i, edge(k).j + 2 * s.in.j};
    };
    for (int k = 0; k < T; k += 2) {
      upward(out, edge(k), edge(k + 1), inner(k));
      upward(out, edge(k + 1), edge(k + 2), inner(k + 2));
      if (k > 0 && k + 2 < T) upward(out, edge(k + 1), inner(k + 2), inner(k));
    }
  }
}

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
  for (int j0 = 0; j0 + 1 < N; j0 += TERRAIN_TILE)
    for (int i0 = 0; i0 + 1 < N; i0 += TERRAIN_TILE) {
      const auto first = uint32_t(m.index.size()), lightFirst = uint32_t(m.lightIndex.size());
      fullTile(m.index, i0, j0);
      lighterTile(m.lightIndex, i0, j0);
      m.tiles.insert(m.tiles.end(), {first, uint32_t(m.index.size()) - first, lightFirst,
                                     uint32_t(m.lightIndex.size()) - lightFirst});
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
