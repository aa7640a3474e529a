#include "vz/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using vz::World;

namespace {

// Worlds are costly to make: each seed is generated and built once for the whole suite.
const World& built(const std::string& seed) {
  static std::map<std::string, std::unique_ptr<World>> cache;
  auto& w = cache[seed];
  if (!w) {
    w = std::make_unique<World>(seed);
    w->build();
  }
  return *w;
}

const World& genesis() { return built("genesis"); }

constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

TEST(WorldLayout, LanesInOrderWithTheirPointCounts) {
  const World& w = genesis();
  struct Case { const char* name; const char* kind; size_t points; };
  std::vector<Case> cases = {
      {"outer", "road", 840},   {"inner", "road", 288},   {"spoke0", "road", 85},   {"spoke1", "road", 61},
      {"spoke2", "road", 85},   {"spoke3", "road", 85},   {"spoke4", "road", 61},   {"spoke5", "road", 85},
      {"path90", "path", 39},   {"path210", "path", 39},  {"path330", "path", 39},  {"eight160", "path", 92},
      {"eight-60", "path", 92}, {"express", "express", 339},
  };
  ASSERT_EQ(w.lanes.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(w.lanes[i].name, cases[i].name);
    EXPECT_STREQ(vz::laneKindName(w.lanes[i].kind), cases[i].kind);
    EXPECT_EQ(w.lanes[i].pts.size(), cases[i].points) << cases[i].name;
    EXPECT_EQ(w.lanes[i].h.size(), cases[i].points) << cases[i].name;
  }
  EXPECT_EQ(w.express().name, "express");
  ASSERT_EQ(w.streams.size(), 2u);
  EXPECT_EQ(w.streams[0].size(), 70u);
  EXPECT_EQ(w.streams[1].size(), 144u);
}

TEST(WorldLayout, NetworkJoinsSpokesRingsAndFootpaths) {
  const auto& net = genesis().roadNet;
  EXPECT_EQ(net.nodes.size(), 12u);
  ASSERT_EQ(net.junctions.size(), 12u);
  int fourArmed = 0;
  for (const auto& j : net.junctions) {
    EXPECT_EQ(j.kind, "road");
    fourArmed += j.arms.size() == 4;
    for (const auto& a : j.arms) {
      bool onOuter = std::hypot(j.x, j.z) > 150;
      if (a.road.rfind("spoke", 0) == 0 && onOuter) {
        EXPECT_GT(a.trim, 13.3) << a.road;
        EXPECT_LT(a.trim, 18.6) << a.road;
      }
      if (a.road.rfind("path", 0) == 0) {
        EXPECT_NEAR(a.trim, 7, 0.6);
      }
    }
  }
  EXPECT_EQ(fourArmed, 3);
  // A straight corner leaves a two-point kerb: one opposite the spoke at every T, none where four meet.
  for (const auto& j : net.junctions) {
    int straight = 0;
    for (const auto& k : j.kerbs) straight += k.size() == 2;
    EXPECT_EQ(straight, j.arms.size() == 4 ? 0 : 1) << j.node;
  }
  for (const auto& i : net.issues) {
    EXPECT_NE(i.type, "dangling") << i.msg;
    EXPECT_NE(i.type, "sharp") << i.msg;
  }
}

TEST(WorldLayout, DecksAtTheirCrossings) {
  const World& w = genesis();
  struct Case { const char* lane; double x, z; bool tunnel, stream; };
  std::vector<Case> cases = {
      {"path90", 0, 62, true, false},          {"inner", -50.1, 92.2, false, false},
      {"inner", 104.8, -6.1, false, false},    {"outer", 234.2, -79.8, false, false},
      {"outer", -209.5, 182.9, false, false},  {"outer", -235, 6, false, true},
      {"outer", -193.4, -201.4, false, true},  {"spoke3", -180.7, -112.5, false, true},
  };
  ASSERT_EQ(w.decks.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& d = w.decks[i];
    EXPECT_EQ(w.lanes[d.lane].name, cases[i].lane) << i;
    EXPECT_NEAR(d.x, cases[i].x, 1) << i;
    EXPECT_NEAR(d.z, cases[i].z, 1) << i;
    EXPECT_EQ(d.tunnel, cases[i].tunnel) << i;
    EXPECT_EQ(d.stream, cases[i].stream) << i;
    EXPECT_LE(d.len, d.stream ? 64 : 70);
    EXPECT_EQ(d.pathCount == 0, d.tunnel) << i;
  }
  EXPECT_EQ(w.decks[0].wid, 34);
  EXPECT_NEAR(w.decks[0].len, 28.1, 0.1);
  EXPECT_EQ(w.decks[1].wid, 9.5);
  // The ends of a road bridge meet the road at its own height, or tuck under a junction pad.
  for (const auto& d : w.decks) {
    if (d.tunnel) continue;
    const auto& lane = w.lanes[d.lane];
    vz::Line line(lane.pts, lane.closed);
    for (const auto& s : {w.path(d).front(), w.path(d).back()}) {
      double lift = s.y - line.val(lane.h, line.project({s.x, s.z}).first);
      EXPECT_TRUE(std::fabs(lift) < 1e-6 || std::fabs(lift + 0.25) < 1e-6) << lift;
    }
  }
}

TEST(WorldLayout, TerrainFacts) {
  const World& w = genesis();
  const int N = World::N;
  // The plaza is flat at its height with no lane distance.
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) {
      double x = World::ORG + i * World::CELL, z = World::ORG + j * World::CELL;
      if (std::hypot(x, z) < 31) {
        EXPECT_EQ(w.H[j * N + i], static_cast<float>(w.plaza.y));
        EXPECT_EQ(w.laneD[j * N + i], 0.f);
      }
    }
  // Far from every lane the distance stays unset.
  EXPECT_EQ(w.laneDist(-150, -60), 1e9);
  // The trench: full depth inside the outer ring, at grade beyond.
  const auto& ex = w.express();
  for (size_t k = 0; k < ex.pts.size(); ++k) {
    double e = std::sqrt(std::sqrt(std::pow(ex.pts[k].x / 235, 4) + std::pow(ex.pts[k].z / 235, 4)));
    if (e <= 1.03) {
      EXPECT_DOUBLE_EQ(ex.h[k], ex.ground[k] - 4.6);
    } else if (e >= 1.16) {
      EXPECT_DOUBLE_EQ(ex.h[k], ex.ground[k]);
    }
  }
  // Beyond the firewall the streams still carve the rim.
  EXPECT_TRUE(w.isWater(-300, 5) || w.isWater(-300, 7) || w.isWater(-298, 6));
}

