// The valley's fixed layout (lanes, lake, streams, plaza) and the shaping of its grids.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "curve.h"
#include "vz/fmath.h"
#include "vz/world.h"

namespace vz {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int N = World::N;
constexpr double ORG = World::ORG, CELL = World::CELL;

double sstep(double e0, double e1, double x) { return smooth(clamp((x - e0) / (e1 - e0), 0, 1)); }

double nodeX(int i) { return ORG + i * CELL; }

// The first node at or after coordinate v and the last at or before it, within the grid; plain
// truncation rounds in the other direction past zero.
int firstNode(double v) {
  const double f = clamp((v - ORG) / CELL, -1, N);
  const int t = static_cast<int>(f);
  return std::max(0, t + (t < f));
}

int lastNode(double v) {
  const double f = clamp((v - ORG) / CELL, -1, N);
  const int t = static_cast<int>(f);
  return std::min(N - 1, t - (t > f));
}

// Calls fn(node index, x, z) for the nodes i0 to i1 of row j; stepping x stays exact on the grid.
template <class Fn>
void forRow(int j, int i0, int i1, Fn fn) {
  const double z = nodeX(j);
  double x = nodeX(i0);
  for (int n = j * N + i0, end = j * N + i1; n <= end; ++n, x += CELL) fn(n, x, z);
}

// Calls fn(node index, x, z) for every node with x0 <= x <= x1 and z0 <= z <= z1, rows of z outside.
template <class Fn>
void forNodes(double x0, double x1, double z0, double z1, Fn fn) {
  const int i0 = firstNode(x0), i1 = lastNode(x1);
  for (int j = firstNode(z0), j1 = lastNode(z1); j <= j1; ++j) forRow(j, i0, i1, fn);
}

template <class Fn>
void forEveryNode(Fn fn) {
  for (int j = 0; j < N; ++j) forRow(j, 0, N - 1, fn);
}

// Calls fn(node index, x, z) for the nodes of the square of half-size rad round (cx, cz) whose
// squared distance from it can be at most reach2 (and a few beyond, which fn must test).
template <class Fn>
void forDisk(double cx, double cz, double rad, double reach2, Fn fn) {
  for (int j = firstNode(cz - rad), j1 = lastNode(cz + rad); j <= j1; ++j) {
    const double z = nodeX(j), dz = z - cz, room = reach2 - dz * dz;
    if (room < 0) continue;
    const double hw = std::min(rad, std::sqrt(room) + 1e-6);
    forRow(j, firstNode(cx - hw), lastNode(cx + hw), fn);
  }
}

// Cuts every segment into round(L / step) equal pieces (halves round up).
std::vector<Vec2> resample(const std::vector<Vec2>& pts, bool closed, double step = 2) {
  std::vector<Vec2> src = pts;
  if (closed && !src.empty()) src.push_back(src.front());
  std::vector<Vec2> out;
  for (size_t i = 0; i + 1 < src.size(); ++i) {
    Vec2 a = src[i], b = src[i + 1];
    int n = std::max(1, static_cast<int>(std::floor(length(b - a) / step + 0.5)));
    for (int k = 0; k < n; ++k) out.push_back(a + (b - a) * (static_cast<double>(k) / n));
  }
  if (!closed && !src.empty()) out.push_back(src.back());
  return out;
}

std::vector<Vec2> ring(double r) {
  std::vector<Vec2> out;
  for (int i = 0; i < 96; ++i) {
    double a = i / 96.0 * 2 * kPi;
    out.push_back({r * fm::cos(a), r * fm::sin(a)});
  }
  return out;
}

// (|c|^4 + |s|^4)^(1/4): the squircle's radius divisor in a direction.
double squircle(double c, double s) { return std::sqrt(std::sqrt(c * c * c * c + s * s * s * s)); }

std::vector<Vec2> sq(double r) {
  std::vector<Vec2> out;
  for (int i = 0; i < 160; ++i) {
    double a = i / 160.0 * 2 * kPi, c = fm::cos(a), s = fm::sin(a), k = r / squircle(c, s);
    out.push_back({c * k, s * k});
  }
  return out;
}

std::vector<Vec2> spoke(int i) {
  double a = (30 + 60.0 * i) * kPi / 180, c = fm::cos(a), s = fm::sin(a);
  double ro = 235 / squircle(std::fabs(c), std::fabs(s)), mid = (105 + ro) / 2;
  std::vector<Vec2> ctrl = {{105 * c, 105 * s},
                            {mid * c + 9 * fm::cos(a + 1.6), mid * s + 9 * fm::sin(a + 1.6)},
                            {ro * c, ro * s}};
  return resample(catmullRom(ctrl, 16), false);
}

std::vector<Vec2> footpath(double degrees) {
  double a = degrees * kPi / 180, c = fm::cos(a), s = fm::sin(a);
  return resample({{30 * c, 30 * s}, {105 * c, 105 * s}}, false);
}

std::vector<Vec2> figureEight(double cx, double cz) {
  std::vector<Vec2> pts;
  for (int i = 0; i < 64; ++i) {
    double t = i / 64.0 * 2 * kPi, s = fm::sin(t);
    pts.push_back({cx + 38 * s, cz + 26 * s * fm::cos(t)});
  }
  return resample(pts, true);
}

enum class StampKind { Lane, Express, Water };

// One generation pass: the world's grids plus the scratch grids laneH and laneW. A lane height
// counts only where its weight is above 0, so laneH needs no filling. The forest grid is laid last:
// until then its zeroed memory holds laneW, sparing a fresh grid.
class Generator {
 public:
  explicit Generator(World& w) : w_(w), laneH_(new float[N * N]), laneW_(w.forest) {}

