/*
 * Turns a list of road centrelines into a network: nodes where roads meet, trimmed edges between
 * them, junction outlines with kerbs, painted lines, adjusted heights and a list of issues.
 * Positions on a road are kept as distances along its polyline, and contacts between roads are
 * stored that way too. The builder works in fixed stages over shared vectors: contacts become
 * nodes, nodes get arms, arms get corners and trims, and heights, edges and junctions are then
 * made from those results. Problems are gathered as issues and do not stop the build.
 */
#include "vz/roadnet.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "vz/fmath.h"
#include "vz/rng.h"

namespace vz {

double length(Vec2 a) { return std::sqrt(a.x * a.x + a.z * a.z); }

// A zero vector comes back as zero instead of NaN, which matters for repeated points.
Vec2 norm(Vec2 a) {
  double l = length(a);
  return a * (1 / (l == 0 ? 1 : l));
}

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kInf = std::numeric_limits<double>::infinity();

double angleOf(Vec2 d) { return fm::atan2(d.z, d.x); }

// JavaScript's Math.round: halves go up.
long long roundHalfUp(double v) { return static_cast<long long>(std::floor(v + 0.5)); }

// Projects p onto the segment and clamps the parameter to 0..1, so beyond an end the distance is
// to that end. A zero-length segment uses t = 0. The result stays squared so that callers can
// compare candidates and take one root at the end.
double segDist2(Vec2 p, Vec2 a, Vec2 b, double* tOut = nullptr) {
  Vec2 e = b - a;
  double l2 = dot(e, e);
  double t = l2 > 0 ? clamp(dot(p - a, e) / l2, 0, 1) : 0;
  if (tOut) *tOut = t;
  Vec2 q = p - (a + e * t);
  return dot(q, q);
}

}  // namespace

// Solves a + r * t = c + q * u with cross products. For (0,0)-(4,0) and (1,-1)-(1,1) this gives t
// = 0.25, u = 0.5 and the point (1,0). Touching end points count as hits, while parallel segments
// give none even when they lie on top of each other.
std::optional<SegHit> segIntersect(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  Vec2 r = b - a, q = d - c;
  double den = cross(r, q);
  if (std::fabs(den) < 1e-9) return std::nullopt;
  Vec2 w = c - a;
  double t = cross(w, q) / den, u = cross(w, r) / den;
  if (!(t >= 0 && t <= 1 && u >= 0 && u <= 1)) return std::nullopt;
  return SegHit{a.x + r.x * t, a.z + r.z * t, t, u};
}

// cum[i] is the distance from the start to point i, and L is the whole length. Points (0,0),
// (3,0), (3,4) give 0, 3, 7. A closed line repeats its first point at the end, adding 12 here, so
// pts is then one longer than the list passed in.
Line::Line(const std::vector<Vec2>& points, bool closedLine) : pts(points), closed(closedLine) {
  if (closed && !pts.empty()) pts.push_back(pts.front());
  cum.reserve(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) cum.push_back(i ? cum[i - 1] + length(pts[i] - pts[i - 1]) : 0);
  L = cum.empty() ? 0 : cum.back();
}

// Open lines clamp s to their ends, while closed ones fold it into 0 up to but not including L: on
// a loop of 12, -2 becomes 10.
double Line::wrap(double s) const {
  if (!(L > 0)) return 0;
  if (!closed) return clamp(s, 0, L);
  s = std::fmod(s, L);
  if (s < 0) s += L;
  // Adding L to a tiny negative remainder can round to exactly L, which is the same place as 0.
  return s >= L ? 0 : s;
}

// Returns the segment index and the fraction along it. upper_bound finds the first point beyond s,
// so the one before it starts the segment: with cum 0, 3, 7 and s = 5 the result is {1, 0.5}.
std::pair<size_t, double> Line::seg(double s) const {
  if (pts.size() < 2) return {0, 0};
  s = wrap(s);
  auto it = std::upper_bound(cum.begin(), cum.end(), s);
  size_t i = it == cum.begin() ? 0 : static_cast<size_t>(it - cum.begin()) - 1;
  // At s = L the search ends on the last point, so the cap picks the last segment, keeping i + 1
  // valid.
  i = std::min(i, pts.size() - 2);
  double len = cum[i + 1] - cum[i];
  return {i, (s - cum[i]) / (len == 0 ? 1 : len)};
}

Vec2 Line::at(double s) const {
  if (pts.empty()) return {};
  if (pts.size() == 1) return pts[0];
  auto [i, f] = seg(s);
  return pts[i] + (pts[i + 1] - pts[i]) * f;
}

// Takes the direction between the points 1 m behind and 1 m ahead, which softens bends at corners.
// On open lines at() clamps near the ends, so the difference becomes one-sided there.
Vec2 Line::tan(double s) const { return norm(at(s + 1) - at(s - 1)); }

// Returns the distance along the line of the nearest point, then how far p is from it. On a tie
// the earlier segment wins.
std::pair<double, double> Line::project(Vec2 p) const {
  if (pts.empty()) return {0, kInf};
  if (pts.size() == 1) return {0, length(p - pts[0])};
  double best = kInf, bestS = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    double t;
    double d2 = segDist2(p, pts[i], pts[i + 1], &t);
    if (d2 < best) {
      best = d2;
      bestS = cum[i] + t * (cum[i + 1] - cum[i]);
    }
  }
  return {bestS, std::sqrt(best)};
}

