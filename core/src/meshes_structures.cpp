// The layered crossings: road bridges, the tunnel lid with its portals, and the trench's retaining
// walls, ribs and murals. Pieces of one material are merged across every deck, so the whole set
// costs one draw per material.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "mesh_builder.h"
#include "curve.h"
#include "vz/fmath.h"

namespace vz {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double TRENCH_HALF = World::TRENCH_HALF;

// The pieces of one colour each, merged into one mesh per material.
class Pieces {
 public:
  MeshBuilder at(const std::string& piece) { return MeshBuilder(pieces_[piece]); }
  void add(const std::string& piece, const MeshData& shape, const Place& place) { at(piece).add(shape, place); }
  MeshData& mesh(const std::string& piece) { return pieces_[piece]; }

  // The plain pieces share one material, their colour and roughness carried per vertex (one draw
  // for all of them); the textured ones keep their own.
  std::vector<MeshData> take() {
    struct Piece {
      const char* name;
      uint32_t colour;  // 0: the material carries the colour
      float roughness;  // 0: the material carries the roughness
    };
    struct Material {
      const char* name;
      std::vector<Piece> pieces;
      bool cast;
    };
    const std::vector<Material> materials = {
        {"solid",
         {{"slab", 0xddd2bf, 0.8f}, {"tunnelSlab", 0xf1e6d0, 0.8f}, {"fascia", 0x3fb7c9, 0.5f},
          {"railPost", 0xff7a59, 0.5f}, {"railCap", 0xffd166, 0.32f}, {"stone", 0xe9c99a, 0.85f},
          {"pier", 0xe4dccb, 0.85f}, {"rib", 0xd8ccb6, 0.85f}},
         true},
        {"tunnelGrass", {{"tunnelGrass", 0, 0}}, false},
        {"tunnelCeiling", {{"tunnelCeiling", 0, 0}}, false},
        {"sign", {{"sign", 0, 0}}, false},
        {"mural", {{"mural", 0, 0}}, false}};
    std::vector<MeshData> out;
    for (const Material& material : materials) {
      MeshData merged(std::string("structures:") + material.name, material.name, material.cast);
      for (const Piece& piece : material.pieces) {
        MeshData& m = pieces_[piece.name];
        if (piece.colour) {
          auto rgb = linearColour(piece.colour);
          for (size_t i = 0; i < m.vertexCount(); ++i) m.color.insert(m.color.end(), {float(rgb[0]), float(rgb[1]), float(rgb[2])});
        }
        if (piece.roughness > 0) m.roughness.assign(m.vertexCount(), piece.roughness);
        append(merged, m);
      }
      if (!merged.index.empty()) out.push_back(std::move(merged));
    }
    return out;
  }

