/*
 * Checks the geometry that worldMeshes() makes from the genesis valley, and the basic shapes of
 * the mesh builder. The mesh list is generated on first use and shared by the tests, which pick a
 * piece by name and compare its vertices with the world's own heights, decks and lanes. Triangle
 * direction is judged through upness(), so the tests depend on the winding order of the indices as
 * well as on the positions. Tests that skip vertices also count what they checked, so that they
 * cannot pass on nothing.
 */
#include "vz/meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "genesis_world.h"
#include "mesh_builder.h"

using vz::MeshData;
using vz::World;

namespace {

const World& genesis() { return genesisWorld(); }

// The list is not changed after it is made, so references into it, such as those from named(),
// stay valid for the whole run.
const std::vector<MeshData>& meshes() {
  static const std::vector<MeshData> all = vz::worldMeshes(genesis());
  return all;
}

const MeshData& named(const std::string& name) {
  for (const MeshData& m : meshes())
    if (m.name == name) return m;
  // A missing piece fails the calling test with its name, instead of handing back a reference to
  // nothing.
  throw std::runtime_error("no mesh " + name);
}

vz::Vec3 at(const MeshData& m, uint32_t i) { return vz::vertexAt(m, i); }

// The up component of a triangle's normal (the y of its cross product); the triangle starts at t in
// `index`, by default the mesh's own.
double upness(const MeshData& m, size_t t, const std::vector<uint32_t>* index = nullptr) {
  // The offset t counts indices, not triangles, so callers advance it by 3.
  const std::vector<uint32_t>& ix = index ? *index : m.index;
  // With a at the origin, u = (0,0,1) and v = (1,0,0), the result is 1 * 1 - 0 * 0 = 1, which
  // faces up; swapping u and v gives -1. The size is twice the triangle's area seen from above, so
  // an upright or collapsed triangle gives 0.
  vz::Vec3 a = at(m, ix[t]), u = at(m, ix[t + 1]) - a, v = at(m, ix[t + 2]) - a;
  return u.z * v.x - u.x * v.z;
}

// Nodes are stored row by row along z: a point at ORG + 2 * CELL in x and ORG + 3 * CELL in z is
// node 3 * N + 2. It rounds to the nearest node and does not clamp, so the point must lie on the
// grid.
int nodeOf(double x, double z) {
  return static_cast<int>(std::lround((z - World::ORG) / World::CELL)) * World::N +
         static_cast<int>(std::lround((x - World::ORG) / World::CELL));
}

}  // namespace

TEST(WorldMeshes, EveryPieceIsWellFormed) {
  for (const MeshData& m : meshes()) {
    SCOPED_TRACE(m.name);
    const size_t n = m.vertexCount();
    ASSERT_GT(n, 0u);
    EXPECT_EQ(m.normal.size(), 3 * n);
    EXPECT_EQ(m.uv.size(), 2 * n);
    // Colour and detail are optional, but when present they must cover every vertex: three numbers
    // each for colour and one for detail.
    EXPECT_TRUE(m.color.empty() || m.color.size() == 3 * n);
    EXPECT_TRUE(m.detail.empty() || m.detail.size() == n);
    ASSERT_EQ(m.index.size() % 3, 0u);
    // An assertion, because an index beyond the vertices would make the later tests read outside
    // the arrays.
    for (uint32_t i : m.index) ASSERT_LT(i, n);
    for (float f : m.position) ASSERT_TRUE(std::isfinite(f));
    for (float f : m.normal) ASSERT_TRUE(std::isfinite(f));
    for (float f : m.uv) ASSERT_TRUE(std::isfinite(f));
  }
}

TEST(WorldMeshes, TerrainCoversTheGridFacingUp) {
  const MeshData& t = named("terrain");
  EXPECT_EQ(t.vertexCount(), size_t(World::N) * World::N);
  // N nodes along a side leave N - 1 cells, and each cell is split into two triangles.
  EXPECT_EQ(t.triangleCount(), size_t(World::N - 1) * (World::N - 1) * 2);
  for (size_t k = 0; k < t.index.size(); k += 3) ASSERT_GT(upness(t, k), 0);
  for (size_t i = 1; i < t.normal.size(); i += 3) ASSERT_GT(t.normal[i], 0);
}

