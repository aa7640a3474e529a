// roadnet v4 (2026-10-31)
// Turns centreline polylines into a connected road network: nodes where roads meet, one flat
// junction surface per node with rounded kerb returns, trimmed road spans, heights evened out at
// the junctions, and kerbs, crosswalks, stop bars and lane markings. Engine-agnostic: everything
// lies in the ground plane (x, z); the caller builds meshes and samples its own terrain.
// Traffic drives on the right: the incoming lane of an arm lies on its counter-clockwise side.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vz {

struct Vec2 {
  double x = 0, z = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.z + b.z}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.z - b.z}; }
inline Vec2 operator*(Vec2 a, double k) { return {a.x * k, a.z * k}; }
inline double dot(Vec2 a, Vec2 b) { return a.x * b.x + a.z * b.z; }
inline double cross(Vec2 a, Vec2 b) { return a.x * b.z - a.z * b.x; }
// Turned a quarter counter-clockwise.
inline Vec2 ccw(Vec2 d) { return {-d.z, d.x}; }
double length(Vec2 a);
// Divided by its length, or by 1 when that is 0.
Vec2 norm(Vec2 a);

// A polyline with arc length. A closed line repeats its first point at the end.
class Line {
 public:
  Line(const std::vector<Vec2>& pts, bool closed);

  double wrap(double s) const;
  // Segment index and fraction along it at arc length s.
  std::pair<size_t, double> seg(double s) const;
  Vec2 at(double s) const;
  // Unit direction from 1 m before s to 1 m after it.
  Vec2 tan(double s) const;
  // Arc length and distance of the nearest point; the first one on equal distances.
  std::pair<double, double> project(Vec2 p) const;
  // A per-point value interpolated at s; indices wrap, so a closed line blends back to the first.
  double val(const std::vector<double>& list, double s) const;

  std::vector<Vec2> pts;
  bool closed;
  std::vector<double> cum;
  double L = 0;
};

// Where segments ab and cd cross: x, z, t on ab, u on cd (both ends included).
struct SegHit {
  double x, z, t, u;
};
std::optional<SegHit> segIntersect(Vec2 a, Vec2 b, Vec2 c, Vec2 d);

// Even-odd rule.
bool pointInPoly(Vec2 p, const std::vector<Vec2>& poly);
// Distance to the outline, the closing edge included.
double polyDist(Vec2 p, const std::vector<Vec2>& poly);
// The farthest corner's distance from p: the polygon lies within that circle round p.
double polyReach(Vec2 p, const std::vector<Vec2>& poly);

// One polygon asked about many points: pointInPoly's and polyDist's answers to the bit, with the
// outline cut into boxed runs of edges so that a point passes over the runs that cannot matter.
class Outline {
 public:
  explicit Outline(const std::vector<Vec2>& poly);
  bool contains(Vec2 p) const;
  double dist(Vec2 p) const;

 private:
  struct Run {
    size_t first, last;  // edges [first, last); edge i runs from corner i - 1 to corner i
    double x0, z0, x1, z1;
  };
  std::vector<Vec2> poly_;
  std::vector<Run> runs_;
};

struct RoadKind {
  double radius = 5;  // kerb-return radius
  bool markings = false;
};

struct Road {
  std::string name;
  std::string kind;
  std::vector<Vec2> pts;
  double w = 8;
  bool closed = false;
  std::vector<double> h;  // optional: one height per point
  std::optional<double> priority;  // default 0 for a path, 1 otherwise
};

enum class Crosswalks { All, Paths, None };

struct NetworkOptions {
  std::map<std::string, RoadKind> kinds = {{"road", {7, true}}, {"path", {2.5, false}}};
  int endSegments = 4;
  double snap = 3;
  double mergeNodes = 4;
  std::function<bool(const Road&, const Road&)> separate;  // grade-separated pairs; none by default
  std::vector<std::pair<std::string, std::string>> deadEnds;  // (road name, "start" or "end")
  Crosswalks crosswalks = Crosswalks::Paths;
  double lineWidth = 0.2;
  double maxGrade = 0.08;
};

struct NetNode {
  int id;
  double x, z, h;
  int arms;
};

struct EdgePoint {
  double x, z, s;
};

struct Edge {
  std::string road;
  std::string kind;
  double w, s0, s1;
  std::vector<EdgePoint> pts;
  bool closedLoop = false;
  bool open[2] = {false, false};
};

struct JunctionArm {
  std::string road;
  double trim, ang;
};

struct Junction {
  int node;
  double x, z, h;
  std::vector<Vec2> poly;  // counter-clockwise, star-shaped about (x, z)
  std::vector<std::vector<Vec2>> kerbs;  // outside on their right
  std::string kind;  // "road" or "path"
  std::vector<JunctionArm> arms;  // counter-clockwise
};

struct Strip {
  std::vector<EdgePoint> pts;  // s is 0 where the strip has no arc length
  double width;
  std::optional<std::pair<double, double>> dash;  // on, off
  double phase = 0;
  int junction = -1;
  bool crosswalk = false, stop = false;
};

struct Issue {
  std::string type;  // "dangling", "sharp", "overlap", "grade"; "invalid" for a road left out
  std::string msg;
  Vec2 at;
};

struct Network {
  std::vector<NetNode> nodes;
  std::vector<Edge> edges;
  std::vector<Junction> junctions;
  std::map<std::string, std::vector<double>> heights;
  std::vector<Strip> white, yellow;
  std::vector<Issue> issues;
};

Network buildNetwork(const std::vector<Road>& roads, const NetworkOptions& opts = {});

// The painted pieces of a strip.
std::vector<std::vector<Vec2>> dashRuns(const Strip& strip);

}  // namespace vz