// Interpolates a list holding one value per original point. On a closed line the repeated last
// point has no entry of its own, so the modulo leads it back to the first value.
double Line::val(const std::vector<double>& list, double s) const {
  if (list.empty()) return 0;
  auto [i, f] = seg(s);
  double a = list[i % list.size()], b = list[(i + 1) % list.size()];
  return a + (b - a) * f;
}

namespace {

// Whether the ray from p towards +x crosses the edge from b to a.
bool crosses(Vec2 p, Vec2 a, Vec2 b) {
  // A corner exactly level with p counts as not above it, so a ray through a shared corner is
  // counted consistently by both edges. The first test also rules out level edges, which keeps the
  // divisor from being zero.
  return (a.z > p.z) != (b.z > p.z) && p.x < (b.x - a.x) * (p.z - a.z) / (b.z - a.z) + a.x;
}

}  // namespace

bool pointInPoly(Vec2 p, const std::vector<Vec2>& poly) {
  bool inside = false;
  // For an empty polygon size() - 1 wraps round, but j is not used because the loop body never
  // runs.
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    if (crosses(p, poly[i], poly[j])) inside = !inside;
  return inside;
}

// Measures to the boundary, so a point deep inside also gets a positive distance.
double polyDist(Vec2 p, const std::vector<Vec2>& poly) {
  if (poly.empty()) return kInf;
  double best = kInf;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) best = std::min(best, segDist2(p, poly[j], poly[i]));
  return std::sqrt(best);
}

double polyReach(Vec2 p, const std::vector<Vec2>& poly) {
  double reach = 0;
  for (Vec2 v : poly) reach = std::max(reach, length(v - p));
  return reach;
}

// Groups the edges in runs of up to 8, each with a bounding box, so queries can skip whole runs.
// Edge i joins corner i to the one before it, so a box must include that earlier corner too. With
// 20 corners the runs are 0-8, 8-16 and 16-20.
Outline::Outline(const std::vector<Vec2>& poly) : poly_(poly) {
  constexpr size_t kRun = 8;
  const size_t n = poly_.size();
  for (size_t first = 0; first < n; first += kRun) {
    Run r{first, std::min(n, first + kRun), kInf, kInf, -kInf, -kInf};
    for (size_t i = first; i < r.last; ++i)
      for (Vec2 v : {poly_[i], poly_[i ? i - 1 : n - 1]}) {
        r.x0 = std::min(r.x0, v.x), r.z0 = std::min(r.z0, v.z);
        r.x1 = std::max(r.x1, v.x), r.z1 = std::max(r.z1, v.z);
      }
    runs_.push_back(r);
  }
}

bool Outline::contains(Vec2 p) const {
  const size_t n = poly_.size();
  bool inside = false;
  for (const Run& r : runs_) {
    // The uneven comparisons match the strict test in crosses(): a corner at exactly p.z is not
    // above the ray. Changing one without the other would alter the parity near corners.
    if (r.z0 > p.z || r.z1 <= p.z) continue;  // every corner on one side: no edge crosses the ray
    for (size_t i = r.first; i < r.last; ++i)
      if (crosses(p, poly_[i], poly_[i ? i - 1 : n - 1])) inside = !inside;
  }
  return inside;
}

double Outline::dist(Vec2 p) const {
  if (poly_.empty()) return kInf;
  const size_t n = poly_.size();
  double best = kInf;
  for (const Run& r : runs_) {
    // A run whose box lies clearly farther than the nearest edge so far cannot hold a nearer one.
    double gx = std::max({r.x0 - p.x, 0.0, p.x - r.x1}), gz = std::max({r.z0 - p.z, 0.0, p.z - r.z1});
    // The small slack keeps rounding from discarding the run that holds the nearest edge.
    if (gx * gx + gz * gz > best + 1e-6) continue;
    for (size_t i = r.first; i < r.last; ++i) best = std::min(best, segDist2(p, poly_[i ? i - 1 : n - 1], poly_[i]));
  }
  return std::sqrt(best);
}

// Splits a strip into its painted stretches by testing each point's distance, phase included,
// against the dash period. No points are added at dash ends: with dash {3, 9}, phase 0 and points
// 2 m apart, 0 and 2 are painted, 4 to 10 are not, and 12 starts a new run. Without a dash all
// points form one run.
std::vector<std::vector<Vec2>> dashRuns(const Strip& strip) {
  std::vector<std::vector<Vec2>> runs(1);
  double d = strip.phase;
  for (size_t i = 0; i < strip.pts.size(); ++i) {
    const EdgePoint& p = strip.pts[i];
    bool painted = true;
    if (strip.dash) {
      if (i) d += length(Vec2{p.x, p.z} - Vec2{strip.pts[i - 1].x, strip.pts[i - 1].z});
      double period = strip.dash->first + strip.dash->second;
      double m = std::fmod(d, period);
      if (m < 0) m += period;
      painted = m < strip.dash->first;
    }
    if (painted) runs.back().push_back({p.x, p.z});
    else if (!runs.back().empty()) runs.emplace_back();
  }
  // A run of one point cannot be drawn as a line, and the last run may still be empty.
  std::erase_if(runs, [](const auto& r) { return r.size() < 2; });
  return runs;
}

