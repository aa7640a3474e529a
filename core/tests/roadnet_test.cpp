#include "vz/roadnet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using vz::buildNetwork;
using vz::Line;
using vz::Network;
using vz::NetworkOptions;
using vz::Road;
using vz::Strip;
using vz::Vec2;

namespace {

// A straight polyline from a to b with points about 2 m apart.
std::vector<Vec2> straight(Vec2 a, Vec2 b) {
  int n = std::max(1, static_cast<int>(std::round(vz::length(b - a) / 2)));
  std::vector<Vec2> pts;
  for (int k = 0; k <= n; ++k) pts.push_back(a + (b - a) * (double(k) / n));
  return pts;
}

std::vector<Vec2> circle(double r, int n) {
  std::vector<Vec2> pts;
  for (int i = 0; i < n; ++i) {
    double a = 2 * std::numbers::pi * i / n;
    pts.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return pts;
}

Road road(std::string name, std::vector<Vec2> pts, std::string kind = "road", bool closed = false) {
  Road r;
  r.name = std::move(name);
  r.kind = kind;
  r.pts = std::move(pts);
  r.w = kind == "path" ? 4.2 : 8;
  r.closed = closed;
  return r;
}

int countIssues(const Network& net, const std::string& type) {
  int n = 0;
  for (const auto& i : net.issues) n += i.type == type;
  return n;
}

int countStrips(const std::vector<Strip>& strips, bool Strip::*tag) {
  int n = 0;
  for (const auto& s : strips) n += s.*tag;
  return n;
}

// Every end of these roads is allowed to stay free.
NetworkOptions quietEnds(const std::vector<Road>& roads) {
  NetworkOptions o;
  for (const auto& r : roads) {
    o.deadEnds.push_back({r.name, "start"});
    o.deadEnds.push_back({r.name, "end"});
  }
  return o;
}

}  // namespace

TEST(Line, ArcLengthQueries) {
  Line open({{0, 0}, {10, 0}, {10, 10}}, false);
  EXPECT_EQ(open.L, 20);
  EXPECT_EQ(open.wrap(-3), 0);
  EXPECT_EQ(open.wrap(25), 20);
  EXPECT_EQ(open.seg(15).first, 1u);
  EXPECT_DOUBLE_EQ(open.seg(15).second, 0.5);
  EXPECT_DOUBLE_EQ(open.at(25).z, 10);  // clamped to the end
  auto [s, d] = open.project({5, -3});
  EXPECT_DOUBLE_EQ(s, 5);
  EXPECT_DOUBLE_EQ(d, 3);

  Line sq({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
  EXPECT_EQ(sq.pts.size(), 5u);  // repeats its first point
  EXPECT_EQ(sq.L, 40);
  EXPECT_DOUBLE_EQ(sq.wrap(-5), 35);
  EXPECT_DOUBLE_EQ(sq.at(45).x, 5);
  // The closing segment blends the last value into the first.
  EXPECT_DOUBLE_EQ(sq.val({0, 1, 2, 3}, 35), 1.5);
  // The tangent spans the corner: from 1 m before it to 1 m after it.
  Vec2 t = sq.tan(10);
  EXPECT_NEAR(t.x, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(t.z, std::sqrt(0.5), 1e-12);
}

TEST(Line, DegenerateInputStaysFinite) {
  Line dup({{1, 1}, {1, 1}, {1, 1}, {4, 5}}, false);
  EXPECT_EQ(dup.L, 5);
  EXPECT_DOUBLE_EQ(dup.at(0).x, 1);
  EXPECT_DOUBLE_EQ(dup.at(2.5).z, 3);
  Line single({{3, 4}}, true);
  EXPECT_EQ(single.L, 0);
  EXPECT_DOUBLE_EQ(single.at(7).x, 3);
  EXPECT_DOUBLE_EQ(single.project({0, 0}).second, 5);
  Line empty({}, false);
  EXPECT_TRUE(std::isinf(empty.project({0, 0}).second));
}

TEST(Polygon, InsideAndDistance) {
  std::vector<Vec2> square{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  struct Case { Vec2 p; bool inside; double dist; };
  std::vector<Case> cases = {
      {{2, 2}, true, 2},
      {{5, 2}, false, 1},
      {{4, 4}, false, 0},  // a vertex
      {{2, 0}, true, 0},   // on the lower horizontal edge: the strict comparisons count it in
      {{2, 4}, false, 0},  // on the upper one: out
      {{-3, -4}, false, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vz::pointInPoly(c.p, square), c.inside) << c.p.x << "," << c.p.z;
    EXPECT_DOUBLE_EQ(vz::polyDist(c.p, square), c.dist) << c.p.x << "," << c.p.z;
  }
}

// A star of 37 corners (the last run of edges is short) and a triangle (a single run): the boxed
// runs must never change an answer, on the corners, on the edges, or far out.
TEST(Polygon, OutlineAnswersAsThePlainQueries) {
  std::vector<Vec2> star;
  for (int i = 0; i < 37; ++i) {
    double a = 2 * std::numbers::pi * i / 37, r = i % 2 ? 9 : 20;
    star.push_back({r * std::cos(a) + 3, r * std::sin(a) - 2});
  }
  for (const auto& poly : {star, std::vector<Vec2>{{0, 0}, {6, 0}, {0, 6}}}) {
    vz::Outline outline(poly);
    for (double z = -30; z <= 30; z += 0.75)
      for (double x = -30; x <= 30; x += 0.75) {
        EXPECT_EQ(outline.contains({x, z}), vz::pointInPoly({x, z}, poly)) << x << "," << z;
        EXPECT_EQ(outline.dist({x, z}), vz::polyDist({x, z}, poly)) << x << "," << z;
      }
    for (Vec2 c : poly) EXPECT_EQ(outline.dist(c), 0);
  }
  vz::Outline none({});
  EXPECT_FALSE(none.contains({0, 0}));
  EXPECT_TRUE(std::isinf(none.dist({0, 0})));
}

TEST(DashRuns, CutsAtTheStripsOwnPoints) {
  Strip solid{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0.2, std::nullopt, 0, -1, false, false};
  ASSERT_EQ(vz::dashRuns(solid).size(), 1u);
  EXPECT_EQ(vz::dashRuns(solid)[0].size(), 3u);

  Strip dashed{{}, 0.2, std::make_pair(3.0, 9.0), 0, -1, false, false};
  for (int i = 0; i <= 12; ++i) dashed.pts.push_back({2.0 * i, 0, 0});
  // Points at d = 0 and 2 are painted, 4..10 not, 12 and 14 painted, and so on.
  auto runs = vz::dashRuns(dashed);
  ASSERT_EQ(runs.size(), 2u);  // the lone point at 24 makes no dash
  EXPECT_DOUBLE_EQ(runs[1][0].x, 12);
  EXPECT_EQ(runs[1].size(), 2u);
  // A phase shifts the pattern; a window that holds one point yields no dash.
  dashed.phase = 1.5;
  for (const auto& r : vz::dashRuns(dashed)) EXPECT_GE(r.size(), 2u);
}

TEST(BuildNetwork, TJunctionSnapsTheEndOntoTheRoad) {
  // The end lies 4.4 m from an 8 m road: within max(3, 4 + 0.5).
  std::vector<Road> roads = {road("main", straight({-60, 0}, {60, 0})), road("side", straight({1.3, 4.4}, {1.3, 70}))};
  roads[0].priority = 2;
  Network net = buildNetwork(roads, quietEnds(roads));
  ASSERT_EQ(net.nodes.size(), 1u);
  EXPECT_NEAR(net.nodes[0].x, 1.3, 1e-9);
  EXPECT_NEAR(net.nodes[0].z, 0, 1e-9);  // moved onto the main road's centreline
  EXPECT_EQ(net.nodes[0].arms, 3);
  ASSERT_EQ(net.junctions.size(), 1u);
  const auto& j = net.junctions[0];
  EXPECT_EQ(j.kind, "road");
  // Every arm trims at least hw/2 + 0.4; the straight corner opposite the side road adds nothing more.
  for (const auto& a : j.arms) EXPECT_GE(a.trim, 2.4);
  // Two fillets with a kerb each plus the straight kerb.
  EXPECT_EQ(j.kerbs.size(), 3u);
  for (const auto& p : j.poly) EXPECT_LE(vz::length(p - Vec2{j.x, j.z}), 30);
  // Three edges: main either side, and the side road beyond its trim.
  EXPECT_EQ(net.edges.size(), 3u);
  // Through road (two arms at the top priority) gets no stop bar; the side road does.
  EXPECT_EQ(countStrips(net.white, &Strip::stop), 1);
  EXPECT_EQ(countStrips(net.white, &Strip::crosswalk), 0);
  EXPECT_TRUE(net.issues.empty());
}

TEST(BuildNetwork, PlainCrossingAndSeparation) {
  std::vector<Road> roads = {road("ew", straight({-60, 0}, {60, 0})), road("ns", straight({0, -60}, {0, 60}))};
  Network net = buildNetwork(roads, quietEnds(roads));
  ASSERT_EQ(net.nodes.size(), 1u);
  EXPECT_EQ(net.nodes[0].arms, 4);
  EXPECT_EQ(net.edges.size(), 4u);
  ASSERT_EQ(net.junctions.size(), 1u);
  // A square crossing fillets all four corners: every trim is well past the half-width.
  for (const auto& a : net.junctions[0].arms) EXPECT_GT(a.trim, 4);
  // Four arms at equal priority: each gets a stop bar.
  EXPECT_EQ(countStrips(net.white, &Strip::stop), 4);

  NetworkOptions sep = quietEnds(roads);
  sep.separate = [](const Road&, const Road&) { return true; };
  Network over = buildNetwork(roads, sep);
  EXPECT_TRUE(over.nodes.empty());
  EXPECT_EQ(over.edges.size(), 2u);
  EXPECT_EQ(countIssues(over, "overlap"), 0);
  // Without the separation the two would overlap if they ran side by side: check that too.
  std::vector<Road> side = {road("a", straight({-60, 0}, {60, 0})), road("b", straight({-60, 6}, {60, 6}))};
  Network ov = buildNetwork(side, quietEnds(side));
  EXPECT_EQ(countIssues(ov, "overlap"), 1);
}

TEST(BuildNetwork, FreeEndsAndLoops) {
  std::vector<Road> roads = {road("ring", circle(50, 80), "road", true), road("far", straight({200, 0}, {300, 0}))};
  NetworkOptions o;
  o.deadEnds = {{"far", "start"}};
  Network net = buildNetwork(roads, o);
  EXPECT_TRUE(net.nodes.empty());
  // Only the unlisted end reports.
  ASSERT_EQ(countIssues(net, "dangling"), 1);
  EXPECT_EQ(net.issues[0].msg, "far end connects to nothing");
  EXPECT_DOUBLE_EQ(net.issues[0].at.x, 300);
  ASSERT_EQ(net.edges.size(), 2u);
  const auto& ring = net.edges[0];
  EXPECT_TRUE(ring.closedLoop);
  EXPECT_TRUE(ring.open[0] && ring.open[1]);
  EXPECT_TRUE(net.edges[1].open[0] && net.edges[1].open[1]);
  // The ring's centre line is dashed along its whole length.
  ASSERT_FALSE(net.yellow.empty());
  EXPECT_TRUE(net.yellow[0].dash.has_value());
  EXPECT_EQ(net.yellow[0].pts.size(), ring.pts.size());
}

TEST(BuildNetwork, PathsMeetingARoad) {
  // A footpath ends on a ring road: zebras on the painted arms, none on the path, and the path
  // itself carries no markings.
  std::vector<Road> roads = {road("ring", circle(60, 96), "road", true), road("walk", straight({0, 0}, {60, 0}), "path")};
  NetworkOptions o;
  o.deadEnds = {{"walk", "start"}};
  Network net = buildNetwork(roads, o);
  ASSERT_EQ(net.junctions.size(), 1u);
  EXPECT_EQ(net.junctions[0].kind, "road");
  EXPECT_EQ(countStrips(net.white, &Strip::crosswalk), 2 * 7);  // seven stripes per 8 m arm
  for (const auto& s : net.white) {
    if (s.crosswalk) {
      EXPECT_DOUBLE_EQ(s.width, 0.5);
    }
  }
  // Only the ring is painted: every centre-line point lies on it.
  for (const auto& s : net.yellow)
    for (const auto& p : s.pts) EXPECT_NEAR(std::hypot(p.x, p.z), 60, 0.2);
  EXPECT_TRUE(net.issues.empty());
}

TEST(BuildNetwork, FootpathsAloneAreUnpainted) {
  std::vector<Road> roads = {road("a", straight({-40, 0}, {40, 0}), "path"), road("b", straight({0, -40}, {0, 40}), "path")};
  Network net = buildNetwork(roads, quietEnds(roads));
  ASSERT_EQ(net.junctions.size(), 1u);
  EXPECT_EQ(net.junctions[0].kind, "path");
  EXPECT_TRUE(net.junctions[0].kerbs.empty());
  EXPECT_TRUE(net.white.empty());
  EXPECT_TRUE(net.yellow.empty());
  // The polygon still holds every arm's end and a small fillet in each corner.
  EXPECT_EQ(net.junctions[0].poly.size(), 4u * (5 + 17));
  for (const auto& a : net.junctions[0].arms) EXPECT_NEAR(a.trim, 2.1 + 2.5 + 0.4, 1e-9);
}

TEST(BuildNetwork, HeightsMeetAtJunctions) {
  Road a = road("low", straight({-80, 0}, {80, 0}));
  Road b = road("high", straight({0, -80}, {0, 80}));
  a.h.assign(a.pts.size(), 0);
  b.h.assign(b.pts.size(), 10);
  std::vector<Road> roads = {a, b};
  NetworkOptions o = quietEnds(roads);
  o.maxGrade = 1;  // the pull is steep on purpose here
  Network net = buildNetwork(roads, o);
  ASSERT_EQ(net.nodes.size(), 1u);
  EXPECT_DOUBLE_EQ(net.nodes[0].h, 5);
  const auto& low = net.heights.at("low");
  EXPECT_DOUBLE_EQ(low[40], 5);   // at the junction
  EXPECT_DOUBLE_EQ(low[32], 5);   // 16 m away: still the junction's height
  EXPECT_DOUBLE_EQ(low[20], 0);   // 40 m away: back to its own
  EXPECT_DOUBLE_EQ(net.heights.at("high")[40], 5);
  // With the default limit the pull is reported as a grade, once per road.
  Network graded = buildNetwork(roads, quietEnds(roads));
  EXPECT_EQ(countIssues(graded, "grade"), 2);
}

TEST(BuildNetwork, SharpCornersAreReported) {
  std::vector<Road> roads = {road("a", straight({-60, 0}, {60, 0})), road("b", straight({-60, -10}, {60, 10}))};
  Network net = buildNetwork(roads, quietEnds(roads));
  ASSERT_EQ(net.nodes.size(), 1u);
  ASSERT_EQ(countIssues(net, "sharp"), 1);
  EXPECT_NE(net.issues[0].msg.find("roads meet at 9\u00b0"), std::string::npos) << net.issues[0].msg;
}

TEST(BuildNetwork, DegeneratePolylinesNeverFail) {
  std::vector<Road> roads = {
      road("dots", {{5, 5}, {5, 5}, {5, 5}}),
      road("one", {{0, 0}}),
      road("none", {}),
      road("zigzag", {{-20, 0}, {-20, 0}, {0, 0}, {0, 0}, {20, 0}, {20, 0}}),
      road("cross", {{0, -20}, {0, -20}, {0, 20}}),
      road("loop1", {{100, 100}}, "road", true),
  };
  Network net = buildNetwork(roads);
  for (const auto& n : net.nodes) EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.z));
  for (const auto& j : net.junctions)
    for (const auto& p : j.poly) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
  EXPECT_GE(net.junctions.size(), 1u);  // zigzag and cross still meet

  // Roads that could never end are left out and reported.
  std::vector<Road> bad = {road("nan", {{0, 0}, {std::nan(""), 4}}), road("far", {{-1e308, 0}, {1e308, 0}}),
                           road("wide", straight({0, 0}, {10, 0})), road("ok", straight({0, -5}, {0, 5}))};
  bad[2].w = 1e9;
  Network left = buildNetwork(bad, quietEnds(bad));
  EXPECT_EQ(countIssues(left, "invalid"), 3);
  EXPECT_EQ(left.edges.size(), 1u);
}
