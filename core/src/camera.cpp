#include "vz/camera.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "vz/fmath.h"

namespace vz {

namespace {

constexpr double kUnderDeckBack = 7.5, kUnderDeckUp = 2.6;  // the most room there is below a deck
// The camera stays this far under a deck's top: clear of the underside of the tunnel's lid (1.13 m
// thick) and of a bridge's slab (1 m), so the ceiling is seen from below, not grazed.
constexpr double kBelowDeck = 2.0;
constexpr double kWallGap = 0.6;                            // the camera keeps this far in from a trench wall
constexpr double kHeadLift = 1.6;                           // head point above the snake's y, in radii
constexpr double kLens = 6, kCalmLens = 1.5;                // the lens eases toward its view's fov at this rate per s

bool isView(const View& v, std::string_view id) { return v.id == id; }

// The fraction of the way an exponential follower with this rate covers in dt.
double easeFraction(double dt, double rate) { return 1 - fm::exp(-dt * rate); }

void moveToward(Vec3& p, const Vec3& goal, double f) {
  p.x += (goal.x - p.x) * f;
  p.y += (goal.y - p.y) * f;
  p.z += (goal.z - p.z) * f;
}

}  // namespace

bool inTheWay(const Vec3& o, const Vec3& h, const Vec3& q, double r) {
  double dx = h.x - o.x, dy = h.y - o.y, dz = h.z - o.z;
  double len = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (len <= 0.8) return false;  // nothing fits before the head's own margin
  double ux = dx / len, uy = dy / len, uz = dz / len;
  double qx = q.x - o.x, qy = q.y - o.y, qz = q.z - o.z;
  double tau = qx * ux + qy * uy + qz * uz;
  if (tau < 0 || tau > len - 0.8) return false;
  double ex = qx - ux * tau, ey = qy - uy * tau, ez = qz - uz * tau;
  return ex * ex + 0.3 * ey * ey + ez * ez < r * r;
}

CameraRig::CameraRig(const World& world, std::string_view storedView) : world_(world) {
  for (size_t i = 0; i < VIEWS.size(); ++i)
    if (VIEWS[i].id == storedView) vi = static_cast<int>(i);
}

const View& CameraRig::cycle() {
  vi = (vi + 1) % static_cast<int>(VIEWS.size());
  return view();
}

void CameraRig::kick(double s) {
  if (!calm) shake = std::max(shake, s);
}

void CameraRig::update(double dt, const ZivorSim& sim) {
  const View& v = view();
  bool portrait = aspect < 1;
  double grow = 1 + 0.85 * std::min(1.0, sim.len / 150.0) + 0.6 * (sim.girth - 1);
  double k = (isView(v, "head") ? 1 : grow) * (portrait ? 1.3 : 1) * (zoom > 0 ? zoom : 1);

  // A jump takes the heading itself: easing all the way from the last yaw can land an ulp off it,
  // and the same run would then be framed differently after another.
  double turn = sim.heading - yaw;
  double w = std::min(1.0, dt * (isView(v, "classic") ? 1.2 : 3.2));
  yaw = first ? sim.heading : yaw + fm::atan2(fm::sin(turn), fm::cos(turn)) * w;

  Vec3 head{sim.x, sim.y + kHeadLift * sim.R(), sim.z};
  int under = deckAbove(head, sim.y);
  Surface below = world_.surface(sim.x, sim.z, sim.y + 0.5);
  follow(dt, goal(sim.y, head, k, portrait, under));
  clampHeight(sim.y, under, below);
  if (!isView(v, "classic")) keepOffWalls(head, pos);

  eye = pos;
  if (shake > 0) {
    shake = std::max(0.0, shake - 2.5 * dt);
    double a = 0.35 * shake;
    eye.x += (jitter_.next() - 0.5) * a;
    eye.y += (jitter_.next() - 0.5) * a;
  }
  easeLens(dt, portrait);
  findHidden(head);
}

// The first deck high above the snake whose straight box (grown a little) holds the head, or -1.
int CameraRig::deckAbove(const Vec3& head, double snakeY) const {
  for (size_t i = 0; i < world_.decks.size(); ++i) {
    const Deck& d = world_.decks[i];
    if (d.y < snakeY + 2) continue;
    double dx = head.x - d.x, dz = head.z - d.z;
    double a = dx * d.ux + dz * d.uz, b = -dx * d.uz + dz * d.ux;
    if (std::fabs(a) < d.len / 2 + 1 && std::fabs(b) < d.wid / 2 + 5) return static_cast<int>(i);
  }
  return -1;
}

CameraRig::Goal CameraRig::goal(double snakeY, const Vec3& head, double k, bool portrait, int under) const {
  const View& v = view();
  double fx = fm::sin(yaw), fz = fm::cos(yaw);
  // The top-down view looks straight at the head and ignores ground and decks.
  if (isView(v, "classic"))
    return {{head.x - fx * v.back * k, head.y + v.up * k, head.z - fz * v.back * k}, head};

  bool ducking = under >= 0;
  double back = v.back * k, up = v.up * k;
  if (ducking) {
    back = std::min(back, kUnderDeckBack);
    up = std::min(up, kUnderDeckUp);
  } else if (portrait) {
    up *= isView(v, "head") ? 1.9 : 1.35;
  }
  Vec3 g{head.x - fx * back, head.y + up, head.z - fz * back};
  double reach = v.look * k * (portrait ? 1.6 : 1);
  Vec3 aim{head.x + fx * reach, head.y + 0.6, head.z + fz * reach};
  if (ducking) g.y = std::min(g.y, world_.deckY(world_.decks[under], head.x, head.z) - kBelowDeck);
  clearGround(head, g, snakeY, ducking);
  keepOffWalls(head, g);
  return {g, aim};
}

// Raises the goal so that the line from the head to it stays above the ground and, for a snake on
// a deck, above that deck.
void CameraRig::clearGround(const Vec3& head, Vec3& g, double snakeY, bool ducking) const {
  for (int i = 1; i <= 6; ++i) {
    double t = i / 6.0;
    Vec3 p{head.x + (g.x - head.x) * t, head.y + (g.y - head.y) * t, head.z + (g.z - head.z) * t};
    double ground = world_.height(p.x, p.z) + 0.9;
    if (p.y < ground) g.y += (ground - p.y) / std::max(0.2, t);
    if (ducking) continue;
    int d = world_.deckAt(p.x, p.z);
    if (d < 0) continue;
    double top = world_.deckY(world_.decks[d], p.x, p.z);
    if (p.y < top + 0.8 && snakeY > top - 1) g.y = std::max(g.y, top + 1.2);
  }
}

// Brings p in toward the head, to keep clear of the first trench wall face between them: under a
// deck the camera cannot rise over a wall, and in the open the ground's coarse grid slopes where
// the wall stands straight.
void CameraRig::keepOffWalls(const Vec3& head, Vec3& p) const {
  if (std::optional<double> t = world_.trenchWallCrossing(head, p, kWallGap)) p = head + (p - head) * *t;
}

void CameraRig::follow(double dt, const Goal& g) {
  if (first) {
    pos = g.pos;
    target = g.aim;
    first = false;
    return;
  }
  moveToward(pos, g.pos, easeFraction(dt, isView(view(), "head") ? 10 : 5));
  moveToward(target, g.aim, easeFraction(dt, 8));
}

// Hard limits on the smoothed position: under the deck overhead, above the ground and open water.
void CameraRig::clampHeight(double snakeY, int under, const Surface& below) {
  if (under >= 0 && !isView(view(), "classic")) {
    int d = world_.deckAt(pos.x, pos.z);
    if (d >= 0) {
      double top = world_.deckY(world_.decks[d], pos.x, pos.z);
      if (d == under || top > snakeY + 2) pos.y = std::min(pos.y, top - kBelowDeck);
    }
  }
  double water = below.kind == SurfaceKind::Water ? below.y : -99;
  pos.y = std::max(pos.y, std::max(world_.height(pos.x, pos.z), water) + 0.7);
}

void CameraRig::easeLens(double dt, bool portrait) {
  double wanted = view().fov * (portrait ? 1.22 : 1);
  if (std::fabs(fov - wanted) > 0.1) fov += (wanted - fov) * std::min(1.0, (calm ? kCalmLens : kLens) * dt);
}

// The occluders in the way from the camera to the head: by their high point, or by a point lower
// in the prop (a trunk, a tower's body).
void CameraRig::findHidden(const Vec3& head) {
  hidden.clear();
  for (size_t i = 0; i < world_.occluders.size(); ++i) {
    const Occluder& o = world_.occluders[i];
    if (inTheWay(eye, head, {o.x, o.y, o.z}, 1.25 * o.r) || inTheWay(eye, head, {o.x, o.y - 1.7 * o.r, o.z}, 0.8 * o.r))
      hidden.push_back(static_cast<uint32_t>(i));
  }
}

}  // namespace vz