namespace {

// An axis-aligned box round some points, for quick rejects.
struct Box {
  // An empty box starts inside out, so it is far from, and misses, everything until a point is
  // added.
  double x0 = kInf, z0 = kInf, x1 = -kInf, z1 = -kInf;
  void add(Vec2 p) { x0 = std::min(x0, p.x), z0 = std::min(z0, p.z), x1 = std::max(x1, p.x), z1 = std::max(z1, p.z); }
  bool far(Vec2 p, double margin) const {
    return p.x < x0 - margin || p.x > x1 + margin || p.z < z0 - margin || p.z > z1 + margin;
  }
  bool misses(Vec2 a, Vec2 b) const {
    return std::max(a.x, b.x) < x0 || std::min(a.x, b.x) > x1 || std::max(a.z, b.z) < z0 || std::min(a.z, b.z) > z1;
  }
};

struct RoadState {
  const Road* road;
  Line line;
  double priority;
  RoadKind kind;
  bool hasHeights;
  Box box;
};

struct Entry {
  int road;
  double s;
};

struct Hit {
  Vec2 p;
  Entry a, b;
  bool end;
};

// One way of leaving a node along a road: sign 1 follows rising s, -1 falling s. trim is the
// length cut from the road at the node, set in makeCorners() and read by edges() and armEnd().
struct Arm {
  int road;
  double s;
  int sign;
  Vec2 d;
  double ang, hw, trim = 0;
};

// When straight is false, t and s are the distances from the node along the first and second arm
// to where the fillet touches them, and gap is the angle between the arms.
struct Corner {
  bool straight = true;
  double t = 0, s = 0;
  Vec2 C;  // fillet centre, world position
  double gap = 0;
};

struct Node {
  Vec2 p;
  std::vector<Entry> entries;
  std::vector<Arm> arms;
  std::vector<Corner> corners;  // corner i lies between arm i and arm i + 1
  double h = 0;
  bool road = false;
};

// The end of an arm where the junction surface meets the trimmed road.
struct ArmEnd {
  Vec2 c, t, nn, L, Rr;
};

using Poly = std::vector<Vec2>;

EdgePoint ep(Vec2 p) { return {p.x, p.z, 0}; }

Strip strip(const Poly& pts, double width, int junction) {
  Strip s{{}, width, std::nullopt, 0, junction, false, false};
  for (Vec2 p : pts) s.pts.push_back(ep(p));
  return s;
}

class Builder {
 public:
  // Rejected roads are reported and left out, so road indices elsewhere refer to roads_ and not to
  // the caller's list. Heights count only when there is one for each point.
  Builder(const std::vector<Road>& roads, const NetworkOptions& opts) : opts_(opts) {
    for (const Road& r : roads) {
      if (!usable(r)) {
        out_.issues.push_back({"invalid", r.name + " needs finite points and a width between 0 and 1000 m", {}});
        continue;
      }
      bool heights = !r.h.empty() && r.h.size() == r.pts.size();
      auto k = opts.kinds.find(r.kind);
      double pri = r.priority.value_or(r.kind == "path" ? 0 : 1);
      roads_.push_back({&r, Line(r.pts, r.closed), pri, k == opts.kinds.end() ? RoadKind{} : k->second, heights, {}});
      for (Vec2 p : r.pts) roads_.back().box.add(p);
    }
  }

  Network run() {
    crossingHits();
    endHits();
    makeNodes();
    for (Node& n : nodes_) makeArms(n);
    for (size_t i = 0; i < nodes_.size(); ++i) makeCorners(static_cast<int>(i));
    heights();
    edges();
    // Nodes with fewer than two arms have no corners, which junction() indexes, so they get no
    // surface.
    for (size_t i = 0; i < nodes_.size(); ++i)
      if (nodes_[i].arms.size() >= 2) junction(static_cast<int>(i));
    for (const Edge& e : out_.edges) laneMarkings(e);
    // Must follow the junction stage, because overlaps inside a junction polygon are allowed.
    overlapCheck();
    gradeCheck();
    for (size_t i = 0; i < nodes_.size(); ++i) {
      const Node& n = nodes_[i];
      out_.nodes.push_back({static_cast<int>(i), n.p.x, n.p.z, n.h, static_cast<int>(n.arms.size())});
    }
    return std::move(out_);
  }

 private:
  // Non-finite coordinates or absurd widths would make spans and stripes without end.
  static bool usable(const Road& r) {
    // Written as a negated range so that a NaN width is rejected as well.
    if (!(r.w > 0 && r.w <= 1000)) return false;
    for (Vec2 p : r.pts)
      if (!std::isfinite(p.x) || !std::isfinite(p.z)) return false;
    // Finite points can still be so far apart that the length overflows to infinity.
    return std::isfinite(Line(r.pts, r.closed).L);
  }