TEST(WorldLayout, LaneNodesTakeTheFirstLanePointsHeight) {
  const World& w = genesis();
  const int N = World::N;
  auto near = [](const std::vector<vz::Vec2>& pts, vz::Vec2 p, double r) {
    for (auto q : pts)
      if (vz::length(q - p) < r) return true;
    return false;
  };
  int checked = 0;
  for (int j = 0; j < N; j += 3)
    for (int i = 0; i < N; i += 3) {
      vz::Vec2 p{World::ORG + i * World::CELL, World::ORG + j * World::CELL};
      // Away from what overrides the lanes: pads, stream beds, the trench, the lake and the plaza.
      bool overridden = vz::length(p) < 46 || near(w.express().pts, p, 9.9) || near(w.streams[0], p, 11.3) ||
                        near(w.streams[1], p, 11.3) || std::hypot((p.x + 168) / 28, (p.z - 2) / 40) < 1.6;
      for (const auto& J : w.roadNet.junctions)
        overridden = overridden || vz::pointInPoly(p, J.poly) || vz::polyDist(p, J.poly) < 8.1;
      if (overridden) continue;
      const vz::Lane* lane = nullptr;
      size_t k = 0;
      for (const auto& l : w.lanes) {
        if (l.kind == vz::LaneKind::Express) continue;
        double half = l.w / 2 + 1.5;
        for (k = 0; k < l.pts.size() && vz::length(l.pts[k] - p) > half; ++k) {
        }
        if (k < l.pts.size()) {
          lane = &l;
          break;
        }
      }
      if (!lane) continue;
      EXPECT_EQ(w.H[j * N + i], static_cast<float>(lane->h[k])) << lane->name << " " << p.x << "," << p.z;
      ++checked;
    }
  EXPECT_GT(checked, 300);
}

