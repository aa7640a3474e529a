/*
 * Builds compound meshes by shaping parts at the origin, then turning and moving them, so the
 * order of the transforms matters. The functions share no state and return their results by value.
 * canopy also advances the caller's rng, so its shape depends on the draws made before it.
 */
#include "shapes.h"

namespace forge {

Mesh canopy(Seeded& rng, Vec3 centre, Vec3 radii, int blobs, int seg) {
  Mesh m;
  for (int i = 0; i < blobs; ++i) {
    // The first blob fills the core; the rest sit round it, higher ones a little smaller.
    Vec3 dir = i == 0 ? Vec3{} : normalize({rng.range(-1, 1), rng.range(-0.5f, 0.9f), rng.range(-1, 1)});
    float r = i == 0 ? 0.78f : rng.range(0.48f, 0.62f);
    // Smaller blobs sit further out: r = 0.5 puts the centre 0.575 of the radii away. The first
    // has a zero dir and stays at centre.
    Vec3 at = centre + dir * radii * (1 - r) * 1.15f;
    Vec3 size = radii * r;
    Mesh blob = stone(1, uint32_t(rng.next()), 0.1f, seg);
    m.append(blob.scale(size).move(at));
  }
  return m;
}

Mesh crossedCards(float w, float h, int n, float lean) {
  Mesh m;
  for (int i = 0; i < n; ++i) {
    Mesh card = quad(w, h);
    // Leaning before yawing makes each card lean in its own direction. The yaws cover only half a
    // turn, since an upright card at PI would lie in the first one's plane: n = 3 gives 0, 60 and
    // 120 degrees.
    card.move(0, h / 2, 0).rotateX(-lean).rotateY(PI * float(i) / float(n));
    // Upward normals light the cards like the ground they grow from, not like flat walls.
    for (auto& nr : card.nrm) nr = normalize(nr * 0.35f + Vec3{0, 1, 0});
    m.append(card);
  }
  return m;
}

Mesh flatCard(Vec3 at, float size, float tilt, float yaw) {
  Mesh card = quad(size, size);
  card.rotateX(-PI / 2 + tilt).rotateY(yaw).move(at);
  return card;
}

std::vector<Vec3> bowedPath(Vec3 a, Vec3 b, Vec3 side, float bow, int n) {
  std::vector<Vec3> p;
  for (int i = 0; i <= n; ++i) {
    float t = float(i) / float(n);
    // The factor 4t(1 - t) is 0 at both ends and 1 midway, so a and b stay fixed. n must be at
    // least 1, as t divides by it.
    p.push_back(lerp(a, b, t) + side * (bow * 4 * t * (1 - t)));
  }
  return p;
}

Mesh frond(float len, float w, float taper) {
  Mesh m;
  const int n = 6;
  for (int i = 0; i <= n; ++i) {
    float t = float(i) / n, a = 0.5f + 1.0f * t;  // leans out more toward the tip
    float out = len * 0.75f * (1 - std::cos(a * t)) + len * 0.3f * t, up = len * std::sin(a) * t * 0.85f;
    float half = w / 2 * (1 - taper * t);
    Vec3 c{0, up, out};
    m.pos.push_back(c + Vec3{-half, 0, 0});
    m.pos.push_back(c + Vec3{half, 0, 0});
    m.nrm.push_back({0, 1, 0});
    m.nrm.push_back({0, 1, 0});
    m.uv.push_back({0, 1 - t});
    m.uv.push_back({1, 1 - t});
    if (i < n) {
      // Row i owns vertices 2i and 2i + 1. The triangles join it to the row pushed next, so the
      // last row adds none.
      uint32_t b = uint32_t(2 * i);
      m.idx.insert(m.idx.end(), {b, b + 2, b + 3, b, b + 3, b + 1});
    }
  }
  return m;
}

Mesh tyre(float r, float width) {
  // The corners are quarter circles of radius e, which leaves a flat tread 0.3 of the width
  // between them.
  float e = width * 0.35f, h = width / 2;
  std::vector<Vec2> profile{{r * 0.55f, -h}};
  for (int k = 0; k <= 3; ++k) {
    float a = -PI / 2 + PI / 2 * float(k) / 3;
    profile.push_back({r - e + e * std::cos(a), -h + e + e * std::sin(a)});
  }
  for (int k = 0; k <= 3; ++k) {
    float a = PI / 2 * float(k) / 3;
    profile.push_back({r - e + e * std::cos(a), h - e + e * std::sin(a)});
  }
  profile.push_back({r * 0.55f, h});
  Mesh m = lathe(profile, 20);
  return m.rotateZ(PI / 2);
}

Mesh hubcap(float r, float width) {
  Mesh m = cylinder(r * 0.58f, r * 0.45f, width * 0.56f, 16, width * 0.12f);
  return m.move(0, -width * 0.28f, 0).rotateZ(PI / 2);
}

}  // namespace forge