  bool separated(int a, int b) const {
    return opts_.separate && opts_.separate(*roads_[a].road, *roads_[b].road);
  }

  // On a closed road the shorter way round counts: on a loop of 100, positions 5 and 95 are 10
  // apart.
  double arcDist(int road, double s0, double s1) const {
    const RoadState& r = roads_[road];
    double d = std::fabs(s0 - s1);
    return r.road->closed ? std::min(d, r.line.L - d) : d;
  }

  // Tests each pair of different roads once, with boxes ruling out most of the work first. A road
  // crossing itself is not looked for. A crossing at a shared corner can be found by two segments,
  // and makeNodes() then merges the hits.
  void crossingHits() {
    for (size_t a = 0; a < roads_.size(); ++a)
      for (size_t b = a + 1; b < roads_.size(); ++b) {
        if (separated(a, b)) continue;
        const Line &la = roads_[a].line, &lb = roads_[b].line;
        for (size_t i = 0; i + 1 < la.pts.size(); ++i) {
          Vec2 p0 = la.pts[i], p1 = la.pts[i + 1];
          if (roads_[b].box.misses(p0, p1)) continue;
          for (size_t j = 0; j + 1 < lb.pts.size(); ++j) {
            Vec2 q0 = lb.pts[j], q1 = lb.pts[j + 1];
            Box seg;
            seg.add(q0), seg.add(q1);
            if (seg.misses(p0, p1)) continue;
            auto h = segIntersect(p0, p1, q0, q1);
            if (!h) continue;
            hits_.push_back({{h->x, h->z},
                             {static_cast<int>(a), la.cum[i] + h->t * (la.cum[i + 1] - la.cum[i])},
                             {static_cast<int>(b), lb.cum[j] + h->u * (lb.cum[j + 1] - lb.cum[j])},
                             false});
          }
        }
      }
  }

  bool deadEnd(const std::string& name, const char* end) const {
    for (const auto& [road, which] : opts_.deadEnds)
      if (road == name && which == end) return true;
    return false;
  }

  // Ties each end of an open road to the nearest other road within reach, which is the larger of
  // the snap distance and half that road's width plus 0.5. A 7 m road with a snap of 2 reaches 4
  // m. The hit lies on the other road, not at the end itself. Ends without a match are reported
  // unless listed as dead ends.
  void endHits() {
    for (size_t a = 0; a < roads_.size(); ++a) {
      const RoadState& r = roads_[a];
      if (r.road->closed || r.line.pts.empty()) continue;
      for (int end = 0; end < 2; ++end) {
        double s = end ? r.line.L : 0;
        Vec2 p = r.line.at(s);
        int best = -1;
        double bestD = kInf, bestS = 0;
        for (size_t b = 0; b < roads_.size(); ++b) {
          if (b == a || separated(a, b)) continue;
          // A road whose box lies clearly beyond the reach cannot be near enough.
          const double reach = std::max(opts_.snap, roads_[b].road->w / 2 + 0.5);
          if (roads_[b].box.far(p, reach + 1e-6)) continue;
          auto [ps, d] = roads_[b].line.project(p);
          if (d <= reach && d < bestD) {
            best = static_cast<int>(b);
            bestD = d;
            bestS = ps;
          }
        }
        const char* which = end ? "end" : "start";
        if (best >= 0) {
          hits_.push_back({roads_[best].line.at(bestS), {static_cast<int>(a), s}, {best, bestS}, true});
        } else if (!deadEnd(r.road->name, which)) {
          out_.issues.push_back({"dangling", r.road->name + " " + which + " connects to nothing", p});
        }
      }
    }
  }

  // A hit joins the first node within mergeNodes, otherwise it starts a new one, so the result
  // depends on hit order: crossings come before ends.
  void makeNodes() {
    for (const Hit& hit : hits_) {
      Node* node = nullptr;
      for (Node& n : nodes_)
        if (length(n.p - hit.p) < opts_.mergeNodes) {
          node = &n;
          break;
        }
      if (!node) {
        nodes_.push_back({hit.p, {hit.a, hit.b}, {}, {}});
        continue;
      }
      for (Entry e : {hit.a, hit.b}) {
        // The same road may pass a node twice. Entries close together along it are one passage,
        // while one farther along is kept and gets arms of its own.
        bool known = std::any_of(node->entries.begin(), node->entries.end(), [&](const Entry& o) {
          return o.road == e.road && arcDist(e.road, o.s, e.s) <= 2 * opts_.mergeNodes;
        });
        if (!known) node->entries.push_back(e);
      }
      // An end hit pulls the node onto the road it joins, and later hits are measured from that
      // new place.
      if (hit.end) node->p = hit.p;
    }
  }