TEST(WorldLayout, SameSeedSameWorldOtherSeedOtherHeights) {
  World a("genesis"), b("genesis"), c("another");
  EXPECT_EQ(a.H, b.H);
  EXPECT_EQ(a.laneD, b.laneD);
  EXPECT_EQ(a.forest, b.forest);
  EXPECT_EQ(a.water, b.water);
  EXPECT_NE(a.H, c.H);
  ASSERT_EQ(a.decks.size(), c.decks.size());
  for (size_t i = 0; i < a.decks.size(); ++i) {
    EXPECT_EQ(a.decks[i].x, c.decks[i].x);
    EXPECT_EQ(a.decks[i].z, c.decks[i].z);
  }
  EXPECT_EQ(a.lanes[0].pts.size(), c.lanes[0].pts.size());
}

TEST(WorldLayout, AnySeedTextWorks) {
  for (std::string seed : {std::string(), std::string(5000, 'x'), std::string("\xF0\x9F\x90\x8D z\xC3\xAEvor"),
                           std::string("\xff\xfe broken utf-8")}) {
    World w(seed);
    EXPECT_EQ(w.decks.size(), 8u);
    EXPECT_EQ(w.roadNet.junctions.size(), 12u);
  }
}

TEST(WorldQueries, GridReadsClampToTheBorder) {
  const World& w = genesis();
  EXPECT_EQ(w.height(1000, 5), w.height(371.998, 5));
  EXPECT_EQ(w.laneDist(-5000, -5000), w.laneDist(-372, -372));
  auto [fx, fz] = w.idx(1e6, -1e6);
  EXPECT_DOUBLE_EQ(fx, World::N - 1.001);
  EXPECT_EQ(fz, 0);
  // A node's own value comes back exactly.
  EXPECT_EQ(w.height(0, 0), static_cast<float>(w.plaza.y));
  // Not a number reads a node rather than failing.
  EXPECT_TRUE(std::isfinite(w.height(std::nan(""), 3)));
}

TEST(WorldQueries, SurfacesAboveAndBelowDecks) {
  const World& w = genesis();
  const auto& tunnel = w.decks[0];
  // On the lid, coming along the footpath: the deck.
  auto top = w.surface(tunnel.x, tunnel.z, tunnel.y - 0.3);
  EXPECT_EQ(top.kind, vz::SurfaceKind::Deck);
  EXPECT_DOUBLE_EQ(top.y, tunnel.y);
  EXPECT_EQ(top.deck, 0);
  // On the trench floor below: the ground, with the tunnel still named.
  auto below = w.surface(tunnel.x, tunnel.z, tunnel.floor);
  EXPECT_EQ(below.kind, vz::SurfaceKind::Ground);
  EXPECT_NEAR(below.y, tunnel.floor, 0.5);
  EXPECT_EQ(below.deck, 0);
  // With no previous height any deck above the ground wins.
  EXPECT_EQ(w.surface(tunnel.x, tunnel.z).kind, vz::SurfaceKind::Deck);

  // A swimmer under a stream bridge stays in the water.
  const auto& bridge = w.decks[5];
  ASSERT_TRUE(bridge.stream);
  double deckY = w.deckY(bridge, bridge.x, bridge.z);
  ASSERT_GT(deckY, vz::WATER_Y + 1.1);
  auto swim = w.surface(bridge.x, bridge.z, vz::WATER_Y);
  EXPECT_EQ(swim.kind, vz::SurfaceKind::Water);
  EXPECT_EQ(swim.y, vz::WATER_Y);
  EXPECT_EQ(swim.deck, 5);
  // A road bridge follows its road: the deck is found along the path and not off its side.
  EXPECT_EQ(w.deckAt(bridge.x + bridge.uz * (bridge.wid / 2 + 0.5), bridge.z - bridge.ux * (bridge.wid / 2 + 0.5)), -1);
  EXPECT_FALSE(w.deckProject(bridge, bridge.x + bridge.ux * 200, bridge.z + bridge.uz * 200).has_value());
  // Across its whole width, on the inside and the outside of its bend, a curved bridge is found
  // at every sample (the outside of a bend lies past one segment's end and before the next's start).
  const auto& curved = w.decks[1];
  for (const auto& p : w.path(curved))
    for (double o : {-curved.wid / 2 + 0.05, 0.0, curved.wid / 2 - 0.05})
      EXPECT_EQ(w.deckAt(p.x + p.tz * o, p.z - p.tx * o), 1) << o;
}