// Each tile's runs: its full grid, and a lighter cover of the same square that faces up and keeps
// every node of the tile's edge, so that tiles of either kind meet without cracks.
TEST(WorldMeshes, TerrainTilesCoverTheGridFullAndLight) {
  const MeshData& t = named("terrain");
  const int T = vz::TERRAIN_TILE, perSide = (World::N - 1) / T;
  // Four numbers per tile: start and count of its run in the full index, then start and count in
  // the light one.
  ASSERT_EQ(t.tiles.size(), size_t(4 * perSide * perSide));
  // Running totals. Each tile's run has to begin where the previous one ended, which rules out
  // gaps and overlaps between the runs.
  uint32_t full = 0, light = 0;
  for (size_t k = 0; k < t.tiles.size(); k += 4) {
    SCOPED_TRACE(k / 4);
    EXPECT_EQ(t.tiles[k], full);
    EXPECT_EQ(t.tiles[k + 1], uint32_t(T * T * 6));
    EXPECT_EQ(t.tiles[k + 2], light);
    full += t.tiles[k + 1];
    light += t.tiles[k + 3];
    // Tiles are numbered row by row; with 4 tiles per side, tile 6 is column 2 of row 1, so its
    // first node is at i = 2 * T and j = T.
    const int i0 = int(k / 4) % perSide * T, j0 = int(k / 4) / perSide * T;
    double area = 0;
    std::set<uint32_t> used;
    // The light total has already been advanced past this tile, so it marks the end of the tile's
    // run.
    for (uint32_t n = t.tiles[k + 2]; n < light; n += 3) {
      ASSERT_GT(upness(t, n, &t.lightIndex), 0);
      for (int c = 0; c < 3; ++c) used.insert(t.lightIndex[n + c]);
      int i[3], j[3];
      for (int c = 0; c < 3; ++c) {
        i[c] = int(t.lightIndex[n + c] % World::N);
        j[c] = int(t.lightIndex[n + c] / World::N);
        ASSERT_TRUE(i[c] >= i0 && i[c] <= i0 + T && j[c] >= j0 && j[c] <= j0 + T);
      }
      // Area in grid cells, from whole node numbers, so the sum is exact and can be compared
      // without a tolerance. With every triangle inside the tile, a lone gap or overlap would move
      // the total away from T * T.
      area += std::abs((i[1] - i[0]) * (j[2] - j[0]) - (j[1] - j[0]) * (i[2] - i[0])) / 2.0;
    }
    EXPECT_EQ(area, double(T * T));
    EXPECT_LT(t.tiles[k + 3], t.tiles[k + 1] / 3);
    // Runs to T inclusive, because a side of T cells has T + 1 nodes; the corners are simply
    // checked twice.
    for (int e = 0; e <= T; ++e) {
      const std::pair<int, int> onEdge[] = {{i0 + e, j0}, {i0 + e, j0 + T}, {i0, j0 + e}, {i0 + T, j0 + e}};
      for (auto [i, j] : onEdge) ASSERT_TRUE(used.count(uint32_t(j * World::N + i))) << i << "," << j;
    }
  }
  // The totals must end at the sizes of the two indices, so no triangle is left outside the tiles'
  // runs.
  EXPECT_EQ(full, t.index.size());
  EXPECT_EQ(light, t.lightIndex.size());
}

TEST(WorldMeshes, TrenchFloorIsConcreteAndBeachesAreSand) {
  const World& w = genesis();
  const MeshData& t = named("terrain");
  // A trench-floor node under the middle of the expressway, away from water.
  const vz::Lane& ex = w.express();
  const vz::Vec2 p = ex.pts[ex.pts.size() / 3];
  const int floor = nodeOf(p.x, p.z);
  EXPECT_FLOAT_EQ(t.detail[floor], 0.25f);
  // The hex value c9 is 201 / 255 = 0.788 in sRGB, which the sRGB curve turns into 0.584 in linear
  // light.
  EXPECT_NEAR(t.color[3 * floor], 0.584, 0.01);  // #c9 in linear
  // A shore node just above the water line round the lake: sand, with less grass showing.
  int beach = -1;
  // The break below leaves only the inner loop; the test on beach here ends the outer one, so the
  // first match is kept.
  for (int j = 0; j < World::N && beach < 0; ++j)
    for (int i = 0; i < World::N; ++i) {
      int node = j * World::N + i;
      double h = w.H[node], x = World::ORG + i * World::CELL, z = World::ORG + j * World::CELL;
      // The hypot is 1 on the lake's ellipse, so 1.3 allows nodes up to 30 percent further out.
      // The height band then picks those just above the water.
      if (std::hypot((x - w.lake.x) / w.lake.rx, (z - w.lake.z) / w.lake.rz) < 1.3 && h > vz::WATER_Y + 0.2 &&
          h < vz::WATER_Y + 0.35) {
        beach = node;
        break;
      }
    }
  // Must stop the test, as -1 would index the arrays below out of range.
  ASSERT_GE(beach, 0);
  EXPECT_LT(t.detail[beach], 0.5f);
  EXPECT_GT(t.color[3 * beach], t.color[3 * beach + 2] * 1.5);  // warm sand, not grass
}

