// The snake's body: a head that moves and a body that follows the path it travelled.
#pragma once

#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace vz {

struct TrailPoint {
  double x, y, z;
  double d;  // travelled distance when recorded
  bool gap;  // arrived through the world's edge: no path to the next older point
};

struct BodyPoint {
  double x, y, z;
  bool gap;  // wrap break between this point and the previous, head-side one
};

struct Contact {
  enum Kind { Bite, Graze } kind;
  int j;
  double d, tx, tz;
};

// A position that is not finite (or past 1e6 m) starts at 0; a length is at most lenCap.
struct SimStart {
  double x = 0, y = 0, z = 0, heading = 0;
  int len = -1;  // -1: the starting length
};

class ZivorSim {
 public:
  explicit ZivorSim(const SimStart& start = {});

  // A position that is not finite, or absurdly far (past 1e6 m), is refused: the head stays.
  void advance(double x, double y, double z, bool wrapped = false);
  void resample();
  // Returns how many of the n growth steps went into girth; a negative n grows nothing.
  int grow(int n = 1);
  // Never longer than the body already is, never shorter than 1.
  void shrinkTo(int len);
  std::optional<Contact> selfContact() const;
  // [x, z] of body points 0..j, or nothing when a wrap break lies between.
  std::optional<std::vector<std::pair<double, double>>> loopPoly(int j) const;
  // The same into reused storage; false when a wrap break lies between.
  bool loopPoly(int j, std::vector<std::pair<double, double>>& out) const;
  double R() const;

  double x, y, z, heading;
  int len;
  double girth = 1;
  double dist = 0;
  std::deque<TrailPoint> trail;  // newest at the back
  std::vector<BodyPoint> body;   // index 0 is the head
};

struct LoopHit {
  int j;
  double d;
};
std::optional<LoopHit> nearestLoop(const ZivorSim& sim, double reach = 3.2);

struct Cut {
  int len, dropped;
  bool dead, absorbed;
};
// A bitten index past the tail counts as the tail: a cut never drops a negative count.
Cut cutAt(int len, int j, bool classic = false, bool shield = false);

int auditLoss(int len);
bool inPoly(double x, double z, const std::vector<std::pair<double, double>>& poly);
double wrapAngle(double a);

}  // namespace vz