// Every deck is found out to its sides and corners wherever it lies, and nothing beyond the valley
// or at a non-finite spot is a deck.
TEST(WorldQueries, EveryDeckIsFoundAllOverIt) {
  const World& w = genesis();
  for (int i = 0; i < static_cast<int>(w.decks.size()); ++i) {
    const auto& d = w.decks[i];
    if (d.tunnel) {
      for (double a : {-d.len / 2 + 0.05, d.len / 2 - 0.05})
        for (double b : {-d.wid / 2 + 0.05, d.wid / 2 - 0.05})
          EXPECT_EQ(w.deckAt(d.x + a * d.ux - b * d.uz, d.z + a * d.uz + b * d.ux), i) << a << "," << b;
      continue;
    }
    auto path = w.path(d);
    for (const auto& p : path.subspan(1, path.size() - 2))  // past an end sample's side is off the deck
      for (double o : {-d.wid / 2 + 0.05, 0.0, d.wid / 2 - 0.05})
        EXPECT_EQ(w.deckAt(p.x + p.tz * o, p.z - p.tx * o), i) << i << " " << o;
  }
  const double inf = std::numeric_limits<double>::infinity();
  for (auto [x, z] : {std::pair{1e6, 0.0}, {-1e6, 1e6}, {std::nan(""), 0.0}, {0.0, -inf}})
    EXPECT_EQ(w.deckAt(x, z), -1) << x << "," << z;
}

TEST(WorldQueries, ShallowShoreIsNotWater) {
  World w = genesis();
  const int N = World::N;
  // The node at the lake's centre is flagged and deep.
  int i = static_cast<int>((w.lake.x - World::ORG) / World::CELL), j = static_cast<int>((w.lake.z - World::ORG) / World::CELL);
  double x = World::ORG + i * World::CELL, z = World::ORG + j * World::CELL;
  ASSERT_TRUE(w.water[j * N + i]);
  EXPECT_TRUE(w.isWater(x, z));
  // Raised to 0.15 it is shore, not water; just under, water again.
  for (int dj = -1; dj <= 1; ++dj)
    for (int di = -1; di <= 1; ++di) w.H[(j + dj) * N + i + di] = 0.15f;
  EXPECT_FALSE(w.isWater(x, z));
  w.H[j * N + i] = 0.149f;
  EXPECT_TRUE(w.isWater(x, z));
  // An unflagged node is never water, however deep.
  w.water[j * N + i] = 0;
  EXPECT_FALSE(w.isWater(x, z));
}

