// What everything that moves asks the valley: ground, water, decks, solids, the firewall.
#include <algorithm>
#include <cmath>

#include "vz/fmath.h"
#include "vz/world.h"

namespace vz {

namespace {

constexpr double kColCell = 8;

// cellOf keeps both indices within -64 to 64, far less than the factor of 10007, so no two cells
// share a key.
int64_t cellKey(int64_t gx, int64_t gz) { return gx * 10007 + gz; }

// Cells beyond +-512 m are never needed (everything stays inside the firewall); clamping keeps a
// huge or non-finite collider from registering in cells without end.
constexpr int64_t kCellReach = 64;

// The limits are tested while the value is still a double, since converting one out of range to an
// integer is undefined. Not a number fails both tests and lands in cell -64; -1 gives cell -1, not
// 0, because of the floor.
int64_t cellOf(double v) {
  double c = std::floor(v / kColCell);
  return c >= kCellReach ? kCellReach : c >= -kCellReach ? static_cast<int64_t>(c) : -kCellReach;
}

double signOf(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

constexpr double kDeckCell = 24;
constexpr int kDeckCells = 31;  // the whole grid, 744 m

// The coarse cell of a coordinate, clamped into the grid; not a number reads the first.
int deckCellOf(double v) {
  double c = std::floor((v - World::ORG) / kDeckCell);
  return c >= kDeckCells - 1 ? kDeckCells - 1 : c >= 0 ? static_cast<int>(c) : 0;
}

// Calls fn(cell) for the cells a deck's box meets: a bridge's grown samples, or the tunnel lid's
// turned rectangle with a metre to spare.
template <class Fn>
void forDeckCells(const Deck& d, Fn fn) {
  std::array<double, 4> box = {d.box[0], d.box[1], d.box[2], d.box[3]};
  if (!d.pathCount) {
    // Half extents of the turned rectangle along x and z: with u = (0.6, 0.8), length 20 and width
    // 34, hx is 6 + 13.6 + 1 = 20.6 and hz is 8 + 10.2 + 1 = 19.2.
    double hx = std::fabs(d.ux) * d.len / 2 + std::fabs(d.uz) * d.wid / 2 + 1;
    double hz = std::fabs(d.uz) * d.len / 2 + std::fabs(d.ux) * d.wid / 2 + 1;
    box = {d.x - hx, d.z - hz, d.x + hx, d.z + hz};
  }
  for (int j = deckCellOf(box[1]), j1 = deckCellOf(box[3]); j <= j1; ++j)
    for (int i = deckCellOf(box[0]), i1 = deckCellOf(box[2]); i <= i1; ++i) fn(j * kDeckCells + i);
}

}  // namespace

const char* surfaceKindName(SurfaceKind k) {
  switch (k) {
    case SurfaceKind::Ground: return "ground";
    case SurfaceKind::Water: return "water";
    case SurfaceKind::Deck: return "deck";
  }
  return "ground";
}

std::array<double, 2> World::idx(double x, double z) const {
  auto axis = [](double v) {
    // Stopping just short of N - 1 leaves a next node on both axes, which sample() reads without a
    // check.
    double f = clamp((v - ORG) / CELL, 0, N - 1.001);
    return f >= 0 ? f : 0;  // not a number reads the first node rather than nothing
  };
  return {axis(x), axis(z)};
}

double World::sample(const std::vector<float>& grid, double x, double z) const {
  auto [fx, fz] = idx(x, z);
  int i = static_cast<int>(fx), j = static_cast<int>(fz);
  double tx = fx - i, tz = fz - j;
  const float* row = grid.data() + j * N + i;
  double a = row[0], b = row[1], c = row[N], d = row[N + 1];
  // Bilinear blend of the four nodes round the point: corners 0, 2, 4 and 10 give 0 + 1 + 2 + 1 =
  // 4 in the middle, their mean.
  return a + (b - a) * tx + (c - a) * tz + (a - b - c + d) * tx * tz;
}

// The mask is read at the nearest node and the height at the exact point, so ground that rises out
// of a marked cell counts as dry.
bool World::isWater(double x, double z) const {
  auto [fx, fz] = idx(x, z);
  int i = static_cast<int>(std::floor(fx + 0.5)), j = static_cast<int>(std::floor(fz + 0.5));
  return water[j * N + i] && height(x, z) < WATER_Y - 0.15;
}

// Finds the point's distance from the deck's path and the deck height there, taking the nearest of
// the segments that claim it. A point past either end of the path gets nothing.
std::optional<DeckProjection> World::deckProject(const Deck& d, double x, double z) const {
  auto P = path(d);
  std::optional<DeckProjection> best;
  auto consider = [&](double off, double y) {
    if (!best || off < best->off) best = DeckProjection{off, y};
  };
  const size_t last = P.size() - 1;
  double prevT = 0;
  for (size_t k = 0; k + 1 < P.size(); ++k) {
    double ex = P[k + 1].x - P[k].x, ez = P[k + 1].z - P[k].z, l2 = ex * ex + ez * ez;
    // Two samples in the same place would divide by zero; with 1 here t becomes 0 and the first of
    // them is measured.
    if (l2 == 0) l2 = 1;
    double t = ((x - P[k].x) * ex + (z - P[k].z) * ez) / l2;
    // On the outside of a bend a point can lie past the end of one segment and before the start
    // of the next: its nearest path point is the shared sample, which no segment would claim.
    if (k > 0 && prevT > 1 && t < 0) consider(length(Vec2{x - P[k].x, z - P[k].z}), P[k].y);
    prevT = t;
    // Inner segments claim just their own stretch, t from 0 to 1. The path's two outer ends allow
    // 0.01 of a segment more, which the clamp below then pulls back onto the path.
    if ((t < 0 && k != 0) || (t > 1 && k + 1 != last) || t < -0.01 || t > 1.01) continue;
    double tc = clamp(t, 0, 1), dx = x - (P[k].x + ex * tc), dz = z - (P[k].z + ez * tc);
    consider(std::sqrt(dx * dx + dz * dz), P[k].y + (P[k + 1].y - P[k].y) * tc);
  }
  return best;
}

// Packs the deck lists of all cells into one array: counts per cell, running sums as starts, then
// the fill. Counts of 2, 0 and 3 give starts 0, 2, 2, 5, and cell c owns the entries from start c
// up to start c + 1. It must run again whenever decks or their boxes change.
void World::indexDecks() {
  deckCellStart.assign(kDeckCells * kDeckCells + 1, 0);
  for (const Deck& d : decks) forDeckCells(d, [&](int c) { ++deckCellStart[c + 1]; });
  for (size_t c = 1; c < deckCellStart.size(); ++c) deckCellStart[c] += deckCellStart[c - 1];
  deckCells.resize(deckCellStart.back());
  std::vector<uint32_t> next(deckCellStart.begin(), deckCellStart.end() - 1);
  // Going through the decks in order leaves every cell's list ascending, so deckAt returns the
  // lowest index where decks overlap.
  for (size_t i = 0; i < decks.size(); ++i)
    forDeckCells(decks[i], [&](int c) { deckCells[next[c]++] = static_cast<uint32_t>(i); });
}

int World::deckAt(double x, double z) const {
  const int cell = deckCellOf(z) * kDeckCells + deckCellOf(x);
  for (uint32_t k = deckCellStart[cell]; k < deckCellStart[cell + 1]; ++k) {
    const int i = static_cast<int>(deckCells[k]);
    const Deck& d = decks[i];
    if (d.pathCount) {
      if (x < d.box[0] || z < d.box[1] || x > d.box[2] || z > d.box[3]) continue;
      auto p = deckProject(d, x, z);
      if (p && p->off <= d.wid / 2) return i;
    } else {
      double dx = x - d.x, dz = z - d.z;
      // The offset in the lid's own frame: a runs along its length, b across it.
      double a = dx * d.ux + dz * d.uz, b = -dx * d.uz + dz * d.ux;
      if (std::fabs(a) <= d.len / 2 && std::fabs(b) <= d.wid / 2) return i;
    }
  }
  return -1;
}

double World::deckY(const Deck& d, double x, double z) const {
  if (!d.pathCount) return d.y;
  auto p = deckProject(d, x, z);
  return p ? p->y : d.y;
}

// The deck index is filled in even when the deck is not the surface stood on, so a caller under a
// bridge still learns of it.
Surface World::surface(double x, double z, double prevY, double step) const {
  Surface s{height(x, z), SurfaceKind::Ground, deckAt(x, z)};
  if (isWater(x, z)) {
    s.y = WATER_Y;
    s.kind = SurfaceKind::Water;
  }
  if (s.deck >= 0) {
    double dy = deckY(decks[s.deck], x, z);
    // A deck carries only what can step up to it: at height 5, with prevY 0 and step 0.6, it is
    // passed over and the ground or water below stays the surface.
    if (dy <= prevY + step && dy > s.y) {
      s.y = dy;
      s.kind = SurfaceKind::Deck;
    }
  }
  return s;
}

// The id is the index into both colliders and colTurn, so the two must grow together. The turn's
// cosine and sine are kept here to spare solid() the trigonometry.
void World::addCollider(const Collider& c) {
  const auto id = static_cast<uint32_t>(colliders.size());
  colliders.push_back(c);
  colTurn.push_back(c.shape == ColliderShape::Box ? std::array<double, 2>{fm::cos(c.rot), fm::sin(c.rot)}
                                                  : std::array<double, 2>{1, 0});
  // The half diagonal covers a box at any turn: half sizes 3 and 4 give 5.
  double R = c.shape == ColliderShape::Circle ? c.r : std::sqrt(c.hx * c.hx + c.hz * c.hz);
  for (int64_t gx = cellOf(c.x - R); gx <= cellOf(c.x + R); ++gx)
    for (int64_t gz = cellOf(c.z - R); gz <= cellOf(c.z + R); ++gz) colGrid[cellKey(gx, gz)].push_back(id);
}

// The deepest overlap, not the first: in a gap between two solids the first one listed may only
// be touched while the other is pressed into, and a push out of the touched one resolves nothing.
std::optional<Hit> World::solid(double x, double z, double r, std::optional<double> y) const {
  // cellOf would map such a value to a real cell, so it has to be turned away first.
  if (!std::isfinite(x) || !std::isfinite(z)) return std::nullopt;
  auto cell = colGrid.find(cellKey(cellOf(x), cellOf(z)));
  if (cell == colGrid.end()) return std::nullopt;
  std::optional<Hit> deepest;
  auto consider = [&](Hit h) {
    if (!deepest || h.pen > deepest->pen) deepest = h;
  };
  for (uint32_t id : cell->second) {
    const Collider& c = colliders[id];
    // Anything above the collider's top passes over it; without y, heights play no part.
    if (y && *y > c.top) continue;
    double dx = x - c.x, dz = z - c.z;
    if (c.shape == ColliderShape::Circle) {
      double d = std::sqrt(dx * dx + dz * dz);
      if (d < c.r + r) {
        // At the exact centre d is 0, and dividing by 1 gives a zero normal rather than not a
        // number.
        double k = d == 0 ? 1 : d;
        consider(Hit{dx / k, dz / k, c.r + r - d, static_cast<int>(id)});
      }
      continue;
    }
    auto [cs, sn] = colTurn[id];
    double lx = dx * cs - dz * sn, lz = dx * sn + dz * cs;
    // What sticks out past the box on each axis in its own frame; both are 0 when the point is
    // inside.
    double ex = lx - clamp(lx, -c.hx, c.hx), ez = lz - clamp(lz, -c.hz, c.hz);
    double d = std::sqrt(ex * ex + ez * ez);
    if (d >= r) continue;
    double nx, nz;
    if (d > 1e-4) {
      nx = ex / d, nz = ez / d;
    } else {
      // Inside the box there is no outward offset to follow, so the normal is that of the nearest
      // face: half sizes 2 and 1 with the point at (1.5, 0) leave 0.5 against 1, and it points
      // along +x.
      double px = c.hx - std::fabs(lx), pz = c.hz - std::fabs(lz);
      nx = px < pz ? signOf(lx) : 0;
      nz = px < pz ? 0 : signOf(lz);
    }
    // Turns the normal back from the box's frame, undoing the rotation above.
    consider(Hit{nx * cs + nz * sn, -nx * sn + nz * cs, r - d, static_cast<int>(id)});
  }
  return deepest;
}

// Shifts each axis by one full width at most: EDGE + 3 becomes -EDGE + 3, while exactly EDGE
// stays.
Wrapped World::wrap(double x, double z) {
  Wrapped w{x, z, false};
  for (double* v : {&w.x, &w.z}) {
    if (*v > EDGE) *v -= 2 * EDGE, w.wrapped = true;
    else if (*v < -EDGE) *v += 2 * EDGE, w.wrapped = true;
  }
  return w;
}

bool World::open(double x, double z, double clearLane) const {
  return std::fabs(x) < EDGE - 6 && std::fabs(z) < EDGE - 6 && std::sqrt(x * x + z * z) > 50 &&
         laneDist(x, z) > clearLane && !isWater(x, z) && !solid(x, z, 1.5);
}

// A segment has walls if the trench is at least 0.35 deep at either end; k + 1 must be a valid
// point.
bool World::trenchWalled(size_t k) const {
  const Lane& ex = express();
  return ex.ground[k] - ex.h[k] >= 0.35 || ex.ground[k + 1] - ex.h[k + 1] >= 0.35;
}

TrenchWallEnd World::trenchWallEnd(size_t i, double side) const {
  const Lane& ex = express();
  const size_t n = ex.pts.size();
  // The direction comes from the neighbours on both sides, so two segments meeting at point i get
  // the same wall end and the wall has no gap.
  Vec2 out = ccw(norm(ex.pts[std::min(i + 1, n - 1)] - ex.pts[i ? i - 1 : 0])) * side;
  Vec2 inner = ex.pts[i] + out * TRENCH_HALF, outer = ex.pts[i] + out * (TRENCH_HALF + 4.2);
  return {out, inner, outer, ex.h[i] - 0.2, std::max(ex.ground[i], height(outer.x, outer.z)) + 0.45};
}

// Returns the smallest fraction of the move from a to b at which it runs into a trench wall from
// within, or nothing.
std::optional<double> World::trenchWallCrossing(const Vec3& a, const Vec3& b, double clearance) const {
  const Lane& ex = express();
  const double dx = b.x - a.x, dz = b.z - a.z, reach = std::hypot(dx, dz) + TRENCH_HALF + 2;
  std::optional<double> first;
  for (size_t k = 0; k + 1 < ex.pts.size(); ++k) {
    if (std::hypot(ex.pts[k].x - a.x, ex.pts[k].z - a.z) > reach || !trenchWalled(k)) continue;
    for (double side : {-1.0, 1.0}) {
      TrenchWallEnd e0 = trenchWallEnd(k, side), e1 = trenchWallEnd(k + 1, side);
      if (dx * e0.out.x + dz * e0.out.z <= 0) continue;  // heading back into the trench
      // a + t d meets the line kept clear in front of the face, p0 + u w.
      const Vec2 p0 = e0.inner - e0.out * clearance, p1 = e1.inner - e1.out * clearance;
      const double wx = p1.x - p0.x, wz = p1.z - p0.z, den = dx * wz - dz * wx;
      if (std::fabs(den) < 1e-12) continue;
      const double ox = p0.x - a.x, oz = p0.z - a.z;
      // Cross products solve for both fractions: a move of (0, 10) from the origin against a face
      // from (-1, 4) to (1, 4) has den -20, t = 0.4 and u = 0.5. A den near 0 means parallel
      // lines.
      const double t = (ox * wz - oz * wx) / den, u = (ox * dz - oz * dx) / den;
      if (t < 0 || t > 1 || u < 0 || u > 1) continue;
      const double y = a.y + (b.y - a.y) * t;
      // Foot and top are interpolated along the wall, so a move passing over or under it at that
      // spot is not stopped.
      if (y > e0.foot + (e1.foot - e0.foot) * u && y < e0.top + (e1.top - e0.top) * u && (!first || t < *first))
        first = t;
    }
  }
  return first;
}

// Moves each grouped occluder's k towards 0 if hidden and 1 if not, and lists in faded those
// changed by this call.
void World::fadeOccluders(std::span<const uint32_t> hidden, double dt) {
  faded.clear();
  for (size_t i = 0; i < occluders.size(); ++i) {
    Occluder& o = occluders[i];
    if (o.group < 0) continue;
    double goal = std::find(hidden.begin(), hidden.end(), i) != hidden.end() ? 0 : 1;
    if (o.k == goal) continue;
    // Fades out at 9 per unit of dt and back at 2, never past the goal: with dt 0.1, k goes 1,
    // 0.1, 0 and returns by 0.2 a call.
    o.k = goal < o.k ? std::max(goal, o.k - 9 * dt) : std::min(goal, o.k + 2 * dt);
    faded.push_back(static_cast<uint32_t>(i));
  }
}

}  // namespace vz