  void makeArms(Node& n) {
    double hsum = 0;
    for (const Entry& e : n.entries) {
      const RoadState& r = roads_[e.road];
      for (int sign : {1, -1}) {
        // Less than 1 m of road left in this direction gives no arm, so a road ending at a through
        // road adds one arm and the through road two.
        if (!r.road->closed && (sign > 0 ? r.line.L - e.s : e.s) < 1) continue;
        // Aiming at a point 6 m along the road makes the direction follow its general course
        // instead of a short first segment.
        Vec2 d = norm(r.line.at(e.s + sign * 6) - n.p);
        n.arms.push_back({e.road, e.s, sign, d, angleOf(d), r.road->w / 2});
      }
      if (r.hasHeights) hsum += r.line.val(r.road->h, e.s);
    }
    // Later stages pair each arm with the next in this list, so the angle order makes them true
    // neighbours round the node.
    std::stable_sort(n.arms.begin(), n.arms.end(), [](const Arm& a, const Arm& b) { return a.ang < b.ang; });
    n.h = n.entries.empty() ? 0 : hsum / static_cast<double>(n.entries.size());
    n.road = std::any_of(n.arms.begin(), n.arms.end(), [&](const Arm& a) { return roads_[a.road].road->kind != "path"; });
  }

  bool painted(const Arm& a) const { return roads_[a.road].kind.markings; }

  // Fits a round fillet between two neighbouring arms. Its centre lies hw + r from both
  // centrelines, which gives two linear equations for t and s, solved with det. Two 7 m arms at
  // right angles with r = 5 give t = s = 8.5. Arms that are nearly in line, or turn by more than
  // that, keep a straight corner.
  Corner corner(const Node& n, const Arm& A, const Arm& B) const {
    Corner c;
    c.gap = B.ang - A.ang;
    while (c.gap <= 0) c.gap += 2 * kPi;
    if (c.gap >= 0.97 * kPi) return c;
    double det = -cross(A.d, B.d);
    if (std::fabs(det) < 1e-6) return c;
    double r = std::min(roads_[A.road].kind.radius, roads_[B.road].kind.radius);
    // Sharp angles push the fillet far out, so the radius shrinks until t is under 24. Starting
    // from 5 it is about 0.84 after five steps; below 1.2 any positive t and s will do. If no try
    // succeeds, the corner stays straight.
    for (int attempt = 0; attempt < 8; ++attempt, r *= 0.7) {
      Vec2 rhs = ccw(B.d) * -(B.hw + r) - ccw(A.d) * (A.hw + r);
      double t = (rhs.x * -B.d.z + B.d.x * rhs.z) / det;
      double s = (A.d.x * rhs.z - rhs.x * A.d.z) / det;
      if (t > 0 && s > 0 && (t < 24 || r < 1.2)) {
        c.straight = false;
        c.t = t;
        c.s = s;
        c.C = n.p + A.d * t + ccw(A.d) * (A.hw + r);
        return c;
      }
    }
    return c;
  }

  void makeCorners(int id) {
    Node& n = nodes_[id];
    size_t count = n.arms.size();
    for (Arm& a : n.arms) a.trim = a.hw * 0.5 + 0.4;
    if (count < 2) return;
    double smallest = kInf;
    for (size_t i = 0; i < count; ++i) {
      n.corners.push_back(corner(n, n.arms[i], n.arms[(i + 1) % count]));
      smallest = std::min(smallest, n.corners.back().gap);
    }
    for (size_t i = 0; i < count; ++i) {
      const Corner &after = n.corners[i], &before = n.corners[(i + count - 1) % count];
      // An arm is cut beyond the fillets on both sides of it: t from the corner after it and s
      // from the one before. With 8.5 on both sides and hw = 3.5 the trim is 8.9.
      n.arms[i].trim = std::max({after.t, before.s, n.arms[i].hw * 0.5}) + 0.4;
    }
    if (smallest < kPi / 6)
      out_.issues.push_back({"sharp",
                             "junction " + std::to_string(id) + ": roads meet at " +
                                 std::to_string(roundHalfUp(smallest * 180 / kPi)) + "\u00b0 (want 60\u00b0+)",
                             n.p});
  }

  // Shifts each road's profile towards the common height of its nodes. The full difference applies
  // within 16 m along the road and fades to nothing at 40 m. Differences are taken from the
  // original heights, so the order of nodes does not change them, and shifts from nearby nodes add
  // up.
  void heights() {
    for (size_t ri = 0; ri < roads_.size(); ++ri) {
      const RoadState& r = roads_[ri];
      if (!r.hasHeights) continue;
      std::vector<double> h = r.road->h;
      for (const Node& n : nodes_)
        for (const Entry& e : n.entries) {
          if (e.road != static_cast<int>(ri)) continue;
          double dh = n.h - r.line.val(r.road->h, e.s);
          for (size_t p = 0; p < h.size(); ++p) {
            double d = arcDist(e.road, r.line.cum[p], e.s);
            double w = d <= 16 ? 1 : 1 - smooth(clamp((d - 16) / 24, 0, 1));
            h[p] += dh * w;
          }
        }
      out_.heights[r.road->name] = std::move(h);
    }
  }

  const Arm* armOf(const Node& n, const Entry& e, int sign) const {
    // Exact comparison works because makeArms() copies s from the entry unchanged.
    for (const Arm& a : n.arms)
      if (a.road == e.road && a.s == e.s && a.sign == sign) return &a;
    return nullptr;
  }

