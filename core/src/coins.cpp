/*
 * Keeps the field's coins, moves and collects them, and fills the instance matrices that draw
 * them. A coin is known by its index in coins; a hash grid of square cells finds those near a
 * point, and busy_ lists those that need work each step, so resting coins cost update nothing.
 * Each update runs timers and flight first, then the magnet, then collection, so a coin pulled
 * into reach is eaten in the same step. Whatever moves a coin must refile it, or near will look in
 * the wrong cell.
 */
#include "vz/coins.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vz/fmath.h"
#include "vz/rules.h"

namespace vz {

namespace {

constexpr double kCell = 4;
constexpr double kRespawn = 40, kRespawnAway = 25;
constexpr double kGravity = 18, kDrag = 0.97;
constexpr size_t kCompactAbove = 1800;

int64_t cellOf(double v) { return static_cast<int64_t>(std::floor(v / kCell)); }
// Two cells share a key only if their cz differ by a multiple of 10007, about 40 km of field, so
// in practice a key means one cell.
int64_t cellKey(int64_t cx, int64_t cz) { return cx * 10007 + cz; }

// A phase in [0, 6) from a coin's creation number: looks only, the same in every build.
double spinOf(uint32_t n) {
  uint32_t h = n * 0x9E3779B1u;
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  return h / 4294967296.0 * 6;
}

double smoothstep(double e0, double e1, double x) {
  if (x <= e0) return 0;
  if (x >= e1) return 1;
  double u = (x - e0) / (e1 - e0);
  return u * u * (3 - 2 * u);
}

}  // namespace

CoinField::CoinField(const World* world)
    : matrices(static_cast<size_t>(TYPES) * CAP * 16), world_(world) {
  if (world_)
    for (const CoinSpot& s : world_->coinSpots) add(s.x, s.z, s.type);
}

double CoinField::ground(double x, double z, double fromY) const {
  return world_ ? world_->surface(x, z, fromY).y : 0;
}

// The key is stored in the coin because unfile must find the old list even after x and z have
// changed.
void CoinField::file(int i) {
  Coin& c = coins[i];
  c.k = cellKey(cellOf(c.x), cellOf(c.z));
  grid_[c.k].push_back(i);
}

void CoinField::unfile(int i) {
  auto cell = grid_.find(coins[i].k);
  if (cell == grid_.end()) return;
  auto& list = cell->second;
  list.erase(std::find(list.begin(), list.end(), i));
}

void CoinField::refile(int i) {
  const Coin& c = coins[i];
  if (cellKey(cellOf(c.x), cellOf(c.z)) == c.k) return;
  unfile(i);
  file(i);
}

// Gives the living coins of every cell the square of half-width r touches, so some lie beyond r
// and callers that need a true radius must test the distance. A non-finite position gives an empty
// list, since it has no cell to convert to.
void CoinField::near(double x, double z, double r, std::vector<int>& out) const {
  out.clear();
  if (!std::isfinite(x) || !std::isfinite(z)) return;
  for (int64_t cx = cellOf(x - r), cx1 = cellOf(x + r); cx <= cx1; ++cx)
    for (int64_t cz = cellOf(z - r), cz1 = cellOf(z + r); cz <= cz1; ++cz) {
      auto cell = grid_.find(cellKey(cx, cz));
      if (cell == grid_.end()) continue;
      for (int i : cell->second)
        if (coins[i].alive) out.push_back(i);
    }
}

int CoinField::add(double x, double z, int type, const CoinOptions& o) {
  double y = o.y ? *o.y : ground(x, z, 99);
  // A coin with neither a drop nor a flood lifetime counts as home: it respawns after being eaten,
  // while the others are gone for good.
  coins.push_back({x, y, z, y, type, true, o.drop == 0 && o.flood == 0, 0, o.drop, o.flood, o.vx, o.vz, o.vy,
                   spinOf(made_++), 0, o.grace});
  int i = static_cast<int>(coins.size()) - 1;
  file(i);
  if (busy(coins[i])) busy_.push_back(i);
  return i;
}

const std::vector<int>& CoinField::update(double dt, double hx, double hy, double hz, double R, bool magnet) {
  t += dt;
  eaten_.clear();
  visit_ = busy_;
  for (int i : visit_) {
    Coin& c = coins[i];
    if (!c.alive) {
      if (!c.home) continue;
      c.respawn -= dt;
      // The timer alone does not bring a coin back: the snake must also be more than 25 away, so
      // that none reappears right beside it. Until then the coin stays dead and is tested again
      // each step.
      if (c.respawn <= 0 && std::sqrt((c.x - hx) * (c.x - hx) + (c.z - hz) * (c.z - hz)) > kRespawnAway) {
        c.alive = true;
        c.y = c.baseY;
      }
    } else if (c.drop != 0) {
      c.drop -= dt;
      c.grace -= dt;
      if (c.drop <= 0) {
        kill(i);
        continue;
      }
      // A landed coin has all its speeds zeroed, so from then on only its lifetime runs.
      if (c.vx == 0 && c.vy == 0) continue;
      c.x += c.vx * dt;
      c.z += c.vz * dt;
      c.vy -= kGravity * dt;
      c.y += c.vy * dt;
      c.vx *= kDrag;
      c.vz *= kDrag;
      double g = ground(c.x, c.z, c.y + 2);
      if (c.y <= g) {
        c.y = g;
        c.vx = c.vz = c.vy = 0;
      }
      refile(i);
    } else if (c.flood != 0) {
      c.flood -= dt;
      if (c.flood <= 0) kill(i);
    }
  }
  std::erase_if(busy_, [&](int i) { return !busy(coins[i]); });

  if (magnet) {
    near(hx, hz, 9, near_);
    for (int i : near_) {
      Coin& c = coins[i];
      double dx = hx - c.x, dz = hz - c.z;
      double d = std::sqrt(dx * dx + dz * dz);
      // At distance 0 both dx and dz are 0, so the 1 merely avoids dividing by zero.
      if (d == 0) d = 1;
      // Capped at d so the coin cannot overshoot: with dt 0.1 and d 2 the pull of 2.2 is cut to 2.
      double move = std::min((d < 3.5 ? 22 : 12) * dt, d);
      c.x += dx / d * move;
      c.z += dz / d * move;
      c.y += (hy - c.y) * std::min(1.0, 6 * dt);
      refile(i);
    }
  }

  double reach = 0.75 + 1.4 * R;
  near(hx, hz, reach + 1, near_);
  for (int i : near_) {
    const Coin& c = coins[i];
    double dx = c.x - hx, dz = c.z - hz;
    // Grace keeps freshly spilled coins from being eaten at once, and the height test keeps the
    // snake from taking coins on another level.
    if (c.grace <= 0 && std::sqrt(dx * dx + dz * dz) < reach && std::fabs(c.y - hy) < 2.2) {
      eaten_.push_back(i);
      kill(i);
    }
  }
  return eaten_;
}

void CoinField::kill(int i) {
  Coin& c = coins[i];
  c.alive = false;
  if (c.home) {
    c.respawn = kRespawn;
    // busy_ stays in ascending order without duplicates, which the binary search relies on; add
    // keeps this too, as a new coin has the highest index. A dead home coin stays in the grid,
    // whereas others are unfiled.
    if (auto at = std::lower_bound(busy_.begin(), busy_.end(), i); at == busy_.end() || *at != i) busy_.insert(at, i);
  } else {
    unfile(i);
  }
  if (gold == i) gold = -1;
}

void CoinField::spill(std::span<const BodyPoint> points, Rng& rnd, double grace) {
  for (const BodyPoint& p : points) {
    // Four draws per point, each in its own statement, so their order is fixed and the same
    // generator state gives the same spill.
    double a = 2 * std::numbers::pi * rnd.next();
    double speed = 1.5 + 2.5 * rnd.next();
    int type = static_cast<int>(std::floor(6 * rnd.next()));
    double vy = 4 + 3 * rnd.next();
    add(p.x, p.z, type, {.y = p.y, .drop = TUNE.dropLife, .vx = fm::cos(a) * speed, .vz = fm::sin(a) * speed, .vy = vy, .grace = grace});
  }
}

void CoinField::flood(double x, double z, int n, double life, Rng& rnd) {
  for (int i = 0; i < n; ++i) {
    double angle = 2 * std::numbers::pi * i / n;
    // Coins cycle through three rings that start at radius 3, 5.5 and 8, each coin pushed out by
    // up to 1 more.
    double radius = 3 + 2.5 * (i % 3) + rnd.next();
    int type = static_cast<int>(std::floor(6 * rnd.next()));
    add(x + fm::cos(angle) * radius, z + fm::sin(angle) * radius, type, {.flood = life});
  }
}

int CoinField::spawnGold(double x, double z) {
  int i = add(x, z, GOLD_I);
  coins[i].home = false;
  gold = i;
  return i;
}

// Renumbers the coins once there are more than 1800, so indices obtained earlier, such as those
// update returned, must not be used after it.
void CoinField::compact() {
  if (coins.size() <= kCompactAbove) return;
  // Only dead non-home coins go, and none of them is filed: the grid keeps its filing order.
  std::vector<int> moved(coins.size(), -1);
  size_t kept = 0;
  for (size_t i = 0; i < coins.size(); ++i)
    if (coins[i].alive || coins[i].home) {
      moved[i] = static_cast<int>(kept);
      coins[kept++] = coins[i];
    }
  coins.resize(kept);
  for (auto& [key, list] : grid_)
    for (int& i : list) i = moved[i];
  for (int& i : busy_) i = moved[i];
  if (gold >= 0) gold = moved[gold];
}

void CoinField::reset() {
  for (size_t i = 0; i < coins.size(); ++i) {
    Coin& c = coins[i];
    if (c.home) {
      c.alive = true;
      c.y = c.baseY;
      c.respawn = 0;
    } else if (c.alive) {
      kill(static_cast<int>(i));
    }
  }
  std::erase_if(busy_, [&](int i) { return !busy(coins[i]); });
  compact();
}

void CoinField::render(double camX, double camZ) {
  counts.fill(0);
  double blinkOff = fm::sin(22 * t) > 0 ? 1 : 0.35;
  for (const Coin& c : coins) {
    if (!c.alive) continue;
    double dx = c.x - camX, dz = c.z - camZ;
    double dist = std::sqrt(dx * dx + dz * dz);
    if (dist > DRAW_RANGE || counts[c.type] >= CAP) continue;
    double blink = c.drop != 0 && c.drop < 2 ? blinkOff : 1;
    // Coins grow with distance to stay visible, then shrink away between 75 and 115: an ordinary
    // coin at 52 is drawn at 2, and at 95 at 2.6 * 0.5 = 1.3.
    double big = (c.type == GOLD_I ? 2 : 1) * clamp(dist / 26, 1, 2.6) * (1 - smoothstep(75, 115, dist));
    if (big == 0) continue;  // shrunk away with distance: nothing to draw
    double turn = c.spin + 2.4 * t, s = blink * big;
    double cs = fm::cos(turn) * s, sn = fm::sin(turn) * s;
    double y = c.y + HOVER * big + 0.12 * fm::sin(2.2 * t + c.spin);
    float* m = instances(c.type) + static_cast<size_t>(counts[c.type]++) * 16;
    // A turn about the vertical, scaled, then moved: three.js's column-major layout.
    const float cols[16] = {float(cs), 0, float(-sn), 0, 0, float(s), 0, 0, float(sn), 0, float(cs), 0,
                            float(c.x), float(y), float(c.z), 1};
    std::copy(cols, cols + 16, m);
  }
  beacon.visible = gold >= 0;
  if (beacon.visible) {
    const Coin& g = coins[gold];
    beacon = {true, g.x, g.y + 36, g.z, 0.25 + 0.12 * fm::sin(3 * t)};
  }
}

}  // namespace vz
