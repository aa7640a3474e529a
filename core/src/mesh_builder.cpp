/*
 * Builds triangle meshes from code and provides the helpers that join them and set their winding
 * and normals. The shape functions append vertices through a MeshBuilder and then refer to them by
 * index, so joining two meshes means shifting the second one's indices. Their triangles are wound
 * so that the cross product of the first two edges points outward, the same convention
 * computeNormals and faceUp use.
 */
#include "mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vz/fmath.h"

namespace vz {

namespace {
constexpr double kPi = std::numbers::pi;
double dot3(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

Vec3 vertexAt(const MeshData& m, uint32_t i) {
  return {m.position[3 * i], m.position[3 * i + 1], m.position[3 * i + 2]};
}

// A zero vector comes back unchanged, which avoids a division by zero.
Vec3 normalized(Vec3 a) {
  double l = std::sqrt(dot3(a, a));
  return l > 0 ? a * (1 / l) : a;
}

Vec3 crossV(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Rotates about the y axis: a yaw of 90 degrees takes (0, 0, 1) to (1, 0, 0).
Vec3 Place::turn(Vec3 n) const {
  double c = fm::cos(yaw), s = fm::sin(yaw);
  return {n.x * c + n.z * s, n.y, -n.x * s + n.z * c};
}

// Turning before moving spins the shape about its own origin, not the world's.
Vec3 Place::apply(Vec3 p) const { return turn(p) + at; }

uint32_t MeshBuilder::vertex(Vec3 p, Vec3 n, double u, double v) {
  const uint32_t i = count();
  m_.position.insert(m_.position.end(), {float(p.x), float(p.y), float(p.z)});
  m_.normal.insert(m_.normal.end(), {float(n.x), float(n.y), float(n.z)});
  m_.uv.insert(m_.uv.end(), {float(u), float(v)});
  return i;
}

void MeshBuilder::tri(uint32_t a, uint32_t b, uint32_t c) { m_.index.insert(m_.index.end(), {a, b, c}); }

// The three vertices must already be in the mesh, as their positions decide the winding. A
// triangle without area gives 0 and keeps its order.
void MeshBuilder::triFacing(uint32_t a, uint32_t b, uint32_t c, Vec3 out) {
  Vec3 pa = vertexAt(m_, a), n = crossV(vertexAt(m_, b) - pa, vertexAt(m_, c) - pa);
  if (dot3(n, out) < 0) std::swap(b, c);
  tri(a, b, c);
}

// Normals are turned but not moved. Only positions, normals, uvs and indices are carried over, and
// `shape` must not be the mesh being built, which grows during the loop.
void MeshBuilder::add(const MeshData& shape, const Place& place) {
  const uint32_t base = count();
  for (size_t i = 0; i < shape.vertexCount(); ++i) {
    Vec3 p = place.apply(vertexAt(shape, static_cast<uint32_t>(i)));
    Vec3 n = place.turn({shape.normal[3 * i], shape.normal[3 * i + 1], shape.normal[3 * i + 2]});
    vertex(p, n, shape.uv[2 * i], shape.uv[2 * i + 1]);
  }
  for (uint32_t i : shape.index) m_.index.push_back(base + i);
}

// Converts sRGB bytes to linear light. A byte of 10 (0.039) takes the straight part near black, 11
// (0.043) the power curve.
std::array<double, 3> linearColour(uint32_t hex) {
  auto channel = [](uint32_t v) {
    double c = v / 255.0;
    return c < 0.04045 ? c * 0.0773993808 : fm::pow(c * 0.9478672986 + 0.0521327014, 2.4);
  };
  return {channel(hex >> 16 & 255), channel(hex >> 8 & 255), channel(hex & 255)};
}

void computeNormals(MeshData& m) {
  std::vector<double> acc(m.position.size(), 0.0);
  for (size_t t = 0; t + 2 < m.index.size(); t += 3) {
    uint32_t ia = m.index[t], ib = m.index[t + 1], ic = m.index[t + 2];
    Vec3 a = vertexAt(m, ia), n = crossV(vertexAt(m, ib) - a, vertexAt(m, ic) - a);
    for (uint32_t i : {ia, ib, ic}) {
      // The cross product's length is twice the triangle's area, so larger triangles weigh more in
      // a shared normal. A vertex in no triangle ends with a zero normal.
      acc[3 * i] += n.x, acc[3 * i + 1] += n.y, acc[3 * i + 2] += n.z;
    }
  }
  m.normal.resize(m.position.size());
  for (size_t i = 0; i < acc.size(); i += 3) {
    Vec3 n = normalized({acc[i], acc[i + 1], acc[i + 2]});
    m.normal[i] = float(n.x), m.normal[i + 1] = float(n.y), m.normal[i + 2] = float(n.z);
  }
}

void faceUp(MeshData& m) {
  for (size_t t = 0; t + 2 < m.index.size(); t += 3) {
    Vec3 a = vertexAt(m, m.index[t]), u = vertexAt(m, m.index[t + 1]) - a, v = vertexAt(m, m.index[t + 2]) - a;
    // This is the y part of the edges' cross product. Edges (1, 0, 0) and (0, 0, 1) give -1, so
    // the triangle is flipped; a vertical one gives 0 and is left alone.
    if (u.z * v.x - u.x * v.z < 0) std::swap(m.index[t + 1], m.index[t + 2]);
  }
}

void append(MeshData& a, const MeshData& b) {
  // Read before the positions grow: with 10 vertices in `a`, index 3 of `b` becomes 13. The arrays
  // are joined without padding, so an attribute that only `b` has would start at `a`'s first
  // vertex.
  const uint32_t base = static_cast<uint32_t>(a.vertexCount());
  a.position.insert(a.position.end(), b.position.begin(), b.position.end());
  a.normal.insert(a.normal.end(), b.normal.begin(), b.normal.end());
  a.uv.insert(a.uv.end(), b.uv.begin(), b.uv.end());
  a.color.insert(a.color.end(), b.color.begin(), b.color.end());
  a.detail.insert(a.detail.end(), b.detail.begin(), b.detail.end());
  a.roughness.insert(a.roughness.end(), b.roughness.begin(), b.roughness.end());
  for (uint32_t i : b.index) a.index.push_back(base + i);
}

namespace {

// The six faces of a box: outward normal and two axes with u x v = n.
struct Face {
  Vec3 n, u, v;
};
constexpr Face kFaces[6] = {
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};

Vec3 scaled(Vec3 a, Vec3 k) { return {a.x * k.x, a.y * k.y, a.z * k.z}; }
double signOf(double v) { return v < 0 ? -1 : 1; }

// A face grid of (S + 1)^2 points of the unit cube, each mapped by `shape` to a position and normal.
template <class Shape>
MeshData cubeGrid(int S, Shape shape) {
  MeshData m;
  MeshBuilder b(m);
  for (const Face& f : kFaces) {
    // Faces share no vertices, so each keeps its own normals and uvs along the box's edges.
    const uint32_t base = b.count();
    for (int iv = 0; iv <= S; ++iv)
      for (int iu = 0; iu <= S; ++iu) {
        Vec3 p = f.n * 0.5 + f.u * (-0.5 + double(iu) / S) + f.v * (-0.5 + double(iv) / S);
        auto [pos, nrm] = shape(p, f.n);
        // The uvs are in mesh units, not 0 to 1: a box 4 wide runs from -2 to 2 across its front.
        b.vertex(pos, nrm, dot3(pos, f.u), dot3(pos, f.v));
      }
    for (int iv = 0; iv < S; ++iv)
      for (int iu = 0; iu < S; ++iu) {
        uint32_t a = base + iv * (S + 1) + iu;
        b.quad(a, a + 1, a + S + 2, a + S + 1);
      }
  }
  return m;
}

}  // namespace

MeshData boxShape(double w, double h, double d) {
  Vec3 size{w, h, d};
  return cubeGrid(1, [&](Vec3 p, Vec3 n) { return std::pair{scaled(p, size), n}; });
}

// Each grid point is pushed out from the inner box by the radius, the middle band of every face
// collapsing flat (the grid has an odd number of steps, so no point sits on a mid-plane).
MeshData roundedBoxShape(double w, double h, double d, double r, int seg) {
  // Caps the radius at half the shortest side so the inner box can't turn negative: 4 x 2 x 1 with
  // r = 0.8 uses 0.5.
  r = std::min({w / 2, h / 2, d / 2, r});
  const int S = 2 * seg + 1;
  const double halfStep = 0.5 / S;
  Vec3 inner{w / 2 - r, h / 2 - r, d / 2 - r};
  return cubeGrid(S, [&](Vec3 p, Vec3) {
    Vec3 sign{signOf(p.x), signOf(p.y), signOf(p.z)};
    // With seg = 1 the grid coordinates are -1/2, -1/6, 1/6 and 1/2, and halfStep is 1/6.
    // Subtracting it leaves -1/3, 0, 0 and 1/3, so the middle pair share a direction and the band
    // between them is flat.
    Vec3 n = normalized(p - sign * halfStep);
    return std::pair{scaled(sign, inner) + n * r, n};
  });
}

MeshData cylinderShape(double rTop, double rBottom, double h, int sides) {
  MeshData m;
  MeshBuilder b(m);
  // Tilts the side normals on a cone: radii 1 and 2 over a height of 2 give 0.5. The height must
  // not be zero.
  const double slope = (rBottom - rTop) / h;
  for (int row = 0; row < 2; ++row) {
    double r = row ? rBottom : rTop, y = row ? -h / 2 : h / 2;
    // One column more than there are sides: the last repeats the first position with u = 1, so the
    // texture closes without running backwards.
    for (int i = 0; i <= sides; ++i) {
      double a = 2 * kPi * i / sides, s = fm::sin(a), c = fm::cos(a);
      b.vertex({r * s, y, r * c}, normalized({s, slope, c}), double(i) / sides, 1 - row);
    }
  }
  for (int i = 0; i < sides; ++i) {
    uint32_t a = i, bb = sides + 1 + i, c = bb + 1, d = i + 1;
    b.tri(a, bb, d), b.tri(bb, c, d);
  }
  for (int top = 1; top >= 0; --top) {
    double r = top ? rTop : rBottom, y = top ? h / 2 : -h / 2;
    // The caps get vertices of their own because their normals differ from the side's at the rim.
    uint32_t centre = b.vertex({0, y, 0}, {0, top ? 1.0 : -1.0, 0}, 0.5, 0.5);
    for (int i = 0; i <= sides; ++i) {
      double a = 2 * kPi * i / sides;
      b.vertex({r * fm::sin(a), y, r * fm::cos(a)}, {0, top ? 1.0 : -1.0, 0}, 0.5, 0.5);
    }
    for (int i = 0; i < sides; ++i) {
      uint32_t v0 = centre + 1 + i, v1 = v0 + 1;
      top ? b.tri(centre, v0, v1) : b.tri(centre, v1, v0);
    }
  }
  return m;
}

MeshData plateShape(double w, double h, double v0, double v1) {
  MeshData m;
  MeshBuilder b(m);
  const Vec3 n{0, 0, 1};
  // C++ leaves the order of these vertex calls open, so the storage order may vary, but each
  // returns its own index and the corners still reach quad in the right order.
  b.quad(b.vertex({-w / 2, -h / 2, 0}, n, 0, v0), b.vertex({w / 2, -h / 2, 0}, n, 1, v0),
         b.vertex({w / 2, h / 2, 0}, n, 1, v1), b.vertex({-w / 2, h / 2, 0}, n, 0, v1));
  return m;
}

// Rings carried along the points by parallel transport, so the tube never twists.
MeshData tubeShape(const std::vector<Vec3>& pts, double radius, int sides) {
  MeshData m;
  MeshBuilder b(m);
  const size_t n = pts.size();
  std::vector<Vec3> T(n), N(n), B(n);
  // Uses the neighbours on both sides, or the point itself at an end. The list must not be empty,
  // since T[0] is read next.
  for (size_t i = 0; i < n; ++i) T[i] = normalized(pts[std::min(i + 1, n - 1)] - pts[i ? i - 1 : 0]);
  // Picks an axis well away from the first tangent; a parallel one would leave nothing after the
  // projection below.
  Vec3 up = std::fabs(T[0].y) < 0.9 ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
  Vec3 prev = normalized(up - T[0] * dot3(up, T[0]));
  for (size_t i = 0; i < n; ++i) {
    // Removes the part of the previous normal that lies along the new tangent, which keeps the
    // ring square to the path with the least turn.
    N[i] = normalized(prev - T[i] * dot3(prev, T[i]));
    B[i] = crossV(T[i], N[i]);
    prev = N[i];
  }
  double along = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i) along += std::sqrt(dot3(pts[i] - pts[i - 1], pts[i] - pts[i - 1]));
    for (int j = 0; j <= sides; ++j) {
      double a = 2 * kPi * j / sides;
      Vec3 dir = N[i] * fm::cos(a) + B[i] * fm::sin(a);
      b.vertex(pts[i] + dir * radius, dir, along, double(j) / sides);
    }
  }
  const uint32_t ring = sides + 1;
  for (uint32_t i = 0; i + 1 < n; ++i)
    for (uint32_t j = 0; j < uint32_t(sides); ++j) {
      uint32_t a = i * ring + j, bb = a + ring, c = bb + 1, d = a + 1;
      b.tri(a, d, bb), b.tri(bb, d, c);
    }
  for (int end = 0; end < 2; ++end) {
    size_t i = end ? n - 1 : 0;
    Vec3 out = end ? T[i] : T[i] * -1;
    uint32_t centre = b.vertex(pts[i], out, 0, 0);
    for (int j = 0; j <= sides; ++j) {
      double a = 2 * kPi * j / sides;
      b.vertex(pts[i] + (N[i] * fm::cos(a) + B[i] * fm::sin(a)) * radius, out, 0, 0);
    }
    for (uint32_t j = 0; j < uint32_t(sides); ++j) {
      uint32_t v0 = centre + 1 + j, v1 = v0 + 1;
      // The start cap faces backwards along the path, so its winding is reversed.
      end ? b.tri(centre, v0, v1) : b.tri(centre, v1, v0);
    }
  }
  return m;
}

}  // namespace vz
