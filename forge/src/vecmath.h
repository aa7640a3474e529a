// Small vector, quaternion and matrix types for building models (y up, models face +z).
#pragma once
#include <array>
#include <cmath>
#include <numbers>

namespace forge {

constexpr float PI = std::numbers::pi_v<float>;

struct Vec2 {
  float x = 0, y = 0;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator*(float k) const { return {x * k, y * k, z * k}; }
  Vec3 operator*(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
  Vec3 operator-() const { return {-x, -y, -z}; }
};

inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalize(Vec3 a) {
  float l = length(a);
  // A vector too short to have a direction becomes +y, so callers get a unit vector rather than a
  // division by zero.
  return l > 1e-12f ? a * (1 / l) : Vec3{0, 1, 0};
}
inline Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  // The axis may have any length, since it is normalised here; a zero axis turns about y.
  static Quat axisAngle(Vec3 axis, float a) {
    Vec3 n = normalize(axis);
    float s = std::sin(a / 2);
    return {n.x * s, n.y * s, n.z * s, std::cos(a / 2)};
  }
  // In a * b, b's rotation is applied first, then a's.
  Quat operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  // Holds only for a unit quaternion. A quarter turn about y has y = w = 0.707: for v = +z, t is
  // (1.41, 0, 0), t * w adds (1, 0, 0) and the last cross product adds (0, 0, -1), leaving +x.
  Vec3 rotate(Vec3 v) const {
    Vec3 q{x, y, z};
    Vec3 t = cross(q, v) * 2;
    return v + t * w + cross(q, t);
  }
};
// The shortest rotation taking unit direction a onto unit direction b.
inline Quat fromTo(Vec3 a, Vec3 b) {
  float d = dot(a, b);
  // For opposite directions the general formula below shrinks to a zero quaternion. Any
  // perpendicular axis serves for the half turn; y replaces x when a lies near x, where the cross
  // product would vanish.
  if (d < -0.99999f) {
    Vec3 axis = std::fabs(a.x) < 0.9f ? cross(a, {1, 0, 0}) : cross(a, {0, 1, 0});
    return Quat::axisAngle(axis, PI);
  }
  Vec3 c = cross(a, b);
  // Adding 1 to the cosine halves the angle once normalised. At right angles this is a unit axis
  // with w = 1, which scales to w = 0.707, the cosine of 45 degrees.
  Quat q{c.x, c.y, c.z, 1 + d};
  float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return {q.x / n, q.y / n, q.z / n, q.w / n};
}
inline Quat rotX(float a) { return Quat::axisAngle({1, 0, 0}, a); }
inline Quat rotY(float a) { return Quat::axisAngle({0, 1, 0}, a); }
inline Quat rotZ(float a) { return Quat::axisAngle({0, 0, 1}, a); }

// Column-major 4x4 matrix, as glTF stores it.
struct Mat4 {
  // Starts as the identity; compose and rigidInverse write only the top three rows and rely on the
  // last staying 0, 0, 0, 1.
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  // The product applies o first, then this matrix.
  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(i, k) * o.at(k, j);
        r.at(i, j) = s;
      }
    return r;
  }
  Vec3 point(Vec3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
  }
  // Leaves the translation out. The result keeps the matrix's scale, so it may need normalising.
  Vec3 direction(Vec3 d) const {
    return {at(0, 0) * d.x + at(0, 1) * d.y + at(0, 2) * d.z, at(1, 0) * d.x + at(1, 1) * d.y + at(1, 2) * d.z,
            at(2, 0) * d.x + at(2, 1) * d.y + at(2, 2) * d.z};
  }
  static Mat4 compose(Vec3 t, Quat q, Vec3 s = {1, 1, 1}) {
    Mat4 r;
    // Each column is a rotated axis times its scale, so points are scaled first, then rotated,
    // then moved.
    Vec3 cols[3] = {q.rotate({1, 0, 0}) * s.x, q.rotate({0, 1, 0}) * s.y, q.rotate({0, 0, 1}) * s.z};
    for (int c = 0; c < 3; ++c) {
      r.at(0, c) = cols[c].x;
      r.at(1, c) = cols[c].y;
      r.at(2, c) = cols[c].z;
    }
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
  }
  // Inverse of a rigid transform (rotation + translation), all the skeleton needs.
  Mat4 rigidInverse() const {
    Mat4 r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.at(i, j) = at(j, i);
    // The transpose undoes the rotation, so the offset must be turned by it before being negated.
    // Any scale would be applied again rather than undone.
    Vec3 t{at(0, 3), at(1, 3), at(2, 3)};
    Vec3 inv = r.direction(t);
    r.at(0, 3) = -inv.x;
    r.at(1, 3) = -inv.y;
    r.at(2, 3) = -inv.z;
    return r;
  }
};

}  // namespace forge