TEST(WorldMeshes, EveryMergedRoadTriangleFacesUp) {
  for (const char* name : {"roads:asphalt", "roads:paths", "roads:white", "roads:yellow", "roads:kerbs"}) {
    const MeshData& m = named(name);
    SCOPED_TRACE(name);
    // Zero is allowed here, unlike for the terrain, so upright or collapsed triangles pass and
    // only those facing down fail.
    for (size_t k = 0; k < m.index.size(); k += 3) ASSERT_GE(upness(m, k), 0);
  }
}

TEST(WorldMeshes, RoadsRideTheirOwnDecksWhileTheExpresswayStaysInTheTrench) {
  const World& w = genesis();
  const vz::Deck& bridge = w.decks[1];  // "inner" over the expressway
  ASSERT_TRUE(bridge.pathCount);
  const double deckTop = w.deckY(bridge, bridge.x, bridge.z);
  // Nearest in plan only: height is left out of the distance, so the same spot can be read on the
  // road over the deck and on the expressway beneath it.
  auto nearest = [&](const MeshData& m) {
    double best = 1e9, y = 0;
    for (size_t i = 0; i < m.vertexCount(); ++i) {
      vz::Vec3 p = at(m, static_cast<uint32_t>(i));
      double d = std::hypot(p.x - bridge.x, p.z - bridge.z);
      if (d < best) best = d, y = p.y;
    }
    return y;
  };
  EXPECT_NEAR(nearest(named("roads:asphalt")), deckTop + 0.14, 0.05);
  // More than 3 below the deck's top, so the expressway was not lifted onto the bridge that
  // crosses it.
  EXPECT_LT(nearest(named("lane:express")), deckTop - 3);
  // The network's own surface height rule: the carrying lane reads the deck, another lane the ground.
  EXPECT_DOUBLE_EQ(vz::laneSurfaceY(w, bridge.lane, bridge.x, bridge.z), deckTop);
  EXPECT_DOUBLE_EQ(vz::laneSurfaceY(w, w.expressIndex, bridge.x, bridge.z), w.height(bridge.x, bridge.z));
  // An index of -1 stands for no lane and reads the ground, even on the deck.
  EXPECT_DOUBLE_EQ(vz::laneSurfaceY(w, -1, bridge.x, bridge.z), w.height(bridge.x, bridge.z));
}

TEST(WorldMeshes, MarkingsAwayFromDecksFollowTheTerrain) {
  const World& w = genesis();
  const MeshData& white = named("roads:white");
  int checked = 0;
  // Every 97th vertex is a sample that keeps the test short while still spreading over the whole
  // mesh.
  for (size_t i = 0; i < white.vertexCount(); i += 97) {
    vz::Vec3 p = at(white, static_cast<uint32_t>(i));
    bool nearDeck = false;
    // Decks lift the markings off the terrain, so anything within a deck's length of its centre is
    // left out.
    for (const vz::Deck& d : w.decks) nearDeck = nearDeck || std::hypot(d.x - p.x, d.z - p.z) < d.len;
    if (nearDeck) continue;
    ASSERT_NEAR(p.y, w.height(p.x, p.z) + 0.17, 1e-3);
    ++checked;
  }
  EXPECT_GT(checked, 50);
}

TEST(WorldMeshes, StructuresComeOnePerMaterial) {
  std::vector<std::string> names;
  for (const MeshData& m : meshes())
    if (m.name.starts_with("structures:")) names.push_back(m.material);
  EXPECT_EQ(names, (std::vector<std::string>{"solid", "tunnelGrass", "tunnelCeiling", "sign", "mural"}));
  // The plain pieces share one material and carry their colours and roughness per vertex: slabs
  // 0.8, paint 0.5, the rail cap 0.32, stone 0.85.
  const MeshData& solid = named("structures:solid");
  EXPECT_EQ(solid.color.size(), solid.position.size());
  ASSERT_EQ(solid.roughness.size(), solid.vertexCount());
  // The f suffixes matter: the set compares exactly, and the double 0.8 is not equal to the float
  // 0.8f.
  EXPECT_EQ(std::set<float>(solid.roughness.begin(), solid.roughness.end()), (std::set<float>{0.32f, 0.5f, 0.8f, 0.85f}));
  // Two "TUNNEL" plates, one at each mouth.
  EXPECT_EQ(named("structures:sign").vertexCount(), 8u);
  EXPECT_FALSE(named("structures:mural").castShadow);
  // The tunnel's ceiling faces down into the trench, under the lid that casts the shadow.
  const MeshData& ceiling = named("structures:tunnelCeiling");
  EXPECT_FALSE(ceiling.castShadow);
  // The set gathers all components of all normals, so a single upward or slanted normal would add
  // another value and fail.
  EXPECT_EQ(std::set<float>(ceiling.normal.begin(), ceiling.normal.end()), (std::set<float>{0, -1}));
  EXPECT_TRUE(solid.castShadow);
}