 private:
  std::map<std::string, MeshData> pieces_;
};

using Profile = std::vector<std::array<double, 2>>;  // (across, down from the deck top), a closed loop

// A closed profile swept along the deck samples, each face with its own vertices, both ends capped
// by a fan from the profile's mean point.
void sweep(MeshData& m, std::span<const DeckSample> P, const Profile& profile) {
  MeshBuilder b(m);
  auto at = [&](size_t k, std::array<double, 2> q) {
    return Vec3{P[k].x + P[k].tz * q[0], P[k].y + q[1], P[k].z - P[k].tx * q[0]};
  };
  std::array<double, 2> mean{0, 0};
  for (auto q : profile) mean = {mean[0] + q[0] / profile.size(), mean[1] + q[1] / profile.size()};
  double along = 0;
  std::vector<double> run(P.size());
  for (size_t k = 1; k < P.size(); ++k) run[k] = along += std::hypot(P[k].x - P[k - 1].x, P[k].z - P[k - 1].z);
  for (size_t e = 0; e < profile.size(); ++e) {
    auto q0 = profile[e], q1 = profile[(e + 1) % profile.size()];
    const uint32_t first = b.count();
    for (size_t k = 0; k < P.size(); ++k) {
      b.vertex(at(k, q0), 0, run[k]);
      b.vertex(at(k, q1), 1, run[k]);
    }
    for (uint32_t k = 0; k + 1 < P.size(); ++k) {
      uint32_t a = first + 2 * k;
      Vec3 out = at(k, {(q0[0] + q1[0]) / 2, (q0[1] + q1[1]) / 2}) - at(k, mean);
      b.triFacing(a, a + 1, a + 2, out), b.triFacing(a + 1, a + 3, a + 2, out);
    }
  }
  for (size_t k : {size_t(0), P.size() - 1}) {
    Vec3 out = Vec3{P[k].tx, 0, P[k].tz} * (k ? 1.0 : -1.0);
    uint32_t centre = b.vertex(at(k, mean), 0, 0);
    for (auto q : profile) b.vertex(at(k, q), 0, 0);
    for (uint32_t e = 0; e < profile.size(); ++e)
      b.triFacing(centre, centre + 1 + e, centre + 1 + (e + 1) % profile.size(), out);
  }
}

long long roundHalfUp(double v) { return static_cast<long long>(std::floor(v + 0.5)); }

void bridge(const World& w, const Deck& d, Pieces& out) {
  auto P = w.path(d);
  const int count = static_cast<int>(P.size());
  const double hw = d.wid / 2, roadway = d.wid - 1.2;
  auto side = [&](int k, double o) { return Vec2{P[k].x + P[k].tz * o, P[k].z - P[k].tx * o}; };
  auto yaw = [&](int k) { return fm::atan2(P[k].tx, P[k].tz); };

  // Abutments: blocks under both ends, reaching down into the banks.
  const MeshData abutment = roundedBoxShape(d.wid + 0.8, 3.2, 1.6, 0.2);
  for (int k : {0, count - 1}) {
    double outward = k ? 0.6 : -0.6;
    out.add("stone", abutment, {{P[k].x + P[k].tx * outward, P[k].y - 1.65, P[k].z + P[k].tz * outward}, yaw(k)});
  }
  sweep(out.mesh("slab"), P, {{-hw, 0}, {hw, 0}, {hw, -1.0}, {-hw, -1.0}});
  for (double s : {-1.0, 1.0}) {
    double a = s * hw, b = s * (hw + 0.06);
    sweep(out.mesh("fascia"), P, {{a, -0.24}, {b, -0.24}, {b, -0.66}, {a, -0.66}});
  }

  // Rails: posts every 1.6 m of running length and a round cap rail along a smooth curve.
  const MeshData post = cylinderShape(0.15, 0.17, 0.85, 10);
  for (double s : {-1.0, 1.0}) {
    const double o = s * (roadway / 2 + 0.25);
    double run = 0;
    std::vector<Vec3> rail;
    for (int k = 0; k < count; ++k) {
      double before = run;
      if (k) run += std::hypot(P[k].x - P[k - 1].x, P[k].z - P[k - 1].z);
      Vec2 p = side(k, o);
      if (k > 0 && k < count - 1 && std::floor(run / 1.6) > std::floor(before / 1.6))
        out.add("railPost", post, {{p.x, P[k].y + 0.45, p.z}, 0});
      rail.push_back({p.x, P[k].y + 0.92, p.z});
    }
    out.at("railCap").add(tubeShape(catmullRom(rail, 2), 0.24, 10), {});
  }

  // Piers standing in a stream's water.
  if (d.stream)
    for (int k = 6; k < count - 6; k += 12) {
      double top = P[k].y, below = std::min(w.height(P[k].x, P[k].z), WATER_Y - 0.6);
      if (top - below < 1.4) continue;
      double len = (top - 0.5) - (below - 1);
      const MeshData pier = cylinderShape(0.5, 0.65, len, 16);
      for (double s : {-1.0, 1.0}) {
        Vec2 p = side(k, s * (roadway / 2 - 0.6));
        out.add("pier", pier, {{p.x, top - 0.5 - len / 2, p.z}, 0});
      }
    }
  // Piers beside the trench or the stream.
  for (auto [lx, lz] : w.pierSpots(d, d.stream ? 5.6 : TRENCH_HALF + 0.4)) {
    int k = static_cast<int>(clamp(roundHalfUp((lz + d.len / 2) / d.len * (count - 1)), 0, count - 1));
    Vec2 p = side(k, lx);
    double depth = P[k].y - d.floor;
    out.add("pier", cylinderShape(0.55, 0.7, depth, 16), {{p.x, P[k].y - 0.5 - depth / 2, p.z}, 0});
  }
}

// The lid's underside as the trench sees it: a panel facing down just below the lid's flat bottom,
// its texture repeating every CEILING_TILE metres, u along the direction (cx, cz) the trench runs in
// (local coordinates), so that its lamps follow the trench however the lid is skewed.
constexpr double CEILING_TILE = 4;
MeshData ceilingShape(double w, double d, double y, double cx, double cz) {
  MeshData m;
  MeshBuilder b(m);
  const Vec3 down{0, -1, 0};
  auto at = [&](double x, double z) {
    return b.vertex({x, y, z}, down, (x * cx + z * cz) / CEILING_TILE, (z * cx - x * cz) / CEILING_TILE);
  };
  uint32_t p = at(-w / 2, -d / 2), q = at(w / 2, -d / 2), r = at(w / 2, d / 2), t = at(-w / 2, d / 2);
  b.triFacing(p, q, r, down);
  b.triFacing(p, r, t, down);
  return m;
}

// The tunnel lid, level with the ground, and its portals where the trench walls meet the mouths.
void tunnel(const Deck& d, Pieces& out) {
  const Place frame{{d.x, d.y, d.z}, fm::atan2(d.ux, d.uz)};
  auto put = [&](const std::string& material, const MeshData& shape, Vec3 local, double yaw = 0) {
    out.add(material, shape, {frame.apply(local), frame.yaw + yaw});
  };
  const double depth = d.y - d.floor;
  put("tunnelSlab", roundedBoxShape(d.wid, 1.0, d.len, 0.3), {0, -0.63, 0});
  const double cx = d.ex * d.uz - d.ez * d.ux, cz = d.ex * d.ux + d.ez * d.uz;  // the trench, in the lid's frame
  put("tunnelCeiling", ceilingShape(d.wid - 0.6, d.len - 0.6, -1.15, cx, cz), {0, 0, 0});
  for (double s : {-1.0, 1.0}) {
    put("fascia", boxShape(0.12, 0.42, d.len - 0.4), {s * (d.wid / 2 + 0.02), -0.45, 0});
    put("tunnelGrass", boxShape((d.wid - 8) / 2 - 0.2, 0.1, d.len - 0.2), {s * (d.wid + 8) / 4, -0.16, 0});
  }
  const double nx = -d.ez, nz = d.ex;
  const double dUn = d.ux * nx + d.uz * nz, dXn = d.uz * nx - d.ux * nz;
  const double D = std::fabs(dUn) < 0.2 ? (dUn < 0 ? -0.2 : 0.2) : dUn;
  const MeshData sign = plateShape(3.4, 0.9);
  for (double s : {-1.0, 1.0}) {
    const double fx = s * (d.wid / 2 + 0.35);
    double za = (-(TRENCH_HALF + 0.75) - fx * dXn) / D, zb = ((TRENCH_HALF + 0.75) - fx * dXn) / D;
    double zm = (za + zb) / 2, span = std::fabs(zb - za);
    const MeshData pillar = roundedBoxShape(0.9, depth + 1.0, 1.4, 0.25);
    for (double z : {za, zb}) put("stone", pillar, {fx, -depth / 2 - 0.4, z});
    put("stone", boxShape(0.9, 1.3, span + 1.4), {fx, -0.55, zm});
    put("railPost", boxShape(0.1, 0.35, span + 1.0), {fx + 0.46 * s, -0.75, zm});
    put("sign", sign, {fx + 0.47 * s, -0.3, zm}, s * kPi / 2);
  }
}

// Ribs about every 12 m and murals about every 46 m along the deep trench, none near a deck.
void ribsAndMurals(const World& w, Pieces& out) {
  const Lane& ex = w.express();
  double since = 30, ribSince = 0;
  int mi = 0;
  for (size_t k = 1; k + 1 < ex.pts.size(); ++k) {
    double step = length(ex.pts[k] - ex.pts[k - 1]);
    since += step, ribSince += step;
    const double depth = ex.ground[k] - ex.h[k];
    if (depth < 2.8) continue;
    Vec2 u = norm(ex.pts[k + 1] - ex.pts[k - 1]), p = ex.pts[k];
    bool near = false;
    for (const Deck& d : w.decks) near = near || std::hypot(d.x - p.x, d.z - p.z) < 22;
    bool mural = false;
    for (double s : {-1.0, 1.0}) {
      Vec2 off = Vec2{-u.z * s, u.x * s} * (TRENCH_HALF - 0.06);
      double yaw = fm::atan2(u.z * s, -u.x * s), y = ex.h[k] + depth / 2;
      if (ribSince > 12) {
        Vec2 q = p + off * 0.98;
        out.add("rib", boxShape(0.9, depth + 0.4, 0.5), {{q.x, y, q.z}, yaw});
      }
      if (since > 46 && !near) {
        int kind = (mi + (s > 0 ? 0 : 2)) % MURAL_COUNT;
        Vec2 q = p + off * 0.995;
        out.add("mural", plateShape(7, std::min(0.55 * depth, 2.6), 1 - (kind + 1.0) / MURAL_COUNT, 1 - kind / double(MURAL_COUNT)),
                {{q.x, y, q.z}, yaw});
        mural = true;
      }
    }
    if (ribSince > 12) ribSince = 0;
    if (mural) since = 0, ++mi;
  }
}

}  // namespace