TEST(WorldQueries, SolidCirclesAndBoxes) {
  World w("solids");
  w.addCollider(vz::Collider::circle(10, 10, 1, 5));
  w.addCollider(vz::Collider::box(40, 40, 1, 3, std::numbers::pi / 2));
  // Exact centre of a circle: no direction, the radii summed.
  auto hit = w.solid(10, 10, 0.5);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->nx, 0);
  EXPECT_EQ(hit->nz, 0);
  EXPECT_DOUBLE_EQ(hit->pen, 1.5);
  EXPECT_EQ(hit->collider, 0);
  // Above its top a body passes; below or with no height given, it does not.
  EXPECT_FALSE(w.solid(10.2, 10, 0.5, 5.5));
  EXPECT_TRUE(w.solid(10.2, 10, 0.5, 4.5));
  auto side = w.solid(11.2, 10, 0.5);
  ASSERT_TRUE(side);
  EXPECT_DOUBLE_EQ(side->nx, 1);
  EXPECT_NEAR(side->pen, 0.3, 1e-12);
  // The box lies along +x (yaw 90 degrees): 3 m half-length along x, 1 m across.
  EXPECT_TRUE(w.solid(42.9, 40, 0.2));
  EXPECT_FALSE(w.solid(40, 41.5, 0.2));
  auto edge = w.solid(40, 41.1, 0.2);
  ASSERT_TRUE(edge);
  EXPECT_NEAR(edge->nz, 1, 1e-9);
  EXPECT_NEAR(edge->pen, 0.1, 1e-9);
  // Inside the box the push goes out along the nearer face.
  auto inside = w.solid(42.5, 40.2, 0.3);
  ASSERT_TRUE(inside);
  EXPECT_NEAR(inside->nx, 1, 1e-9);
  EXPECT_NEAR(inside->nz, 0, 1e-9);
  EXPECT_DOUBLE_EQ(inside->pen, 0.3);
  EXPECT_FALSE(w.solid(200, 200, 2));
  // Between two solids the deeper overlap is the one reported, whichever was added first.
  w.addCollider(vz::Collider::circle(60, 60, 1));
  w.addCollider(vz::Collider::circle(61.8, 60, 1));
  auto wedge = w.solid(60.95, 60, 0.5);
  ASSERT_TRUE(wedge);
  EXPECT_EQ(wedge->collider, 3);
  EXPECT_NEAR(wedge->nx, -1, 1e-9);
  EXPECT_NEAR(wedge->pen, 0.65, 1e-9);
  // Odd input neither hangs nor fails: a collider reaching for kilometres, a point that is no number.
  w.addCollider(vz::Collider::box(0, 0, 1e12, 1, 0));
  EXPECT_TRUE(w.solid(300, 0, 0.5));
  EXPECT_FALSE(w.solid(std::nan(""), 0, 0.5));
}