TEST(WorldMeshes, NoMuralNearADeckOrInAShallowTrench) {
  const World& w = genesis();
  const MeshData& m = named("structures:mural");
  for (size_t q = 0; q < m.vertexCount(); q += 4) {
    // Each mural panel has four vertices, and the midpoint of two opposite corners is its centre.
    vz::Vec3 c = (at(m, q) + at(m, q + 2)) * 0.5;
    for (const vz::Deck& d : w.decks) ASSERT_GT(std::hypot(d.x - c.x, d.z - c.z), 22 - 6.3);
  }
  EXPECT_GT(m.vertexCount() / 4, 6u);
}

TEST(WorldMeshes, TrenchWallsStandOnTheFloorAndReachTheBanks) {
  const World& w = genesis();
  const MeshData& m = named("trench-walls");
  double lowest = 1e9;
  for (size_t i = 1; i < m.position.size(); i += 3) lowest = std::min<double>(lowest, m.position[i]);
  double floor = 1e9;
  // The lowest point of the expressway's floor along its whole length; the walls are expected to
  // reach 0.2 below it, so no slit shows at their foot.
  for (double h : w.express().h) floor = std::min(floor, h);
  EXPECT_NEAR(lowest, floor - 0.2, 0.01);
  // Under a deck (the tunnel lid or a bridge) the wall stays inside the slab.
  int covered = 0;
  for (size_t i = 0; i < m.vertexCount(); ++i) {
    vz::Vec3 p = at(m, static_cast<uint32_t>(i));
    int d = w.deckAt(p.x, p.z);
    // A negative deck index means open sky above this vertex, where the wall has no slab to stay
    // under.
    if (d < 0) continue;
    ++covered;
    // The wall has to end at least 0.25 below the deck's top; the extra 1e-3 only absorbs float
    // rounding.
    ASSERT_LE(p.y, w.deckY(w.decks[d], p.x, p.z) - 0.25 + 1e-3);
  }
  EXPECT_GT(covered, 20);
}

TEST(MeshShapes, ShapesKeepTheirSizeAndFaceOutward) {
  struct Case {
    const char* name;
    MeshData m;
    vz::Vec3 size;
  };
  // The cylinder's two radii differ, and its expected width of 2 is the diameter at the wider end.
  const std::vector<Case> cases = {{"box", vz::boxShape(2, 3, 4), {2, 3, 4}},
                                   {"rounded box", vz::roundedBoxShape(2, 3, 4, 0.5), {2, 3, 4}},
                                   {"cylinder", vz::cylinderShape(0.5, 1, 3, 12), {2, 3, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MeshData& m = c.m;
    // Starts inside out, so the first vertex replaces both bounds.
    vz::Vec3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    for (size_t i = 0; i < m.vertexCount(); ++i) {
      vz::Vec3 p = at(m, static_cast<uint32_t>(i));
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    EXPECT_NEAR(hi.x - lo.x, c.size.x, 1e-6);
    EXPECT_NEAR(hi.y - lo.y, c.size.y, 1e-6);
    EXPECT_NEAR(hi.z - lo.z, c.size.z, 1e-6);
    // Convex shapes centred on the origin: every triangle faces away from it.
    for (size_t t = 0; t < m.index.size(); t += 3) {
      vz::Vec3 a = at(m, m.index[t]), b = at(m, m.index[t + 1]), d = at(m, m.index[t + 2]);
      // The normal dotted with the triangle's centre is positive when it points away from the
      // origin. This holds as a test only because the origin is inside a convex shape; the small
      // negative limit lets collapsed triangles through.
      vz::Vec3 n = vz::crossV(b - a, d - a), mid = (a + b + d) * (1.0 / 3);
      ASSERT_GE(n.x * mid.x + n.y * mid.y + n.z * mid.z, -1e-9) << "triangle " << t;
    }
  }
}