  void run() {
    makeLanes();
    makeWater();
    baseHeights();
    makeNetwork();
    for (const Lane& l : w_.lanes)
      if (l.kind != LaneKind::Express)
        stamp<StampKind::Lane>(l.pts, l.h, l.w / 2 + 1.5, l.kind == LaneKind::Road ? 9 : 6);
    junctionPads();
    meadowRelief();
    lakeBowl();
    for (const auto& s : w_.streams) stamp<StampKind::Water>(s, std::vector<double>(s.size(), -1.7), 4.2, 7);
    trench();
    flattenPlaza();
  }

  void forestMask() {
    forEveryNode([&](int n, double x, double z) { w_.forest[n] = static_cast<float>(w_.woodland(x, z)); });
  }

 private:
  void addLane(std::string name, LaneKind kind, std::vector<Vec2> pts, double width, bool closed) {
    w_.lanes.push_back({std::move(name), kind, std::move(pts), width, closed, {}, {}, {}});
  }

  void makeLanes() {
    addLane("outer", LaneKind::Road, resample(sq(235), true), World::ROAD_W, true);
    addLane("inner", LaneKind::Road, resample(ring(105), true), World::ROAD_W, true);
    for (int i = 0; i < 6; ++i) addLane("spoke" + std::to_string(i), LaneKind::Road, spoke(i), World::ROAD_W, false);
    for (int a : {90, 210, 330}) addLane("path" + std::to_string(a), LaneKind::Path, footpath(a), World::PATH_W, false);
    addLane("eight160", LaneKind::Path, figureEight(160, 60), World::PATH_W, true);
    addLane("eight-60", LaneKind::Path, figureEight(-60, -165), World::PATH_W, true);
    std::vector<Vec2> ex = {{-308, 236}, {-150, 150}, {0, 62}, {150, -34}, {308, -118}};
    addLane("express", LaneKind::Express, resample(catmullRom(ex, 20), false), World::EXPRESS_W, false);
    w_.expressIndex = static_cast<int>(w_.lanes.size()) - 1;
  }

  void makeWater() {
    std::vector<Vec2> west = {{-192, 6}, {-214, 10}, {-236, 6}, {-262, 12}, {-318, 4}};
    std::vector<Vec2> south = {{-170, -36}, {-172, -70}, {-182, -120}, {-192, -190}, {-196, -236}, {-198, -318}};
    w_.streams = {resample(catmullRom(west, 14), false), resample(catmullRom(south, 14), false)};
  }

  // The mean of base over 2 * win + 1 points round each point; closed lanes wrap, open ones clamp.
  std::vector<double> smoothH(const std::vector<Vec2>& pts, bool closed, int win) const {
    const int n = static_cast<int>(pts.size());
    std::vector<double> b(n), out(n);
    for (int k = 0; k < n; ++k) b[k] = w_.base(pts[k].x, pts[k].z);
    for (int k = 0; k < n; ++k) {
      double sum = 0;
      for (int o = -win; o <= win; ++o) sum += b[closed ? ((k + o) % n + n) % n : std::clamp(k + o, 0, n - 1)];
      out[k] = sum / (2 * win + 1);
    }
    return out;
  }

  void baseHeights() {
    forEveryNode([&](int n, double x, double z) { w_.H[n] = static_cast<float>(w_.base(x, z)); });
    for (Lane& l : w_.lanes)
      if (l.kind != LaneKind::Express) l.h = smoothH(l.pts, l.closed, 10);
  }

