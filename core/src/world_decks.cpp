// Crossing decks: bridges over the expressway trench, the tunnel lid, and stream bridges.
#include <algorithm>
#include <cmath>

#include "vz/world.h"

namespace vz {

namespace {

// Where a lane meets the crossed line: p is the hit point, u the unit direction of the lane
// segment in the order of its points.
struct Crossing {
  Vec2 p, u;
  int lane;
  size_t b;  // segment of the crossed line
  size_t a;  // segment of the lane
  double h;  // lane height at the hit
};

// The bounding box of some points.
struct Box {
  // Starts inside out, so the first point added sets both corners, and a box without points misses
  // every segment.
  double lo[2] = {1e18, 1e18}, hi[2] = {-1e18, -1e18};
  void add(Vec2 p) {
    lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.z);
    hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.z);
  }
  bool misses(Vec2 p0, Vec2 p1) const {
    return std::max(p0.x, p1.x) < lo[0] || std::min(p0.x, p1.x) > hi[0] || std::max(p0.z, p1.z) < lo[1] ||
           std::min(p0.z, p1.z) > hi[1];
  }
};

// Every crossing of the lanes (the expressway excepted) with the segments of `line`, in lane,
// lane-segment and line-segment order. The line is boxed in runs of segments, so that a lane
// segment skips whole runs it cannot touch.
template <class Keep>
std::vector<Crossing> crossings(const World& w, const std::vector<Vec2>& line, Keep keep) {
  constexpr size_t kRun = 16;
  std::vector<Crossing> out;
  Box all;
  for (Vec2 p : line) all.add(p);
  // Fewer than two points make no segment; the test also keeps the unsigned subtraction from
  // wrapping.
  const size_t segCount = line.size() > 1 ? line.size() - 1 : 0;
  std::vector<Box> runs((segCount + kRun - 1) / kRun);
  for (size_t b = 0; b < segCount; ++b) runs[b / kRun].add(line[b]), runs[b / kRun].add(line[b + 1]);
  for (size_t li = 0; li < w.lanes.size(); ++li) {
    const Lane& L = w.lanes[li];
    if (L.kind == LaneKind::Express) continue;
    const size_t n = L.pts.size(), segs = L.closed ? n : n - 1;
    for (size_t a = 0; a < segs; ++a) {
      size_t a1 = (a + 1) % n;
      Vec2 p0 = L.pts[a], p1 = L.pts[a1];
      if (all.misses(p0, p1)) continue;
      for (size_t r = 0; r < runs.size(); ++r) {
        if (runs[r].misses(p0, p1)) continue;
        for (size_t b = r * kRun; b < std::min(segCount, (r + 1) * kRun); ++b) {
          Vec2 q0 = line[b], q1 = line[b + 1];
          if (std::max(p0.x, p1.x) < std::min(q0.x, q1.x) || std::max(q0.x, q1.x) < std::min(p0.x, p1.x) ||
              std::max(p0.z, p1.z) < std::min(q0.z, q1.z) || std::max(q0.z, q1.z) < std::min(p0.z, p1.z))
            continue;
          auto hit = segIntersect(p0, p1, q0, q1);
          if (!hit || !keep(*hit, b)) continue;
          out.push_back({{hit->x, hit->z}, norm(p1 - p0), static_cast<int>(li), b, a,
                         L.h[a] + (L.h[a1] - L.h[a]) * hit->t});
        }
      }
    }
  }
  return out;
}

Deck deckAcross(const Crossing& c, Vec2 e, double len, double wid, double y, double floor) {
  Deck d{};
  d.x = c.p.x, d.z = c.p.z, d.ux = c.u.x, d.uz = c.u.z;
  d.len = len, d.wid = wid, d.y = y;
  d.ex = e.x, d.ez = e.z, d.floor = floor;
  d.lane = c.lane;
  return d;
}

}  // namespace

