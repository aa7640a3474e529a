#include "vz/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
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