  // Each node blocks the stretch covered by its trims, and the edges are what remains between
  // blocks. On an open road of 100 with a node at 50 and trims of 10, the edges are 0-40 and
  // 60-100.
  void edges() {
    for (size_t ri = 0; ri < roads_.size(); ++ri) {
      const RoadState& r = roads_[ri];
      const double L = r.line.L;
      std::vector<std::pair<double, double>> blocks;
      for (const Node& n : nodes_)
        for (const Entry& e : n.entries) {
          if (e.road != static_cast<int>(ri)) continue;
          const Arm *up = armOf(n, e, 1), *down = armOf(n, e, -1);
          if (up || down) blocks.push_back({e.s - (down ? down->trim : 0), e.s + (up ? up->trim : 0)});
        }
      std::vector<std::pair<double, double>> spans;
      if (blocks.empty()) {
        spans.push_back({0, L});
      } else if (r.road->closed) {
        for (auto& b : blocks) {
          double start = r.line.wrap(b.first);
          b = {start, start + (b.second - b.first)};
        }
        std::stable_sort(blocks.begin(), blocks.end());
        for (size_t i = 0; i < blocks.size(); ++i)
          spans.push_back({blocks[i].second, i + 1 < blocks.size() ? blocks[i + 1].first : blocks[0].first + L});
      } else {
        std::stable_sort(blocks.begin(), blocks.end());
        double cursor = 0;
        for (const auto& b : blocks) {
          spans.push_back({cursor, b.first});
          // Blocks can overlap, so the cursor must not move back when a later one ends earlier.
          cursor = std::max(cursor, b.second);
        }
        spans.push_back({cursor, L});
      }
      for (auto [s0, s1] : spans) {
        // Also drops the negative spans that overlapping blocks leave.
        if (!(s1 - s0 > 0.5)) continue;
        Edge e{r.road->name, r.road->kind, r.road->w, s0, s1, {}, false, {false, false}};
        // Keeps points at most 2 m apart: a 5 m span gets 3 steps and 4 points.
        int n = std::max(1, static_cast<int>(std::ceil((s1 - s0) / 2)));
        for (int k = 0; k <= n; ++k) {
          double s = s0 + (s1 - s0) * k / n;
          Vec2 p = r.line.at(s);
          e.pts.push_back({p.x, p.z, r.line.wrap(s)});
        }
        if (blocks.empty()) {
          e.closedLoop = r.road->closed;
          e.open[0] = e.open[1] = true;
        } else if (!r.road->closed) {
          // An end is open when it is the road's own end and not a junction cut. Exact tests work
          // because 0 and L are passed through unchanged.
          e.open[0] = s0 == 0;
          e.open[1] = s1 == L;
        }
        out_.edges.push_back(std::move(e));
      }
    }
  }

  // Describes the cut across an arm: t points away from the node, nn is its counterclockwise
  // normal, and L and Rr are the road edges on the nn side and opposite. It reads the real line,
  // so on a bend it can differ from the arm's direction d.
  ArmEnd armEnd(const Arm& a) const {
    const Line& line = roads_[a.road].line;
    double s = a.s + a.sign * a.trim;
    ArmEnd e;
    e.c = line.at(s);
    e.t = line.tan(s) * a.sign;
    e.nn = ccw(e.t);
    e.L = e.c + e.nn * a.hw;
    e.Rr = e.c - e.nn * a.hw;
    return e;
  }

  // A point on an arm's real, curved edge at distance dist from the node, offset sideways.
  Vec2 edgePoint(const Arm& a, double dist, double offset) const {
    const Line& line = roads_[a.road].line;
    double s = a.s + a.sign * dist;
    return line.at(s) + ccw(line.tan(s) * a.sign) * offset;
  }

  // The 15 inner points of an arc round c from p0 to p1, the short way, radius blended.
  static Poly arc(Vec2 c, Vec2 p0, Vec2 p1) {
    double a0 = angleOf(p0 - c), da = angleOf(p1 - c) - a0;
    while (da > kPi) da -= 2 * kPi;
    while (da <= -kPi) da += 2 * kPi;
    double r0 = length(p0 - c), r1 = length(p1 - c);
    Poly out;
    for (int k = 1; k < 16; ++k) {
      // On curved roads the two ends may lie at different distances from c, and blending the
      // radius still makes the arc meet both.
      double f = k / 16.0, a = a0 + da * f, r = r0 + (r1 - r0) * f;
      out.push_back(c + Vec2{fm::cos(a), fm::sin(a)} * r);
    }
    return out;
  }

