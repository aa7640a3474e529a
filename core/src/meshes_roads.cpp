// Lane surfaces: the expressway's ribbon and the road network's asphalt, paths, junction fans,
// kerbs and painted markings, each list merged into one up-facing mesh.
#include <algorithm>
#include <cmath>

#include "mesh_builder.h"

namespace vz {

namespace {

// Gives -1 for an unknown name, which laneSurfaceY takes as "no lane" and answers with the ground
// height.
int laneIndex(const World& w, const std::string& name) {
  for (size_t i = 0; i < w.lanes.size(); ++i)
    if (w.lanes[i].name == name) return static_cast<int>(i);
  return -1;
}

std::vector<Vec2> flat(const std::vector<EdgePoint>& pts) {
  std::vector<Vec2> out;
  for (const EdgePoint& p : pts) out.push_back({p.x, p.z});
  return out;
}

// Runs from the previous point to the next, so a bend gets the mean direction; at either end the
// missing neighbour is replaced by the point itself.
Vec2 tangentAt(const std::vector<Vec2>& pts, size_t k) {
  return norm(pts[std::min(k + 1, pts.size() - 1)] - pts[k ? k - 1 : 0]);
}

// A kerb lip 0.32 m wide and 0.14 m high on the right of the line, standing on the road's surface.
MeshData kerb(const World& w, const std::vector<Vec2>& line, int lane) {
  MeshData m;
  MeshBuilder b(m);
  if (line.size() < 2) return m;
  // The three faces across the lip as (across, up) corners: inner side, top, outer side.
  const double faces[3][2][2] = {{{0, 0}, {0, 0.14}}, {{0, 0.14}, {0.32, 0.14}}, {{0.32, 0.14}, {0.32, 0}}};
  std::vector<Vec2> right(line.size());
  std::vector<double> base(line.size());
  for (size_t k = 0; k < line.size(); ++k) {
    Vec2 t = tangentAt(line, k);
    right[k] = {t.z, -t.x};
    // Sampled once per point on the line itself, so the lip stays level across its width. The 0.14
    // matches the lift of the asphalt, which puts the kerb's top 0.28 m above the lane surface.
    base[k] = laneSurfaceY(w, lane, line[k].x, line[k].z) + 0.14;
  }
  for (const auto& face : faces) {
    // Each face gets its own vertices, so that computeNormals keeps the lip's edges sharp instead
    // of smoothing over them.
    const uint32_t first = b.count();
    for (size_t k = 0; k < line.size(); ++k)
      for (const auto& [across, up] : face) {
        Vec2 p = line[k] + right[k] * across;
        b.vertex({p.x, base[k] + up, p.z}, across / 0.32, double(k));
      }
    for (uint32_t k = 0; k + 1 < line.size(); ++k) {
      uint32_t a = first + 2 * k;
      b.quad(a, a + 2, a + 3, a + 1);
    }
  }
  return m;
}

// A junction surface: a fan from its node over four rings out to its polygon.
MeshData junctionFan(const World& w, const Junction& j) {
  MeshData m;
  MeshBuilder b(m);
  auto at = [&](Vec2 p) { return b.vertex({p.x, w.height(p.x, p.z) + 0.14, p.z}, p.x / 8, p.z / 8); };
  const Vec2 c{j.x, j.z};
  const uint32_t centre = at(c), n = static_cast<uint32_t>(j.poly.size());
  // Every ring vertex samples the ground for itself, so the surface follows it between node and
  // rim. With the centre at index 0, ring r starts at 1 + (r - 1) * n: for a five-sided polygon
  // ring 2 starts at 6.
  for (int r = 1; r <= 4; ++r)
    for (Vec2 p : j.poly) at(c + (p - c) * (r / 4.0));
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t i1 = (i + 1) % n;
    b.tri(centre, 1 + i, 1 + i1);
    for (uint32_t r = 0; r + 1 < 4; ++r) b.quad(1 + r * n + i, 1 + (r + 1) * n + i, 1 + (r + 1) * n + i1, 1 + r * n + i1);
  }
  return m;
}

// The lane whose deck lies under a marking run: the first deck found at its first, last or middle point.
int markingLane(const World& w, const std::vector<Vec2>& run) {
  for (Vec2 p : {run.front(), run.back(), run[run.size() / 2]})
    if (int d = w.deckAt(p.x, p.z); d >= 0) return w.decks[d].lane;
  // No deck under the run: its paint follows the ground.
  return -1;
}

MeshData markings(const World& w, const std::vector<Strip>& strips, const std::string& paint) {
  MeshData m{"roads:" + paint, paint};
  for (const Strip& s : strips)
    for (const auto& run : dashRuns(s)) {
      // Chosen once per run, but laneSurfaceY still tests each vertex, so a run reaching past the
      // end of a deck drops to the ground there. The lift of 0.17 keeps paint 0.03 above the
      // asphalt.
      int lane = markingLane(w, run);
      append(m, strip(run, s.width, 1,
                      [&](size_t, Vec2 p) { return laneSurfaceY(w, lane, p.x, p.z) + 0.17; },
                      [](size_t, double u, double d) { return std::array<double, 2>{u, d}; }));
    }
  return m;
}

// Merged lists face up and get their normals afresh.
void finish(MeshData& m) {
  // Must come first, since the normals follow from the winding.
  faceUp(m);
  computeNormals(m);
}

}  // namespace

