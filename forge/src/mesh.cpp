/*
 * Builds triangle meshes and edits them in place, with methods returning the mesh so that calls
 * chain. Positions, normals and uvs run in parallel, one entry per vertex, and joints and weights
 * are either empty or just as long. Triangles wind counter-clockwise seen from outside, so
 * whatever mirrors or turns a surface over must also swap two corners of each. Round shapes
 * describe a profile from bottom to top and leave the rest to lathe; the box, tube, extrusion and
 * quad lay out their own vertices.
 */
#include "mesh.h"

#include <algorithm>
#include <map>

#include "noise.h"

namespace forge {

void Bounds::add(Vec3 p) {
  min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
  max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

// When only one of the two meshes is skinned, the other's vertices get zero joints and weights, so
// that the arrays stay level with the positions. o must be a different mesh, because its arrays
// are read while this one's grow.
Mesh& Mesh::append(const Mesh& o) {
  uint32_t base = uint32_t(pos.size());
  bool skinned = !joints.empty() || !o.joints.empty();
  if (skinned) {
    joints.resize(pos.size());
    weights.resize(pos.size());
  }
  pos.insert(pos.end(), o.pos.begin(), o.pos.end());
  nrm.insert(nrm.end(), o.nrm.begin(), o.nrm.end());
  uv.insert(uv.end(), o.uv.begin(), o.uv.end());
  for (uint32_t i : o.idx) idx.push_back(base + i);
  if (skinned) {
    if (o.joints.empty()) {
      joints.resize(pos.size());
      weights.resize(pos.size());
    } else {
      joints.insert(joints.end(), o.joints.begin(), o.joints.end());
      weights.insert(weights.end(), o.weights.begin(), o.weights.end());
    }
  }
  return *this;
}

// The cofactor matrix keeps normals square to a stretched surface: scaling x by 2 turns the
// direction (1, 1, 0) into (1, 2, 0). A mirroring matrix has a negative determinant, which would
// leave the normals pointing inwards and the triangles wound backwards, so both are turned over.
Mesh& Mesh::transform(const Mat4& m) {
  Vec3 a0 = m.direction({1, 0, 0}), a1 = m.direction({0, 1, 0}), a2 = m.direction({0, 0, 1});
  // Normals go through the cofactor matrix (the inverse transpose up to scale).
  Vec3 c0 = cross(a1, a2), c1 = cross(a2, a0), c2 = cross(a0, a1);
  float det = dot(a0, c0);
  for (auto& p : pos) p = m.point(p);
  for (auto& n : nrm) n = normalize((c0 * n.x + c1 * n.y + c2 * n.z) * (det < 0 ? -1.f : 1.f));
  if (det < 0)
    for (size_t t = 0; t + 2 < idx.size(); t += 3) std::swap(idx[t + 1], idx[t + 2]);
  return *this;
}

// Because f sees only the position, vertices doubled along a seam move together and the seam stays
// closed. Creases are smoothed away, as the new normals are shared by position.
Mesh& Mesh::deform(const std::function<Vec3(Vec3)>& f) {
  for (auto& p : pos) p = f(p);
  return smoothNormals();
}

Mesh& Mesh::flipFaces() {
  for (size_t t = 0; t + 2 < idx.size(); t += 3) std::swap(idx[t + 1], idx[t + 2]);
  for (auto& n : nrm) n = -n;
  return *this;
}

Mesh& Mesh::twoSided() {
  Mesh back = *this;
  back.flipFaces();
  return append(back);
}

// The cross product is as long as twice the triangle's area, so large faces weigh more in the sum.
// Positions are matched after rounding to 0.00001 units. Front and back faces on the same spot
// cancel out, so twoSided belongs after this and after deform.
Mesh& Mesh::smoothNormals() {
  auto key = [](Vec3 p) {
    return std::array<long, 3>{std::lround(p.x * 1e5f), std::lround(p.y * 1e5f), std::lround(p.z * 1e5f)};
  };
  std::map<std::array<long, 3>, Vec3> sum;
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    Vec3 a = pos[idx[t]], b = pos[idx[t + 1]], c = pos[idx[t + 2]];
    Vec3 fn = cross(b - a, c - a);
    for (int k = 0; k < 3; ++k) {
      auto& s = sum[key(pos[idx[t + k]])];
      s = s + fn;
    }
  }
  for (size_t i = 0; i < pos.size(); ++i) nrm[i] = normalize(sum[key(pos[i])]);
  return *this;
}

Bounds Mesh::bounds() const {
  Bounds b;
  for (auto p : pos) b.add(p);
  return b;
}

namespace {

bool same(Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f; }

// Outward normal of the profile at point i, honouring creases made by repeated points.
Vec2 profileNormal(const std::vector<Vec2>& p, size_t i) {
  size_t n = p.size();
  Vec2 a = p[i > 0 ? i - 1 : i], b = p[i + 1 < n ? i + 1 : i];
  // At a doubled point the first copy looks only back and the second only ahead. For a plain
  // cylinder the doubled rim at the bottom thus gets one normal facing down and one facing out,
  // which makes a hard edge.
  if (i + 1 < n && same(p[i], p[i + 1])) b = p[i];
  if (i > 0 && same(p[i], p[i - 1])) a = p[i];
  float tx = b.x - a.x, ty = b.y - a.y, l = std::sqrt(tx * tx + ty * ty);
  if (l < 1e-9f) return {0, 1};
  return {ty / l, -tx / l};
}

std::vector<Vec2> arc(Vec2 centre, float r, float from, float to, int steps) {
  std::vector<Vec2> out;
  for (int k = 0; k <= steps; ++k) {
    float a = from + (to - from) * float(k) / float(steps);
    out.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
  }
  return out;
}

}  // namespace

Mesh lathe(const std::vector<Vec2>& profile, int seg) {
  Mesh m;
  size_t rings = profile.size();
  float v = 0;
  for (size_t i = 0; i < rings; ++i) {
    if (i > 0) v += std::hypot(profile[i].x - profile[i - 1].x, profile[i].y - profile[i - 1].y);
    Vec2 n2 = profileNormal(profile, i);
    for (int j = 0; j <= seg; ++j) {
      // The last column repeats the first so that u can reach 1; the remainder gives both the very
      // same angle and so the same position.
      float a = 2 * PI * float(j % seg) / float(seg);
      float s = std::sin(a), c = std::cos(a);
      m.pos.push_back({profile[i].x * s, profile[i].y, profile[i].x * c});
      m.nrm.push_back(normalize({n2.x * s, n2.y, n2.x * c}));
      m.uv.push_back({float(j) / float(seg), v});
    }
  }
  uint32_t w = uint32_t(seg + 1);
  for (uint32_t i = 0; i + 1 < rings; ++i) {
    // The band between doubled points has no height, so it gets no triangles.
    if (same(profile[i], profile[i + 1])) continue;
    // On the axis a whole ring shrinks to one point, and one triangle of each pair would have no
    // area. The tolerance allows for a cosine that does not come out as exactly 0.
    bool lowPole = profile[i].x < 1e-7f, highPole = profile[i + 1].x < 1e-7f;
    for (uint32_t j = 0; j < uint32_t(seg); ++j) {
      uint32_t a = i * w + j, b = a + 1, c = b + w, d = a + w;
      if (!lowPole) m.idx.insert(m.idx.end(), {a, b, c});
      if (!highPole) m.idx.insert(m.idx.end(), {a, c, d});
    }
  }
  return m;
}

Mesh sphere(float r, int seg) {
  return lathe(arc({0, 0}, r, -PI / 2, PI / 2, std::max(4, seg / 2)), seg);
}

Mesh capsule(float r, float h, int seg) {
  int steps = std::max(3, seg / 4);
  auto p = arc({0, r}, r, -PI / 2, 0, steps);
  auto top = arc({0, h - r}, r, 0, PI / 2, steps);
  p.insert(p.end(), top.begin(), top.end());
  return lathe(p, seg);
}

// Built upright with a's centre at the origin, then turned, then moved; moving first would swing
// it away from a. The round ends reach past a and b by their radii: a limb over a distance of 1
// with radii 0.1 and 0.05 is 1.15 long. a and b must differ to give a direction.
Mesh limb(Vec3 a, Vec3 b, float ra, float rb, int seg) {
  int steps = std::max(3, seg / 4);
  float len = length(b - a);
  auto p = arc({0, 0}, ra, -PI / 2, 0, steps);
  auto top = arc({0, len}, rb, 0, PI / 2, steps);
  p.insert(p.end(), top.begin(), top.end());
  Mesh m = lathe(p, seg);
  m.rotate(fromTo({0, 1, 0}, normalize(b - a))).move(a);
  return m;
}

Mesh cylinder(float rBottom, float rTop, float h, int seg, float bevel) {
  std::vector<Vec2> p{{0, 0}};
  if (bevel > 0) {
    auto low = arc({rBottom - bevel, bevel}, bevel, -PI / 2, 0, 3);
    p.insert(p.end(), low.begin(), low.end());
    // A top no wider than the bevel has no room for a rounded rim, so the side runs straight to
    // the tip.
    if (rTop > bevel) {
      auto high = arc({rTop - bevel, h - bevel}, bevel, 0, PI / 2, 3);
      p.insert(p.end(), high.begin(), high.end());
    }
  } else {
    p.push_back({rBottom, 0});
    p.push_back({rBottom, 0});
    if (rTop > 0) {
      p.push_back({rTop, h});
      p.push_back({rTop, h});
    }
  }
  p.push_back({0, h});
  return lathe(p, seg);
}

Mesh roundedBox(Vec3 size, float r, int seg) {
  Vec3 h = size * 0.5f;
  r = std::min({r, h.x, h.y, h.z});
  Vec3 inner = h - Vec3{r, r, r};
  auto coords = [&](float half, float in) {
    std::vector<float> t;
    // The tangent spaces the points at equal angles round the edge, 15 degrees apart for seg = 3,
    // each face covering 45 degrees and its neighbour the rest.
    for (int k = 0; k <= seg; ++k) t.push_back(-(in + r * std::tan(PI / 4 * float(seg - k) / float(seg))));
    // With no flat part the two halves meet at 0, and that shared coordinate is left out of the
    // second: 7 values instead of 8 for seg = 3.
    for (int k = in > 1e-6f ? 0 : 1; k <= seg; ++k) t.push_back(in + r * std::tan(PI / 4 * float(k) / float(seg)));
    t.front() = -half;
    t.back() = half;
    return t;
  };
  Mesh m;
  struct Face {
    Vec3 n, u, v;
  };
  // In each row u cross v gives n, which makes the triangles below face outwards.
  const Face faces[6] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                         {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                         {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  for (const Face& f : faces) {
    float hu = dot(h * f.u * f.u, {1, 1, 1}), hv = dot(h * f.v * f.v, {1, 1, 1}), hn = dot(h * f.n * f.n, {1, 1, 1});
    float iu = dot(inner * f.u * f.u, {1, 1, 1}), iv = dot(inner * f.v * f.v, {1, 1, 1});
    auto tu = coords(hu, iu), tv = coords(hv, iv);
    uint32_t base = uint32_t(m.pos.size()), w = uint32_t(tu.size());
    for (float b : tv)
      for (float a : tu) {
        Vec3 p = f.n * hn + f.u * a + f.v * b;
        // The nearest point of the inner box; pushing out from it by r leaves the faces flat and
        // rounds edges and corners.
        Vec3 c{std::clamp(p.x, -inner.x, inner.x), std::clamp(p.y, -inner.y, inner.y), std::clamp(p.z, -inner.z, inner.z)};
        Vec3 n = normalize(p - c);
        m.pos.push_back(c + n * r);
        m.nrm.push_back(n);
        m.uv.push_back({a, b});
      }
    for (uint32_t j = 0; j + 1 < uint32_t(tv.size()); ++j)
      for (uint32_t i = 0; i + 1 < w; ++i) {
        uint32_t a = base + j * w + i, b = a + 1, c = b + w, d = a + w;
        m.idx.insert(m.idx.end(), {a, b, c, a, c, d});
      }
  }
  return m;
}

Mesh tube(const std::vector<Vec3>& path, const std::vector<float>& radius, int seg, bool capped) {
  struct Ring {
    Vec3 centre, n, b, t;
    float r, tilt;  // tilt: how far the normals lean along the tangent (caps)
  };
  size_t count = path.size();
  std::vector<Ring> rings;
  Vec3 prevN{};
  for (size_t i = 0; i < count; ++i) {
    Vec3 t = normalize(path[std::min(i + 1, count - 1)] - path[i > 0 ? i - 1 : 0]);
    // The first ring crosses the tangent with y, or with x when the path runs nearly along y and
    // the product would almost vanish. Later rings take the previous normal less its part along
    // the new tangent, which keeps the tube from twisting.
    Vec3 n = i == 0 ? normalize(std::fabs(t.y) < 0.9f ? cross(t, {0, 1, 0}) : cross(t, {1, 0, 0}))
                    : normalize(prevN - t * dot(prevN, t));
    prevN = n;
    rings.push_back({path[i], n, cross(t, n), t, radius[i], 0});
  }
  if (capped) {
    const int steps = 4;
    Ring first = rings.front(), last = rings.back();
    std::vector<Ring> start, end;
    // Counts down so that the rings run from the tip towards the path; k = 0 would repeat the
    // path's first ring.
    for (int k = steps; k >= 1; --k) {
      float a = PI / 2 * float(k) / float(steps);
      start.push_back({first.centre - first.t * (first.r * std::sin(a)), first.n, first.b, first.t,
                       first.r * std::cos(a), -std::sin(a)});
    }
    for (int k = 1; k <= steps; ++k) {
      float a = PI / 2 * float(k) / float(steps);
      end.push_back({last.centre + last.t * (last.r * std::sin(a)), last.n, last.b, last.t,
                     last.r * std::cos(a), std::sin(a)});
    }
    rings.insert(rings.begin(), start.begin(), start.end());
    rings.insert(rings.end(), end.begin(), end.end());
  }
  Mesh m;
  float v = 0;
  for (size_t i = 0; i < rings.size(); ++i) {
    const Ring& g = rings[i];
    if (i > 0) v += length(g.centre - rings[i - 1].centre);
    for (int j = 0; j <= seg; ++j) {
      float a = 2 * PI * float(j % seg) / float(seg);
      Vec3 radial = g.n * std::cos(a) + g.b * std::sin(a);
      m.pos.push_back(g.centre + radial * g.r);
      m.nrm.push_back(normalize(radial * std::sqrt(std::max(0.f, 1 - g.tilt * g.tilt)) + g.t * g.tilt));
      m.uv.push_back({float(j) / float(seg), v});
    }
  }
  uint32_t w = uint32_t(seg + 1);
  for (uint32_t i = 0; i + 1 < rings.size(); ++i)
    for (uint32_t j = 0; j < uint32_t(seg); ++j) {
      uint32_t a = i * w + j, b = a + 1, c = b + w, d = a + w;
      m.idx.insert(m.idx.end(), {a, b, c, a, c, d});
    }
  return m;
}

Mesh extrude(const std::vector<Vec2>& outline, float depth) {
  Mesh m;
  size_t n = outline.size();
  float hz = depth / 2;
  auto edgeNormal = [&](size_t i) {
    Vec2 a = outline[i], b = outline[(i + 1) % n];
    return normalize(Vec3{b.y - a.y, -(b.x - a.x), 0});
  };
  float around = 0;
  for (size_t i = 0; i < n; ++i) {
    Vec2 a = outline[i], b = outline[(i + 1) % n];
    Vec3 en = edgeNormal(i), prev = edgeNormal((i + n - 1) % n), next = edgeNormal((i + 1) % n);
    // Edges whose normals are within about 45 degrees share a blended normal, so a 12-sided
    // outline looks round while a square keeps hard corners.
    Vec3 na = dot(en, prev) > 0.7f ? normalize(en + prev) : en;
    Vec3 nb = dot(en, next) > 0.7f ? normalize(en + next) : en;
    float len = std::hypot(b.x - a.x, b.y - a.y);
    uint32_t base = uint32_t(m.pos.size());
    m.pos.insert(m.pos.end(), {{a.x, a.y, -hz}, {b.x, b.y, -hz}, {b.x, b.y, hz}, {a.x, a.y, hz}});
    m.nrm.insert(m.nrm.end(), {na, nb, nb, na});
    m.uv.insert(m.uv.end(), {{around, 0}, {around + len, 0}, {around + len, depth}, {around, depth}});
    m.idx.insert(m.idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    around += len;
  }
  Vec2 c{}, lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (auto p : outline) {
    c = {c.x + p.x / float(n), c.y + p.y / float(n)};
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  // Stretches the texture over the outline's bounding box with v = 0 at the top. Both caps use it,
  // so a picture appears mirrored from behind.
  auto capUv = [&](Vec2 p) { return Vec2{(p.x - lo.x) / (hi.x - lo.x), (hi.y - p.y) / (hi.y - lo.y)}; };
  for (float side : {1.f, -1.f}) {
    uint32_t base = uint32_t(m.pos.size());
    m.pos.push_back({c.x, c.y, hz * side});
    m.nrm.push_back({0, 0, side});
    m.uv.push_back(capUv(c));
    for (auto p : outline) {
      m.pos.push_back({p.x, p.y, hz * side});
      m.nrm.push_back({0, 0, side});
      m.uv.push_back(capUv(p));
    }
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t a = base + 1 + i, b = base + 1 + (i + 1) % uint32_t(n);
      if (side > 0)
        m.idx.insert(m.idx.end(), {base, a, b});
      else
        m.idx.insert(m.idx.end(), {base, b, a});
    }
  }
  return m;
}

Mesh quad(float w, float h) {
  Mesh m;
  m.pos = {{-w / 2, -h / 2, 0}, {w / 2, -h / 2, 0}, {w / 2, h / 2, 0}, {-w / 2, h / 2, 0}};
  m.nrm = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  m.uv = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  m.idx = {0, 1, 2, 0, 2, 3};
  return m;
}

Mesh stone(float r, uint32_t seed, float lumpiness, int seg) {
  Mesh m = sphere(r, seg);
  return m.deform([=](Vec3 p) {
    // Dividing by r gives stones of every size the same pattern for the same seed.
    Vec3 d = p * (1.5f / r);
    float k = 1 + lumpiness * (2 * fbm(d.x + 10, d.y + 10, d.z + 10, seed, 3) - 1);
    return p * k;
  });
}

}  // namespace forge