  // Builds the surface as one ring by going round the arms in angle order: the cut across an arm
  // from Rr to L, then the fillet to the next arm. A straight corner adds no points, since the
  // next arm's Rr follows directly. Kerbs and white corner lines are made on the same walk.
  void junction(int id) {
    const Node& n = nodes_[id];
    const size_t count = n.arms.size();
    Junction j{id, n.p.x, n.p.z, n.h, {}, {}, n.road ? "road" : "path", {}};
    std::vector<ArmEnd> ends;
    for (const Arm& a : n.arms) {
      ends.push_back(armEnd(a));
      j.arms.push_back({roads_[a.road].road->name, a.trim, a.ang});
    }
    auto white = [&](const Poly& pts) { out_.white.push_back(strip(pts, opts_.lineWidth, id)); };
    for (size_t i = 0; i < count; ++i) {
      const Arm &A = n.arms[i], &B = n.arms[(i + 1) % count];
      const ArmEnd &eA = ends[i], &eB = ends[(i + 1) % count];
      const Corner& c = n.corners[i];
      const int across = std::max(1, opts_.endSegments);
      for (int k = 0; k <= across; ++k) j.poly.push_back(eA.Rr + (eA.L - eA.Rr) * (double(k) / across));
      bool anyPaint = painted(A) || painted(B), bothPaint = painted(A) && painted(B);
      if (c.straight) {
        if (anyPaint) j.kerbs.push_back({eA.L, eB.Rr});
        if (bothPaint && c.gap < 1.25 * kPi) white({eA.L - eA.nn * 0.35, eB.Rr + eB.nn * 0.35});
        continue;
      }
      Vec2 TA = edgePoint(A, c.t, A.hw), TB = edgePoint(B, c.s, -B.hw);
      Poly bend = arc(c.C, TA, TB);
      j.poly.push_back(TA);
      j.poly.insert(j.poly.end(), bend.begin(), bend.end());
      j.poly.push_back(TB);
      if (anyPaint) {
        Poly kerb{eA.L, TA};
        kerb.insert(kerb.end(), bend.begin(), bend.end());
        kerb.push_back(TB);
        kerb.push_back(eB.Rr);
        j.kerbs.push_back(std::move(kerb));
      }
      if (bothPaint) {
        Vec2 ia = edgePoint(A, c.t, A.hw - 0.35), ib = edgePoint(B, c.s, -(B.hw - 0.35));
        Poly line{eA.L - eA.nn * 0.35, ia};
        Poly inner = arc(c.C, ia, ib);
        line.insert(line.end(), inner.begin(), inner.end());
        line.push_back(ib);
        line.push_back(eB.Rr + eB.nn * 0.35);
        white(line);
      }
    }
    pathMouths(n, ends, white);
    bool zebra = opts_.crosswalks == Crosswalks::All ||
                 (opts_.crosswalks == Crosswalks::Paths &&
                  std::any_of(n.arms.begin(), n.arms.end(), [&](const Arm& a) { return !painted(a); }));
    if (zebra)
      for (size_t i = 0; i < count; ++i) {
        if (!painted(n.arms[i])) continue;
        const ArmEnd& e = ends[i];
        // Stripes sit 1 m apart across the arm, each running from 0.5 to 3.5 m beyond the cut.
        // With hw = 3.5 they start at -2.7 and end at 2.3, six in all.
        for (double o = -n.arms[i].hw + 0.8; o <= n.arms[i].hw - 0.6; o += 1) {
          Strip s = strip({e.c + e.t * 0.5 + e.nn * o, e.c + e.t * 3.5 + e.nn * o}, 0.5, id);
          s.crosswalk = true;
          out_.white.push_back(std::move(s));
        }
      }
    stopBars(n, id, ends, zebra);
    out_.junctions.push_back(std::move(j));
  }

  // A white line across the mouths of unpainted arms between two painted ones.
  template <class White>
  void pathMouths(const Node& n, const std::vector<ArmEnd>& ends, White white) const {
    const size_t count = n.arms.size();
    for (size_t i = 0; i < count; ++i) {
      if (!painted(n.arms[i])) continue;
      size_t k = (i + 1) % count;
      while (k != i && !painted(n.arms[k])) k = (k + 1) % count;
      // Stops when no other painted arm exists, or when the next one is a direct neighbour, whose
      // corner junction() has already handled.
      if (k == i || k == (i + 1) % count) continue;
      white({ends[i].L - ends[i].nn * 0.35, ends[k].Rr + ends[k].nn * 0.35});
    }
  }

  // Puts bars on painted arms that must give way, at nodes with three or more arms. Up to two arms
  // of top priority count as the through road and get none; with more than two, they get bars as
  // well. With a crosswalk the bar moves out to 4.4 m, beyond the stripes' end at 3.5.
  void stopBars(const Node& n, int id, const std::vector<ArmEnd>& ends, bool zebra) {
    if (n.arms.size() < 3) return;
    double top = -kInf;
    for (const Arm& a : n.arms) top = std::max(top, roads_[a.road].priority);
    long through = std::count_if(n.arms.begin(), n.arms.end(), [&](const Arm& a) { return roads_[a.road].priority == top; });
    double dist = zebra ? 4.4 : 0.9;
    for (size_t i = 0; i < n.arms.size(); ++i) {
      const Arm& a = n.arms[i];
      if (!painted(a) || (roads_[a.road].priority == top && through <= 2)) continue;
      const ArmEnd& e = ends[i];
      Vec2 base = e.c + e.t * dist;
      Strip s = strip({base + e.nn * 0.2, base + e.nn * (a.hw - 0.4)}, 0.45, id);
      s.stop = true;
      out_.white.push_back(std::move(s));
    }
  }