MeshData strip(const std::vector<Vec2>& pts, double w, int cross, const StripHeight& height, const StripUv& uv) {
  MeshData m;
  MeshBuilder b(m);
  double d = 0;
  for (size_t k = 0; k < pts.size(); ++k) {
    if (k) d += length(pts[k] - pts[k - 1]);
    Vec2 t = tangentAt(pts, k), side{-t.z, t.x};
    for (int c = 0; c <= cross; ++c) {
      double u = double(c) / cross;
      // Maps u from 0..1 to -w/2..w/2: with w = 8 and cross = 4 the offsets are -4, -2, 0, 2 and
      // 4.
      Vec2 p = pts[k] + side * ((2 * u - 1) * w / 2);
      auto [tu, tv] = uv(k, u, d);
      b.vertex({p.x, height(k, p), p.z}, tu, tv);
    }
  }
  const uint32_t row = cross + 1;
  // Fewer than two points give no triangles, and writing k + 1 keeps the test valid for an empty
  // line.
  for (uint32_t k = 0; k + 1 < pts.size(); ++k)
    for (uint32_t c = 0; c < uint32_t(cross); ++c) {
      uint32_t a = k * row + c, bb = a + 1, cc = a + row, dd = cc + 1;
      b.tri(a, bb, cc), b.tri(bb, dd, cc);
    }
  computeNormals(m);
  return m;
}

MeshData ribbon(const std::vector<Vec2>& pts, const StripHeight& height, double w, double vScale, int cross) {
  return strip(pts, w, cross, height, [&](size_t, double u, double d) { return std::array<double, 2>{u, d / vScale}; });
}

double laneSurfaceY(const World& w, int lane, double x, double z) {
  // A deck counts only if it carries this very lane; a lane passing beneath another's deck keeps
  // the ground height.
  if (lane >= 0)
    if (int d = w.deckAt(x, z); d >= 0 && w.decks[d].lane == lane) return w.deckY(w.decks[d], x, z);
  return w.height(x, z);
}

MeshData expressMesh(const World& w) {
  const Lane& ex = w.express();
  // Height comes from the lane's own profile by point index, not from the ground, so each row is
  // level across and ex.h must match ex.pts in length.
  MeshData m = ribbon(ex.pts, [&](size_t k, Vec2) { return ex.h[k] + 0.14; }, ex.w, 10);
  m.name = "lane:" + ex.name;
  m.material = "express";
  return m;
}

std::vector<MeshData> roadMeshes(const World& w) {
  MeshData kerbs{"roads:kerbs", "kerb"}, asphalt{"roads:asphalt", "asphalt"}, paths{"roads:paths", "path"};
  for (const Edge& e : w.roadNet.edges) {
    const int lane = laneIndex(w, e.road);
    const bool road = e.kind != "path";
    const std::vector<Vec2> line = flat(e.pts);
    // The texture callback indexes e.pts with the strip's row k, which works because flat keeps
    // one point per entry. On roads u is scaled by width: 6 m across spans 0 to 0.75.
    append(road ? asphalt : paths,
           strip(line, e.w, 4, [&](size_t, Vec2 p) { return laneSurfaceY(w, lane, p.x, p.z) + 0.14; },
                 [&](size_t k, double u, double) {
                   // A path spans its texture once across, so both grassy edges show.
                   return road ? std::array<double, 2>{u * e.w / 8, e.pts[k].s / 8} : std::array<double, 2>{u, e.pts[k].s / 6};
                 }));
    if (!road) continue;
    std::vector<Vec2> left, right;
    for (size_t k = 0; k < line.size(); ++k) {
      Vec2 off = ccw(tangentAt(line, k)) * (e.w / 2);
      left.push_back(line[k] + off);
      right.push_back(line[k] - off);
    }
    // kerb builds to the right of its line's direction. Running the left edge backwards turns its
    // lip to the opposite side from the right edge's.
    std::reverse(left.begin(), left.end());
    append(kerbs, kerb(w, left, lane));
    append(kerbs, kerb(w, right, lane));
  }
  for (const Junction& j : w.roadNet.junctions) {
    append(j.kind == "path" ? paths : asphalt, junctionFan(w, j));
    // Lane -1 puts these kerbs on the ground, as junctionFan does with its surface.
    for (const auto& line : j.kerbs) append(kerbs, kerb(w, line, -1));
  }
  std::vector<MeshData> out;
  for (MeshData* m : {&kerbs, &asphalt, &paths}) out.push_back(std::move(*m));
  out.push_back(markings(w, w.roadNet.white, "white"));
  out.push_back(markings(w, w.roadNet.yellow, "yellow"));
  for (MeshData& m : out) finish(m);
  // Empty lists are dropped, so the result holds at most five meshes and a mesh's position in it
  // is not fixed.
  std::erase_if(out, [](const MeshData& m) { return m.index.empty(); });
  return out;
}

}  // namespace vz