TEST(WorldQueries, FirewallWrap) {
  struct Case { double x, z, wx, wz; bool wrapped; };
  std::vector<Case> cases = {
      {288.4, 10, -287.6, 10, true},
      {288, -288, 288, -288, false},  // the line itself stays
      {-290, 300, 286, -276, true},   // both axes at once
      {0, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    auto r = World::wrap(c.x, c.z);
    EXPECT_NEAR(r.x, c.wx, 1e-9);
    EXPECT_NEAR(r.z, c.wz, 1e-9);
    EXPECT_EQ(r.wrapped, c.wrapped);
  }
}

TEST(WorldQueries, OpenSpots) {
  const World& w = genesis();
  for (double clear : {0.0, 6.0}) {
    for (double a = 0; a < 6.28; a += 0.3) EXPECT_FALSE(w.open(49 * std::cos(a), 49 * std::sin(a), clear));
    EXPECT_FALSE(w.open(283, 100, clear));
    EXPECT_FALSE(w.open(-100, -282.5, clear));
  }
  EXPECT_FALSE(w.open(w.lanes[0].pts[0].x, w.lanes[0].pts[0].z));  // on the outer ring
  int open = 0;
  for (double x = -270; x < 270; x += 10)
    for (double z = -270; z < 270; z += 10) open += w.open(x, z);
  EXPECT_GT(open, 500);
}

TEST(WorldQueries, OccludersSinkFastAndGrowBack) {
  World w("fade");
  w.occluders = {{0, 0, 0, 1, 1, 0, 0}, {0, 0, 0, 1, 1, -1, -1}};  // the second has no instance
  std::vector<uint32_t> hidden = {0, 1};
  w.fadeOccluders(hidden, 0.05);
  EXPECT_NEAR(w.occluders[0].k, 0.55, 1e-12);
  EXPECT_EQ(w.occluders[1].k, 1);
  EXPECT_EQ(w.faded, std::vector<uint32_t>{0});
  // Leaving the hidden list while sinking: it turns round at once.
  w.fadeOccluders({}, 0.1);
  EXPECT_NEAR(w.occluders[0].k, 0.75, 1e-12);
  w.fadeOccluders(hidden, 1);
  EXPECT_EQ(w.occluders[0].k, 0);
  w.fadeOccluders(hidden, 1);
  EXPECT_TRUE(w.faded.empty());  // already at its goal
  for (int i = 0; i < 5; ++i) w.fadeOccluders({}, 0.1);
  EXPECT_EQ(w.occluders[0].k, 1);
}

TEST(WorldBuild, PiersAndTrenchWalls) {
  const World& w = genesis();
  EXPECT_TRUE(w.pierSpots(w.decks[0], 6.6).empty());  // the tunnel stands on no piers
  vz::Line trench(w.express().pts, false);
  for (size_t i = 1; i < 5; ++i) {
    const auto& d = w.decks[i];
    for (auto [lx, lz] : w.pierSpots(d, World::TRENCH_HALF + 0.4)) {
      EXPECT_LE(std::fabs(lz), d.len / 2 - 0.8);
      double x = d.x + lx * d.uz + lz * d.ux, z = d.z - lx * d.ux + lz * d.uz;
      EXPECT_NEAR(trench.project({x, z}).second, 7.2, 0.6) << i;
    }
  }
  EXPECT_EQ(w.pierSpots(w.decks[1], World::TRENCH_HALF + 0.4).size(), 4u);
  // Pier colliders: a body on the deck passes over, one on the trench floor is stopped.
  int piers = 0, walls = 0;
  for (const auto& c : w.colliders) {
    if (c.shape == vz::ColliderShape::Circle && (c.r == 0.75 || c.r == 0.7) && std::isfinite(c.top)) {
      ++piers;
      int d = w.deckAt(c.x, c.z);
      ASSERT_GE(d, 0);
      // Near a deck's side a trench-wall box may still reach under it; the pier never stops the body.
      auto onDeck = w.solid(c.x, c.z, 0.3, w.deckY(w.decks[d], c.x, c.z));
      EXPECT_TRUE(!onDeck || w.colliders[onDeck->collider].shape == vz::ColliderShape::Box);
      EXPECT_TRUE(w.solid(c.x, c.z, 0.3, c.top - 2));
    }
    if (c.shape == vz::ColliderShape::Box && c.hx == 2.1) {
      ++walls;
      EXPECT_EQ(w.deckAt(c.x, c.z), -1);
    }
  }
  EXPECT_GE(piers, 16);
  EXPECT_GT(walls, 200);
}

TEST(WorldBuild, PropsCoinsAndHomesWithoutLibraries) {
  const World& w = genesis();
  EXPECT_FALSE(w.colliders.empty());
  EXPECT_FALSE(w.occluders.empty());
  EXPECT_FALSE(w.coinSpots.empty());
  EXPECT_EQ(w.homes.banker.size(), 8u);
  EXPECT_EQ(w.homes.dig.size(), 260u);
  EXPECT_GT(w.homes.printer.size(), 3u);
  EXPECT_FALSE(w.homes.irs.empty());
  // The fixed printer pads lie on the plaza; every random home keeps 50 m from the centre.
  EXPECT_DOUBLE_EQ(w.homes.printer[0].x, -16);
  for (size_t i = 3; i < w.homes.printer.size(); ++i) EXPECT_GT(std::hypot(w.homes.printer[i].x, w.homes.printer[i].z), 50);
  for (const auto& s : w.homes.dig) EXPECT_GT(std::hypot(s.x, s.z), 50);
  // No fountain without its model; nothing drawn, nothing tied to an instance.
  for (const auto& g : w.propGroups) {
    EXPECT_NE(g.name, "Fountain_03");
    EXPECT_EQ(g.present, g.library == "puff" || g.library == "puffFar") << g.library << "/" << g.name;
  }
  for (const auto& o : w.occluders) {
    if (o.group >= 0) {
      EXPECT_EQ(w.propGroups[o.group].library, "puff");
    }
  }
  // Wood trees keep 62 m from the centre, scatter 34 m, animals 50 m.
  for (const auto& g : w.propGroups) {
    double keep = g.library == "puff" || g.name.rfind("CommonTree", 0) == 0 ? 62
                  : g.library == "nature"                                 ? 34
                  : g.library == "animals"                                ? 50
                                                                          : 0;
    for (uint32_t i = g.first; i < g.first + g.count; ++i)
      EXPECT_GE(std::hypot(w.placements[i].x, w.placements[i].z), keep) << g.name;
  }
  // A coin spot never touches a collider.
  for (const auto& c : w.coinSpots) EXPECT_FALSE(w.solid(c.x, c.z, 0.8));
}

TEST(WorldBuild, LibrariesShapeTheFountainAndTheCityCorner) {
  World w("genesis");
  vz::PropCatalog cat;
  cat.libraries["city"] = {{"Fountain_03", {4, 2, 4}}, {"Eco_Building_Grid", {30, 50, 10}}, {"Palm_03", {3, 9, 3}}};
  w.build(cat);
  const World& bare = genesis();
  ASSERT_EQ(w.propGroups[0].name, "Fountain_03");
  EXPECT_TRUE(w.propGroups[0].present);
  EXPECT_EQ(w.colliders.size(), bare.colliders.size() + 1);
  auto box = [](const World& v, double x) {
    for (const auto& c : v.colliders)
      if (c.shape == vz::ColliderShape::Box && c.x == x) return c;
    return vz::Collider{};
  };
  EXPECT_DOUBLE_EQ(box(w, 262).hx, 30 * 0.55 / 2);
  EXPECT_DOUBLE_EQ(box(w, 262).hz, 10 * 0.55 / 2);
  EXPECT_DOUBLE_EQ(box(bare, 262).hx, 5.5);
  // Palms are drawn now: their occluders fade.
  int palms = 0;
  for (const auto& o : w.occluders) palms += o.group >= 0 && w.propGroups[o.group].name == "Palm_03";
  EXPECT_EQ(palms, 10);
}

// A bus stop or a car stands 2 m from the lamp of its own spot and is tested only against what
// stood there before that lamp, so most of the spots that win their chance get one.
TEST(WorldBuild, BusStopsAndCarsAreNotBlockedByTheirOwnLamp) {
  for (const char* seed : {"genesis", "alpha"}) {
    const World& w = built(seed);
    int stops = 0, cars = 0, bins = 0;
    for (const auto& g : w.propGroups) {
      if (g.name == "Bus_Stop_02") stops += g.count;
      if (g.name.starts_with("Car_") || g.name == "Futuristic_Car_1" || g.name == "Van") cars += g.count;
      if (g.name == "Trash_Can_06") bins += g.count;
    }
    EXPECT_GE(stops, 6) << seed;
    EXPECT_GE(cars, 5) << seed;
    EXPECT_EQ(bins, stops) << seed;
    EXPECT_EQ(w.homes.irs.size(), static_cast<size_t>(stops)) << seed;
  }
}

TEST(WorldBuild, SeedsMoveTheRandomPiecesOnly) {
  World again("genesis");
  again.build();
  EXPECT_EQ(vz::worldDigest(again), vz::worldDigest(genesis()));
  const World &a = genesis(), &c = built("other seed");
  auto first = [](const World& w, const std::string& name) {
    for (const auto& g : w.propGroups)
      if (g.name == name) return w.placements[g.first];
    return vz::Placement{};
  };
  for (const char* fixed : {"Palm_03", "ATM_01", "Eco_Building_Slope"}) {
    EXPECT_EQ(first(a, fixed).x, first(c, fixed).x) << fixed;
    EXPECT_EQ(first(a, fixed).z, first(c, fixed).z) << fixed;
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.homes.printer[i].x, c.homes.printer[i].x);
  EXPECT_NE(a.homes.dig[0].x, c.homes.dig[0].x);
  EXPECT_NE(first(a, "puff0").x, first(c, "puff0").x);
  EXPECT_NE(vz::worldDigest(a), vz::worldDigest(c));
}

TEST(PropCatalog, ParsesSizesAndRejectsMalformedText) {
  std::string error;
  auto cat = vz::PropCatalog::parse(R"({"city": {"Fountain_03": [4, 2.5, 4]}, "nature": {}})", error);
  ASSERT_TRUE(cat);
  ASSERT_NE(cat->find("city", "Fountain_03"), nullptr);
  EXPECT_EQ(cat->find("city", "Fountain_03")->y, 2.5);
  EXPECT_EQ(cat->find("nature", "Fountain_03"), nullptr);
  EXPECT_EQ(cat->find("casino", "ATM_01"), nullptr);
  for (const char* bad : {"", "[]", "{\"city\": 3}", "{\"city\": {\"A\": [1, 2]}}", "{\"city\": {\"A\": [1, \"2\", 3]}}",
                          "{\"city\": {\"A\": [1, 2, 3]"}) {
    error.clear();
    EXPECT_FALSE(vz::PropCatalog::parse(bad, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}