  void laneMarkings(const Edge& e) {
    auto k = opts_.kinds.find(e.kind);
    if (k == opts_.kinds.end() || !k->second.markings || e.pts.size() < 2) return;
    const size_t n = e.pts.size();
    for (double side : {1.0, -1.0}) {
      Strip s{{}, opts_.lineWidth, std::nullopt, 0, -1, false, false};
      for (size_t i = 0; i < n; ++i) {
        const EdgePoint &a = e.pts[i ? i - 1 : 0], &b = e.pts[std::min(i + 1, n - 1)];
        Vec2 off = ccw(norm(Vec2{b.x - a.x, b.z - a.z})) * (side * (e.w / 2 - 0.35));
        s.pts.push_back({e.pts[i].x + off.x, e.pts[i].z + off.z, e.pts[i].s});
      }
      out_.white.push_back(std::move(s));
    }
    const double span = e.s1 - e.s0;
    const double head = e.open[0] ? 0 : 12, tail = e.open[1] ? 0 : 12;
    auto piece = [&](double lo, double hi) {
      Strip s{{}, opts_.lineWidth, std::nullopt, 0, -1, false, false};
      for (size_t i = 0; i < n; ++i) {
        // edges() spaces its points evenly along the road, so the index alone gives the position.
        // A point on a boundary goes into both pieces.
        double pos = span * static_cast<double>(i) / static_cast<double>(n - 1);
        if (pos >= lo - 1e-6 && pos <= hi + 1e-6) s.pts.push_back(e.pts[i]);
      }
      return s;
    };
    if (!(span > head + tail + 6)) {
      out_.yellow.push_back(piece(0, span));
      return;
    }
    if (head > 0) out_.yellow.push_back(piece(0, head));
    Strip dashed = piece(head, span - tail);
    dashed.dash = {3, 9};
    dashed.phase = e.s0;
    out_.yellow.push_back(std::move(dashed));
    if (tail > 0) out_.yellow.push_back(piece(span - tail, span));
  }

  bool inJunction(Vec2 p) const {
    return std::any_of(out_.junctions.begin(), out_.junctions.end(), [&](const Junction& j) { return pointInPoly(p, j.poly); });
  }

  int roadIndex(const std::string& name) const {
    for (size_t i = 0; i < roads_.size(); ++i)
      if (roads_[i].road->name == name) return static_cast<int>(i);
    return -1;
  }

  // Reports edges that come closer than half their joint width less 0.3 m, or 6.7 m for two 7 m
  // roads. Edges of one road are compared too, and only pairs of different roads can be exempt as
  // separated. Each pair is reported once at most.
  void overlapCheck() {
    struct Shape {
      Line line;
      Box box;
    };
    std::vector<Shape> shapes;
    for (const Edge& e : out_.edges) {
      std::vector<Vec2> pts;
      Box box;
      for (const EdgePoint& p : e.pts) {
        pts.push_back({p.x, p.z});
        box.add(pts.back());
      }
      shapes.push_back({Line(pts, false), box});
    }
    const auto& E = out_.edges;
    for (size_t a = 0; a < E.size(); ++a)
      for (size_t b = a + 1; b < E.size(); ++b) {
        int ra = roadIndex(E[a].road), rb = roadIndex(E[b].road);
        if (ra != rb && separated(ra, rb)) continue;
        double limit = (E[a].w + E[b].w) / 2 - 0.3;
        for (const EdgePoint& q : E[a].pts) {
          Vec2 p{q.x, q.z};
          if (shapes[b].box.far(p, limit)) continue;
          if (shapes[b].line.project(p).second < limit && !inJunction(p)) {
            out_.issues.push_back({"overlap", E[a].road + " overlaps " + E[b].road + " outside a junction", p});
            break;
          }
        }
      }
  }

  // Checks the adjusted heights, so it must run after heights(). Closed roads also have the step
  // from last point to first tested, and only the first steep step of a road is reported.
  void gradeCheck() {
    for (const RoadState& r : roads_) {
      auto it = out_.heights.find(r.road->name);
      if (it == out_.heights.end()) continue;
      const std::vector<double>& h = it->second;
      const size_t n = h.size(), steps = r.road->closed ? n : n - 1;
      for (size_t i = 0; i < steps && n > 1; ++i) {
        size_t k = (i + 1) % n;
        double run = length(r.road->pts[k] - r.road->pts[i]);
        // Over a tiny run a small height difference would look like a huge grade.
        if (run <= 0.1) continue;
        double grade = std::fabs(h[k] - h[i]) / run;
        if (grade > opts_.maxGrade) {
          out_.issues.push_back({"grade", r.road->name + " grade " + std::to_string(roundHalfUp(grade * 100)) + "%", r.road->pts[i]});
          break;
        }
      }
    }
  }

  const NetworkOptions& opts_;
  std::vector<RoadState> roads_;
  std::vector<Hit> hits_;
  std::vector<Node> nodes_;
  Network out_;
};

}  // namespace

// The builder keeps references to both arguments, which is sound because it lives only for this
// call, and run() moves the result out, so each builder serves once.
Network buildNetwork(const std::vector<Road>& roads, const NetworkOptions& opts) { return Builder(roads, opts).run(); }

}  // namespace vz