  void makeNetwork() {
    std::vector<Road> roads;
    for (const Lane& l : w_.lanes) {
      if (l.kind == LaneKind::Express) continue;
      bool ring = l.name == "outer" || l.name == "inner";
      roads.push_back({l.name, laneKindName(l.kind), l.pts, l.w, l.closed, l.h,
                       ring ? 2.0 : l.kind == LaneKind::Path ? 0.0 : 1.0});
    }
    NetworkOptions opts;
    opts.deadEnds = {{"path90", "start"}, {"path210", "start"}, {"path330", "start"}};
    w_.roadNet = buildNetwork(roads, opts);
    for (Lane& l : w_.lanes) {
      auto h = w_.roadNet.heights.find(l.name);
      if (h != w_.roadNet.heights.end()) l.h = h->second;
    }
  }

  // Writes one lane, stream or trench into the grids, point by point. Squared distances rule out,
  // before any root, the nodes out of a point's reach and the lane nodes it cannot change (already
  // full weight, already as near); the margins keep each skip certain despite rounding. A lane
  // node at full weight can only come nearer.
  template <StampKind kind>
  void stamp(const std::vector<Vec2>& pts, const std::vector<double>& hs, double half, double falloff) {
    const double rad = half + falloff, beyond = rad * rad * (1 + 1e-9);
    float *laneW = laneW_.data(), *laneH = laneH_.get(), *laneD = w_.laneD.data(), *H = w_.H.data();
    for (size_t k = 0; k < pts.size(); ++k) {
      const Vec2 p = pts[k];
      const float h = static_cast<float>(hs[k]);
      forDisk(p.x, p.z, rad, beyond, [&](int n, double x, double z) {
        double dx = x - p.x, dz = z - p.z, d2 = dx * dx + dz * dz;
        if (d2 > beyond) return;
        if (kind == StampKind::Lane && laneW[n] == 1) {
          double nearest = laneD[n];
          if (d2 >= nearest * nearest * (1 + 1e-6)) return;
          double d = std::sqrt(d2);
          if (d <= rad) laneD[n] = std::min(laneD[n], static_cast<float>(d));
          return;
        }
        double d = std::sqrt(d2);
        if (d > rad) return;
        if (kind != StampKind::Water) laneD[n] = std::min(laneD[n], static_cast<float>(d));
        double w = d <= half ? 1 : 1 - sstep(half, rad, d);
        double lw = laneW[n];
        if constexpr (kind == StampKind::Lane) {
          if (w > lw) {
            laneW[n] = static_cast<float>(w);
            laneH[n] = h;
          }
        } else if constexpr (kind == StampKind::Express) {
          if (w > lw - 0.001) {
            laneW[n] = static_cast<float>(std::max(lw, w));
            laneH[n] = h;
          }
        } else {
          double g = H[n];
          H[n] = static_cast<float>(lerp(g, std::min(g, hs[k]), w));
          if (d <= half) w_.water[n] = 1;
        }
      });
    }
  }

  void junctionPads() {
    for (const Junction& J : w_.roadNet.junctions) {
      const Vec2 centre{J.x, J.z};
      const Outline outline(J.poly);
      double box[4] = {1e18, 1e18, -1e18, -1e18}, reach = polyReach(centre, J.poly);
      for (Vec2 p : J.poly) {
        box[0] = std::min(box[0], p.x), box[1] = std::min(box[1], p.z);
        box[2] = std::max(box[2], p.x), box[3] = std::max(box[3], p.z);
      }
      forNodes(box[0] - 9, box[2] + 9, box[1] - 9, box[3] + 9, [&](int n, double x, double z) {
        Vec2 p{x, z};
        // The pad is no nearer than its box, nor than its reach round the centre; a node apart
        // from both is outside it.
        double gx = std::max({box[0] - x, 0.0, x - box[2]}), gz = std::max({box[1] - z, 0.0, z - box[3]});
        double apart = std::max(length(p - centre) - reach, std::sqrt(gx * gx + gz * gz));
        if (apart > 8.01) return;  // beyond the pad's reach: weight 0, not inside
        // Outside, and the most the pad could weigh here is below the lane's weight.
        if (apart > 1e-6 && 1 - sstep(1.5, 8, apart) < laneW_[n] - 1e-6) return;
        bool inside = apart <= 1e-6 && outline.contains(p);
        double d = inside ? 0 : outline.dist(p);
        double w = inside || d < 1.5 ? 1 : 1 - sstep(1.5, 8, d);
        if (w > 0 && w >= laneW_[n]) {
          laneW_[n] = static_cast<float>(w);
          laneH_[n] = static_cast<float>(J.h);
        }
        if (inside) w_.laneD[n] = 0;
      });
    }
  }

  // Blends the lane height of a node into its ground.
  void blend(int n) {
    if (laneW_[n] > 0) w_.H[n] = static_cast<float>(lerp(w_.H[n], laneH_[n], laneW_[n]));
  }

