// Building blocks of the valley's meshes: a growing mesh, the shapes the structures are made of
// (boxes, rounded boxes, cylinders, tubes, plates) and the sweeps along lanes.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "vz/meshes.h"
#include "vz/vec3.h"

namespace vz {

Vec3 normalized(Vec3 a);
Vec3 crossV(Vec3 a, Vec3 b);

// Where a shape goes: turned by `yaw` about the vertical (local +z to (sin yaw, cos yaw)), then moved.
struct Place {
  Vec3 at;
  double yaw = 0;
  Vec3 apply(Vec3 p) const;
  Vec3 turn(Vec3 n) const;
};

class MeshBuilder {
 public:
  explicit MeshBuilder(MeshData& m) : m_(m) {}
  uint32_t vertex(Vec3 p, Vec3 n, double u, double v);
  uint32_t vertex(Vec3 p, double u, double v) { return vertex(p, {0, 1, 0}, u, v); }
  void tri(uint32_t a, uint32_t b, uint32_t c);
  // A triangle wound so that it faces along `out`.
  void triFacing(uint32_t a, uint32_t b, uint32_t c, Vec3 out);
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { tri(a, b, c), tri(a, c, d); }
  uint32_t count() const { return static_cast<uint32_t>(m_.position.size() / 3); }
  // Adds another mesh moved into place (positions and normals; texture coordinates as they are).
  void add(const MeshData& shape, const Place& place);

 private:
  MeshData& m_;
};
Vec3 vertexAt(const MeshData& m, uint32_t i);

// An sRGB colour written 0xRRGGBB, in the renderer's linear working space.
std::array<double, 3> linearColour(uint32_t hex);

// Area-weighted vertex normals from the triangles, as an engine computes them for indexed geometry.
void computeNormals(MeshData& m);
// Turns every triangle whose corners run clockwise seen from above so that it faces up.
void faceUp(MeshData& m);
// Appends b to a (same attributes).
void append(MeshData& a, const MeshData& b);

// Shapes centred on the origin; texture coordinates in metres along each face.
MeshData boxShape(double w, double h, double d);
// A box whose edges are rounded at radius r in `seg` steps.
MeshData roundedBoxShape(double w, double h, double d, double r, int seg = 4);
// Radius rTop at y = h/2, rBottom at y = -h/2, capped at both ends.
MeshData cylinderShape(double rTop, double rBottom, double h, int sides);
// A w x h plate in the x-y plane facing +z; u and v from 0 to 1 unless given.
MeshData plateShape(double w, double h, double v0 = 0, double v1 = 1);
// A round tube through the points (already smooth), its ends capped.
MeshData tubeShape(const std::vector<Vec3>& pts, double radius, int sides);

// A strip `cross` cells wide along a polyline: each row spans the width along the side normal of the
// local tangent; height(k, p) places each vertex, uv(k, u, d) gives its texture coordinate (u across
// from 0 to 1, d the running distance). Normals from the triangles, which face up.
using StripHeight = std::function<double(size_t k, Vec2 p)>;
using StripUv = std::function<std::array<double, 2>(size_t k, double u, double d)>;
MeshData strip(const std::vector<Vec2>& pts, double w, int cross, const StripHeight& height, const StripUv& uv);
// A strip whose texture repeats every vScale metres along it.
MeshData ribbon(const std::vector<Vec2>& pts, const StripHeight& height, double w, double vScale, int cross = 4);

}  // namespace vz
