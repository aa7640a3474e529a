// Triangle meshes with smooth normals and the primitives every model is built from.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "vecmath.h"

namespace forge {

struct Bounds {
  Vec3 min{1e30f, 1e30f, 1e30f}, max{-1e30f, -1e30f, -1e30f};
  void add(Vec3 p);
  Vec3 size() const { return max - min; }
};

struct Mesh {
  std::vector<Vec3> pos, nrm;
  std::vector<Vec2> uv;
  std::vector<uint32_t> idx;
  // Skinning (four joints and weights per vertex); empty when unskinned.
  std::vector<std::array<uint8_t, 4>> joints;
  std::vector<std::array<float, 4>> weights;

  size_t triangles() const { return idx.size() / 3; }
  Mesh& append(const Mesh& o);
  Mesh& transform(const Mat4& m);
  Mesh& move(Vec3 t) { return transform(Mat4::compose(t, {})); }
  Mesh& move(float x, float y, float z) { return move(Vec3{x, y, z}); }
  Mesh& scale(Vec3 s) { return transform(Mat4::compose({}, {}, s)); }
  Mesh& scale(float x, float y, float z) { return scale(Vec3{x, y, z}); }
  Mesh& rotate(Quat q) { return transform(Mat4::compose({}, q)); }
  Mesh& rotateX(float a) { return rotate(forge::rotX(a)); }
  Mesh& rotateY(float a) { return rotate(forge::rotY(a)); }
  Mesh& rotateZ(float a) { return rotate(forge::rotZ(a)); }
  // Moves every vertex by f(position); normals are rebuilt afterwards.
  Mesh& deform(const std::function<Vec3(Vec3)>& f);
  Mesh& flipFaces();
  // Adds the back faces (for cards seen from both sides without a two-sided material).
  Mesh& twoSided();
  // Rebuilds smooth normals, welding vertices that share a position.
  Mesh& smoothNormals();
  Bounds bounds() const;
};

// A surface of revolution around y; the profile lists (radius, height) points. A point repeated
// twice makes a crease there. UV: u = around (0..1), v = distance along the profile in metres.
Mesh lathe(const std::vector<Vec2>& profile, int seg = 24);
Mesh sphere(float r, int seg = 20);
// A capsule standing on y = 0, total height h.
Mesh capsule(float r, float h, int seg = 16);
// A capsule from a to b whose radius goes from ra to rb (limbs, necks, beaks).
Mesh limb(Vec3 a, Vec3 b, float ra, float rb, int seg = 14);
// A cylinder (or cone, rTop = 0) standing on y = 0 with rims rounded at `bevel`.
Mesh cylinder(float rBottom, float rTop, float h, int seg = 20, float bevel = 0);
// A box centred on the origin with every edge rounded at radius r.
Mesh roundedBox(Vec3 size, float r, int seg = 3);
// A tube along a path with a radius per path point; ends closed by rounded caps when `capped`.
Mesh tube(const std::vector<Vec3>& path, const std::vector<float>& radius, int seg = 12, bool capped = true);
// A flat outline (counter-clockwise, star-shaped about its centroid) extruded along z, centred.
Mesh extrude(const std::vector<Vec2>& outline, float depth);
// A w x h rectangle in the xy plane facing +z, centred; uv covers 0..1.
Mesh quad(float w, float h);
// A lumpy rounded stone: a sphere pushed in and out by seeded noise.
Mesh stone(float r, uint32_t seed, float lumpiness = 0.22f, int seg = 20);

}  // namespace forge
