/*
 * Checks the geometry the shape builders return, straight from their vertices, normals and
 * indices. One test runs a table of shapes through the same winding and normal checks, the other
 * measures a box's bounds; they share no state.
 */
#include "mesh.h"

#include <gtest/gtest.h>

#include "shapes.h"

using namespace forge;

// Every primitive must face outward: each triangle's winding agrees with its vertex normals, or
// back-face culling would hide the surface in the game.
TEST(Primitives, FaceOutwardWithUnitNormals) {
  const std::pair<const char*, Mesh> cases[] = {
      {"sphere", sphere(1, 16)},
      {"capsule", capsule(0.3f, 1.2f)},
      {"limb", limb({0, 0, 0}, {0.3f, 1, 0.2f}, 0.2f, 0.1f)},
      {"cylinder", cylinder(0.5f, 0.3f, 1)},
      {"bevelled cylinder", cylinder(0.5f, 0.5f, 1, 20, 0.1f)},
      {"cone", cylinder(0.5f, 0, 1)},
      {"rounded box", roundedBox({1, 2, 3}, 0.2f)},
      {"tube", tube({{0, 0, 0}, {0, 1, 0}, {1, 2, 0}}, {0.2f, 0.2f, 0.1f})},
      {"extrusion", extrude({{-1, 0}, {1, 0}, {0, 1}}, 0.5f)},
      {"stone", stone(1, 3)},
      {"tyre", tyre(0.4f, 0.25f)},
      {"mirrored box", roundedBox({1, 1, 1}, 0.1f).scale(-1, 1, 1)},
  };
  for (const auto& [name, m] : cases) {
    // Stops the test on a mismatch, because the loop below uses one index for both arrays.
    ASSERT_EQ(m.pos.size(), m.nrm.size()) << name;
    for (const Vec3& n : m.nrm) EXPECT_NEAR(length(n), 1, 1e-4) << name;
    int against = 0;
    for (size_t t = 0; t < m.idx.size(); t += 3) {
      Vec3 a = m.pos[m.idx[t]], b = m.pos[m.idx[t + 1]], c = m.pos[m.idx[t + 2]];
      Vec3 face = cross(b - a, c - a);
      // A triangle with no area has no facing to compare.
      if (length(face) < 1e-9f) continue;
      // The sum needs no normalising, as only the sign of the dot product counts.
      Vec3 n = m.nrm[m.idx[t]] + m.nrm[m.idx[t + 1]] + m.nrm[m.idx[t + 2]];
      if (dot(face, n) <= 0) ++against;
    }
    EXPECT_EQ(against, 0) << name;
  }
}

TEST(Primitives, RoundedBoxKeepsItsSize) {
  // Rounding must stay within the given size, so the extremes are half of 1, 2 and 3.
  Bounds b = roundedBox({1, 2, 3}, 0.3f).bounds();
  EXPECT_NEAR(b.min.x, -0.5f, 1e-5);
  EXPECT_NEAR(b.max.y, 1.0f, 1e-5);
  EXPECT_NEAR(b.max.z, 1.5f, 1e-5);
}