  // Blends the lanes in, then adds the meadows' bumps where the lanes leave room.
  void meadowRelief() {
    forEveryNode([&](int n, double x, double z) {
      blend(n);
      double k = 1 - static_cast<double>(laneW_[n]);
      if (k > 0.01) w_.H[n] = static_cast<float>(w_.H[n] + k * w_.relief(x, z));
    });
  }

  void lakeBowl() {
    const Lake& L = w_.lake;
    forNodes(L.x - 1.6 * L.rx, L.x + 1.6 * L.rx, L.z - 1.6 * L.rz, L.z + 1.6 * L.rz, [&](int n, double x, double z) {
      double ex = (x - L.x) / L.rx, ez = (z - L.z) / L.rz, e = std::sqrt(ex * ex + ez * ez);
      if (e >= 1.6) return;
      double k = 1 - sstep(0.75, 1.55, e), h = w_.H[n];
      w_.H[n] = static_cast<float>(lerp(h, std::min(h, -2.6), k));
      if (e < 1) w_.water[n] = 1;
    });
  }

  void trench() {
    Lane& ex = w_.lanes[w_.expressIndex];
    ex.ground = smoothH(ex.pts, false, 14);
    const size_t n = ex.pts.size();
    ex.sink.resize(n);
    ex.h.resize(n);
    for (size_t k = 0; k < n; ++k) {
      double e = squircle(std::fabs(ex.pts[k].x / 235), std::fabs(ex.pts[k].z / 235));
      ex.sink[k] = 1 - sstep(1.03, 1.16, e);
      ex.h[k] = ex.ground[k] - World::TRENCH * ex.sink[k];
    }
    // Only the rows within the trench's reach start over.
    const double half = World::TRENCH_HALF + 1.6, falloff = 2.0;
    auto [lo, hi] = std::minmax_element(ex.pts.begin(), ex.pts.end(), [](Vec2 a, Vec2 b) { return a.z < b.z; });
    const int j0 = firstNode(lo->z - half - falloff), j1 = lastNode(hi->z + half + falloff);
    std::fill(laneW_.begin() + j0 * N, laneW_.begin() + (j1 + 1) * N, 0.f);
    stamp<StampKind::Express>(ex.pts, ex.h, half, falloff);
    for (int n = j0 * N; n < (j1 + 1) * N; ++n) blend(n);
  }

  void flattenPlaza() {
    Plaza& P = w_.plaza;
    P.y = w_.base(0, 0) + 0.2;
    forNodes(-46, 46, -46, 46, [&](int n, double x, double z) {
      double d = std::sqrt(x * x + z * z);
      if (d >= 46) return;
      w_.H[n] = static_cast<float>(lerp(w_.H[n], P.y, 1 - sstep(31, 46, d)));
      if (d < 31) w_.laneD[n] = 0;
    });
  }

  World& w_;
  std::unique_ptr<float[]> laneH_;
  std::vector<float>& laneW_;
};

}  // namespace

const char* laneKindName(LaneKind k) {
  switch (k) {
    case LaneKind::Road: return "road";
    case LaneKind::Path: return "path";
    case LaneKind::Express: return "express";
  }
  return "road";
}

World::World(std::string_view seedText)
    : seed(seedText),
      noise(hashStr(std::string("terrain:") + std::string(seedText))),
      H(N * N),
      forest(N * N),
      laneD(N * N, 1e9f),
      water(N * N, 0) {
  generate();
}

void World::generate() {
  Generator g(*this);
  g.run();
  makeDecks();
  g.forestMask();
}

double World::base(double x, double z) const {
  double h = 2.6 + 2.6 * noise.fbm(x / 150 + 7, z / 150 - 3, 4) + 0.9 * noise.fbm(x / 45 - 2, z / 45 + 9, 3);
  h += 1.2 * fm::exp(-(x * x + z * z) / (70.0 * 70.0));
  double rim = sstep(EDGE + 4, HALF + PAD - 4, std::max(std::fabs(x), std::fabs(z)));
  // Inside the rim the term is an exact zero: skipping it changes no bit.
  if (rim > 0) h += 30 * fm::pow(rim, 1.3) * (0.8 + 0.4 * noise.fbm(x / 60, z / 60, 2));
  return h;
}

double World::relief(double x, double z) const {
  return 0.32 * noise.fbm(x / 7 + 3, z / 7 - 5, 2) + 0.18 * noise.get(x / 2.6, z / 2.6);
}

double World::woodland(double x, double z) const { return noise.fbm(x / 70 + 31, z / 70 - 17, 3); }

}  // namespace vz