std::vector<MeshData> structureMeshes(const World& w) {
  Pieces pieces;
  for (const Deck& d : w.decks) {
    if (d.pathCount) bridge(w, d, pieces);
    else tunnel(d, pieces);
  }
  ribsAndMurals(w, pieces);
  computeNormals(pieces.mesh("slab"));
  computeNormals(pieces.mesh("fascia"));
  return pieces.take();
}

// Quads with explicit normals: a face from the trench floor to the wall top, and a grassy cap that
// falls a little toward the field. u runs one unit per 6 m along both walls in turn.
MeshData trenchWallMesh(const World& w) {
  MeshData m{"trench-walls", "wall", true};
  MeshBuilder b(m);
  const Lane& ex = w.express();
  double run = 0;
  for (double s : {-1.0, 1.0})
    for (size_t k = 0; k + 1 < ex.pts.size(); ++k) {
      const double u0 = run / 6;
      run += length(ex.pts[k + 1] - ex.pts[k]);
      if (!w.trenchWalled(k)) continue;
      uint32_t face[2][2], cap[2][2];
      for (int e = 0; e < 2; ++e) {
        auto [out, inner, outer, foot, top] = w.trenchWallEnd(k + e, s);
        // Under a deck the wall ends inside its slab rather than poking up through the roadway.
        for (Vec2 p : {inner, outer})
          if (int d = w.deckAt(p.x, p.z); d >= 0) top = std::min(top, w.deckY(w.decks[d], p.x, p.z) - 0.25);
        double u = e ? run / 6 : u0;
        Vec3 facing{-out.x, 0, -out.z};
        face[e][0] = b.vertex({inner.x, foot, inner.z}, facing, u, 0);
        face[e][1] = b.vertex({inner.x, top, inner.z}, facing, u, WALL_GRASS_V - 0.02);  // just below the grass
        cap[e][0] = b.vertex({inner.x, top, inner.z}, {0, 1, 0}, u, WALL_GRASS_V);
        cap[e][1] = b.vertex({outer.x, top - 0.12, outer.z}, {0, 1, 0}, u, 1);
      }
      b.triFacing(face[0][0], face[1][0], face[1][1], {m.normal[3 * face[0][0]], 0, m.normal[3 * face[0][0] + 2]});
      b.triFacing(face[0][0], face[1][1], face[0][1], {m.normal[3 * face[0][0]], 0, m.normal[3 * face[0][0] + 2]});
      b.triFacing(cap[0][0], cap[1][0], cap[1][1], {0, 1, 0});
      b.triFacing(cap[0][0], cap[1][1], cap[0][1], {0, 1, 0});
    }
  return m;
}

}  // namespace vz