// Needs the finished lane heights, expressway sink and junctions, so generate() calls it after
// Generator::run. The decks are made first, then given their path samples, and indexed last,
// because the index reads their boxes and sample counts.
void World::makeDecks() {
  const Lane& ex = express();
  auto over = crossings(*this, ex.pts, [&](const SegHit&, size_t b) { return ex.sink[b] >= 0.6; });
  // The crossing nearest the origin becomes the tunnel lid (i == 0); the stable sort keeps ties in
  // lane order.
  std::stable_sort(over.begin(), over.end(),
                   [](const Crossing& a, const Crossing& b) { return length(a.p) < length(b.p); });
  for (size_t i = 0; i < over.size(); ++i) {
    const Crossing& c = over[i];
    Vec2 ep = ex.pts[c.b], en = ex.pts[std::min(c.b + 1, ex.pts.size() - 1)];
    Vec2 e = norm(en - ep);
    double sinX = std::fabs(c.u.x * e.z - c.u.z * e.x);
    // A slanted crossing lengthens the span by one over the sine of its angle; the 0.35 floor and
    // the cap of 70 bound it where the two run almost parallel.
    double len = std::min(70.0, 2 * (TRENCH_HALF + 4.9) / std::max(0.35, sinX) + 2);
    Deck d = deckAcross(c, e, len, i == 0 ? 34 : lanes[c.lane].w + 1.5, c.h + 0.12, ex.h[c.b]);
    d.tunnel = i == 0;
    decks.push_back(d);
  }
  for (const auto& stream : streams) {
    auto under = crossings(*this, stream, [](const SegHit& h, size_t) {
      return std::fabs(h.x) <= EDGE - 10 && std::fabs(h.z) <= EDGE - 10;
    });
    for (const Crossing& c : under) {
      Vec2 e = norm(stream[c.b + 1] - stream[c.b]);
      double sinX = std::fabs(c.u.x * e.z - c.u.z * e.x);
      // 4.2 and 7 are the half width and falloff the streams are carved with, and -1.7 is their
      // bed. A square crossing gives 22.4 + 4 = 26.4, a sine of 0.5 gives 48.8, and one of 0.35
      // gives 68, cut to 64.
      double len = std::min(64.0, 2 * (4.2 + 7) / std::max(0.35, sinX) + 4);
      Deck d = deckAcross(c, e, len, lanes[c.lane].w + 1.5, lanes[c.lane].h[c.a] + 0.12, -1.7);
      d.stream = true;
      decks.push_back(d);
    }
  }
  // Road bridges follow their lane's curve and height, tucked under any junction pad. A pad lies
  // within its reach of its junction: farther than that and half a deck, it is not near.
  const auto& junctions = roadNet.junctions;
  std::vector<double> reach;
  for (const Junction& j : junctions) reach.push_back(polyReach({j.x, j.z}, j.poly));
  for (Deck& d : decks) {
    // The lid keeps pathCount 0, by which deckAt and deckY know it as a flat rectangle.
    if (d.tunnel) continue;
    const Lane& L = lanes[d.lane];
    Line line(L.pts, L.closed);
    double sc = line.project({d.x, d.z}).first;
    // Steps of at most 1 along the lane: a length of 26.4 gives 27 steps and 28 samples.
    int n = static_cast<int>(std::ceil(d.len));
    d.pathBegin = static_cast<uint32_t>(deckPath.size());
    d.box[0] = d.box[1] = 1e9;
    d.box[2] = d.box[3] = -1e9;
    for (int k = 0; k <= n; ++k) {
      double s = sc - d.len / 2 + d.len * k / n;
      Vec2 p = line.at(s), t = line.tan(s);
      // Grows from 0 at either end to 1 within at most 4 steps, so the lift has no sudden edge:
      // with 27 steps, sample 2 gets half of the 0.12 and sample 4 all of it.
      double endK = std::min(k, n - k) / std::max(1.0, std::min(4.0, n / 4.0));
      bool underPad = false;
      for (size_t i = 0; i < junctions.size() && !underPad; ++i) {
        const Junction& j = junctions[i];
        underPad = length(p - Vec2{j.x, j.z}) <= reach[i] + d.wid / 2 + 1e-6 &&
                   (pointInPoly(p, j.poly) || polyDist(p, j.poly) <= d.wid / 2);
      }
      double lift = underPad ? -0.25 : 0.12 * std::min(1.0, endK);
      deckPath.push_back({p.x, p.z, t.x, t.z, line.val(L.h, s) + lift});
      // Grown by the whole width, while deckAt accepts half of it, so the box rejects no point
      // that lies on the deck.
      d.box[0] = std::min(d.box[0], p.x - d.wid), d.box[1] = std::min(d.box[1], p.z - d.wid);
      d.box[2] = std::max(d.box[2], p.x + d.wid), d.box[3] = std::max(d.box[3], p.z + d.wid);
    }
    d.pathCount = static_cast<uint32_t>(deckPath.size()) - d.pathBegin;
  }
  indexDecks();
}

std::vector<std::array<double, 2>> World::pierSpots(const Deck& d, double gap) const {
  std::vector<std::array<double, 2>> spots;
  if (d.tunnel) return spots;
  double nx = -d.ez, nz = d.ex;
  double dUn = d.ux * nx + d.uz * nz, dXn = d.uz * nx - d.ux * nz;
  if (std::fabs(dUn) < 0.2) return spots;
  for (int sz : {-1, 1})
    for (int sx : {-1, 1}) {
      // Going lx across already moves the spot lx * dXn off the line, and lz makes up the rest; at
      // a square crossing dXn is 0 and lz is plus or minus gap + 0.6.
      double lx = sx * (d.wid / 2 - 1.2), lz = (sz * (gap + 0.6) - lx * dXn) / dUn;
      if (std::fabs(lz) <= d.len / 2 - 0.8) spots.push_back({lx, lz});
    }
  return spots;
}

}  // namespace vz
