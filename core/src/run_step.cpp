// The run step: timers, steering, speed, burning, movement against the world and the body, then the
// passes that read where the snake now is (coins, crates, villains, coils).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "vz/fmath.h"
#include "vz/run.h"

namespace vz {

namespace {

constexpr double kSubstep = 0.22;         // longest movement substep, metres
constexpr double kMouseDeadZone = 0.08;   // pointer distance from the canvas centre
constexpr double kSteerIntent = 0.3;      // rad between the pointer's way and the heading that counts as steering
constexpr double kOverclock = 1.6;
constexpr double kPrinterSlow = 6, kPrinterReach = 1.4;
constexpr double kWallStep = 1.1, kWallSlope = 1.3, kWallTurn = 0.09, kWallProbe = 0.7;
// Pushes out of the colliders met in one substep; a head still caught after them is wedged.
constexpr int kSlidePasses = 4;
constexpr double kWedgeSlack = 0.02;
constexpr double kSlideProgress = 0.25;  // of the substep: less, and the colliders hold the head
constexpr double kFall = 27;              // m/s the head sinks at most
constexpr double kSlideTurn = 0.08, kGrazeTurn = 0.12, kShieldSwerve = 0.35 * std::numbers::pi;
constexpr double kCoilReach = 4.5;
constexpr double kBodyCell = 2;
constexpr double kFarAway = 1e6;          // where the dying head is, for the coins
// A cut's spill lands round the head that spilled it: none of it is eaten while the cut's banner shows.
constexpr int kCutBannerMs = 1200;
constexpr double kCutSpillGrace = kCutBannerMs / 1000.0;

int64_t bodyCell(double v) { return static_cast<int64_t>(std::floor(v / kBodyCell)); }
int64_t bodyKey(int64_t cx, int64_t cz) { return cx * 10007 + cz; }

}  // namespace

StepInput Run::step(double dt, Input& input, const Viewpoint& view) {
  StepInput in{.dt = dt};
  if (ended() || !tick(dt)) return in;
  if (rules_.autopilot) autopilot(input, sim, coins, villains.list, t, near_);
  in = consume(dt, input, view);
  advance(in, view);
  return in;
}

void Run::step(const StepInput& in, const Viewpoint& view) {
  if (!ended() && tick(in.dt)) advance(in, view);
}

bool Run::tick(double dt) {
  t += dt;
  tickPowerUps(dt);
  score.tick(dt);
  chimeCombo_ = score.combo;
  if (!dying_) return true;
  deadT -= dt;
  coins.update(dt, kFarAway, 0, kFarAway, 0, false);
  villains.animate(dt);
  return false;
}

// Mouse steering becomes an aim: a heading in whole steps of a turn, the camera's yaw taken in.
StepInput Run::consume(double dt, const Input& input, const Viewpoint& view) const {
  StepInput in{.dt = dt, .turn = input.turn, .sprint = input.sprint};
  if (input.mode == SteerMode::Mouse && input.mouse) {
    auto [mx, my] = *input.mouse;
    if (std::sqrt(mx * mx + my * my) > kMouseDeadZone) {
      // Screen-up is the camera's forward, screen-right a right turn.
      double want = wrapAngle(view.yaw.value_or(sim.heading) + fm::atan2(-mx, -my));
      in.aim = static_cast<int32_t>(std::lround(want / (2 * std::numbers::pi) * AIM_STEPS));
      in.turn = 0;
    }
  }
  return in;
}

void Run::advance(const StepInput& in, const Viewpoint& view) {
  const double dt = in.dt;
  steer(in);

  Surface below = surface(sim.x, sim.z, sim.y);
  bool sprinting = in.sprint && sim.len > TUNE.minLen;
  double speed = TUNE.speed;
  if (sprinting) speed *= TUNE.sprint;
  if (on(Pu::Overclock)) speed *= kOverclock;
  if (below.kind == SurfaceKind::Water) speed *= TUNE.swim;
  for (const Printer& p : villains.printers())
    if (p.printing && std::sqrt((p.x - sim.x) * (p.x - sim.x) + (p.z - sim.z) * (p.z - sim.z)) < kPrinterSlow) {
      speed *= TUNE.sticky;
      break;
    }
  burnLength(dt, sprinting);
  move(speed * dt, dt);
  // Once dying has begun nothing more is eaten, picked up or scored: the death burst lies at the head.
  if (dying_) return;
  hashBody();

  for (int i : coins.update(dt, sim.x, sim.y, sim.z, sim.R(), on(Pu::Magnet))) eat(i);
  for (int k : crates.update(dt, t, world_, sim, rnd)) powerUp(k);
  stepVillains(dt, speed, view);
  if (dying_) return;
  coilCheck();
  if (on(Pu::Laser)) lasers(dt);
  else laserTargets.clear();

  if (bullT > 0) {
    bullT -= dt;
    if (bullT <= 0) earn("bull_run");
  }
  if (t >= 60) earn("survive60");
  if (score.score >= 500) earn("score500");
  if (score.score >= 1000) earn("score1000");
  eatFx = std::max(0.0, eatFx - 4 * dt);
}

// The regulators: the director, their update and its events, then the head's contacts with them.
void Run::stepVillains(double dt, double speed, const Viewpoint& view) {
  villains.director(dt, sim, score.mined, rnd);
  stepSpeed_ = speed;
  VillainContext ctx{
      .sim = sim,
      .bodyHit = [this](double x, double z, double r, std::optional<double> y, int minIdx) {
        return bodyHit(x, z, r, y, minIdx);
      },
      .frozen = on(Pu::Freeze),
      .rnd = rnd,
      // Capturing only `this` keeps both callbacks in std::function's own storage: no allocation.
      .predict = [this](double tau) {
        double ahead = stepSpeed_ * tau;
        return std::pair{sim.x + fm::sin(sim.heading) * ahead, sim.z + fm::cos(sim.heading) * ahead};
      },
      .cam = view.eye,
  };
  for (const VillainEvent& e : villains.update(dt, ctx)) villainEvent(e);
  contacts();
}

void Run::tickPowerUps(double dt) {
  for (int k = 0; k < static_cast<int>(PU.size()); ++k) {
    if (active[k] <= 0) continue;
    active[k] = std::max(0.0, active[k] - dt);
    if (active[k] == 0) puEnded(k);
  }
}

void Run::turnToward(double want, double most) {
  sim.heading = wrapAngle(sim.heading + std::clamp(wrapAngle(want - sim.heading), -most, most));
}

void Run::steer(const StepInput& in) {
  const double most = TUNE.turnRate * sens_ * in.dt;
  if (in.aim) {
    double want = *in.aim * (2 * std::numbers::pi / AIM_STEPS);
    double off = wrapAngle(want - sim.heading);
    steerWay_ = std::fabs(off) < kSteerIntent ? 0 : off > 0 ? 1 : -1;
    turnToward(want, most);
    return;
  }
  steerWay_ = in.turn > 0 ? 1 : in.turn < 0 ? -1 : 0;
  sim.heading = wrapAngle(sim.heading + in.turn * most);
}

void Run::burnLength(double dt, bool sprinting) {
  if (!sprinting && !on(Pu::Overclock)) return;
  burn += dt;
  if (burn < TUNE.burnEvery) return;
  burn = 0;
  if (sim.len > TUNE.minLen) sim.shrinkTo(sim.len - 1);
}

void Run::move(double dist, double dt) {
  int n = std::max(1, static_cast<int>(std::ceil(dist / kSubstep)));
  double stepLen = dist / n;
  for (int i = 0; i < n && !dying_; ++i) {
    double px = sim.x + fm::sin(sim.heading) * stepLen, pz = sim.z + fm::cos(sim.heading) * stepLen;
    bool clear = slide(px, pz, stepLen);
    pushFromPrinters(px, pz);
    Wrapped w = World::wrap(px, pz);
    if (w.wrapped) px = w.x, pz = w.z;
    Surface surf = surface(px, pz, sim.y);
    double rise = surf.y - sim.y;
    // Water is never a wall: a body on a dry stream bed swims up to the surface. A deck edge low
    // enough to be a deck at all is climbed: the tunnel lid is flat where its footpath slopes, and
    // the slope test would read its edge as a wall.
    bool wall = surf.kind != SurfaceKind::Water &&
                (rise > kWallStep || (rise / stepLen > kWallSlope && surf.kind != SurfaceKind::Deck));
    if (!clear || (!w.wrapped && wall)) {
      turnFromWall();
      continue;
    }
    double y = w.wrapped || surf.y >= sim.y ? surf.y : std::max(surf.y, sim.y - kFall * dt / n);
    sim.advance(px, y, pz, w.wrapped);
    wallWay_ = 0;
    if (w.wrapped) banner("FIREWALL WRAP!", 900, "#ff9a5a");
    if (selfCheck()) break;
  }
}

// Along a collider: the part of the motion into it is taken out and the head pushed clear, then
// clear of any other collider that push meets. False when the colliders hold the head: it cannot
// be put clear (a gap narrower than the head), or sliding leaves it where it is (nose first into a
// wall or a corner); it must then turn rather than go on.
bool Run::slide(double& px, double& pz, double stepLen) {
  const double r = 0.95 * sim.R(), y = sim.y + 0.3;
  auto hit = solid(px, pz, r, y);
  if (!hit) return true;
  double hx = fm::sin(sim.heading), hz = fm::cos(sim.heading);
  double into = hx * hit->nx + hz * hit->nz;
  double tx = hx - hit->nx * into, tz = hz - hit->nz * into;
  px = sim.x + tx * stepLen + hit->nx * hit->pen;
  pz = sim.z + tz * stepLen + hit->nz * hit->pen;
  for (int pass = 1; pass < kSlidePasses && (hit = solid(px, pz, r, y)); ++pass) {
    px += hit->nx * hit->pen;
    pz += hit->nz * hit->pen;
  }
  // Caught deeper than where the head already is: wedged. A head that is already caught may
  // always move to where it is caught no deeper, so it can work its way out.
  if ((hit = solid(px, pz, r, y))) {
    auto now = solid(sim.x, sim.z, r, y);
    if (hit->pen > (now ? now->pen : 0) + kWedgeSlack) return false;
  }
  double dx = px - sim.x, dz = pz - sim.z;
  if (std::sqrt(dx * dx + dz * dz) < kSlideProgress * stepLen) return false;
  // The head turns along the collider, but never against the player's steering: in a corner the
  // way along one collider leads into the other, and turning along it would hold the head there.
  double along = fm::atan2(tx, tz);
  if (std::sqrt(tx * tx + tz * tz) > 0.05 && wrapAngle(along - sim.heading) * steerWay_ >= 0)
    turnToward(along, kSlideTurn);
  return true;
}

void Run::pushFromPrinters(double& px, double& pz) {
  double reach = kPrinterReach + sim.R();
  for (const Printer& p : villains.printers()) {
    double dx = px - p.x, dz = pz - p.z, d = std::sqrt(dx * dx + dz * dz);
    if (d >= reach) continue;
    if (p.printing && on(Pu::Overclock)) {
      smashPrinter(villains.list[p.villain], p);
      continue;
    }
    if (d == 0) continue;
    px = p.x + dx / d * reach;
    pz = p.z + dz / d * reach;
  }
}

// Held by a rise too steep to climb or by colliders: turn the way the player steers, or with no
// steering toward the lower side (on a tie, to the right), and keep turning that way until the head
// moves again: choosing afresh each substep can swing the heading to and fro for good, faster than
// the player can steer. Turning against the player would hold a head in a pocket whatever they press.
void Run::turnFromWall() {
  if (steerWay_ != 0) {
    wallWay_ = steerWay_;
  } else if (wallWay_ == 0) {
    auto probe = [&](double a) { return surface(sim.x + fm::sin(a), sim.z + fm::cos(a), sim.y).y; };
    wallWay_ = probe(sim.heading + kWallProbe) < probe(sim.heading - kWallProbe) ? 1 : -1;
  }
  sim.heading = wrapAngle(sim.heading + wallWay_ * kWallTurn);
}

bool Run::anyCatchable() const {
  return std::any_of(villains.list.begin(), villains.list.end(), [](const Villain& v) { return v.alive && v.visible; });
}

void Run::villainsInside(const std::vector<std::pair<double, double>>& poly) {
  inside_.clear();
  for (size_t i = 0; i < villains.list.size(); ++i) {
    const Villain& v = villains.list[i];
    if (v.alive && v.visible && inPoly(v.x, v.z, poly)) inside_.push_back(static_cast<int>(i));
  }
}

bool Run::selfCheck() {
  auto c = sim.selfContact();
  if (!c) return false;
  inside_.clear();
  if (anyCatchable() && sim.loopPoly(c->j, poly_)) villainsInside(poly_);
  if (!inside_.empty()) {
    liquidate(inside_);
    return false;  // a contact that closes a loop round a villain is never a bite
  }
  if (c->kind == Contact::Graze) {
    double hx = fm::sin(sim.heading), hz = fm::cos(sim.heading);
    double along = hx * c->tx + hz * c->tz < 0 ? -1 : 1;
    turnToward(fm::atan2(c->tx * along, c->tz * along), kGrazeTurn);
    return false;
  }
  if (on(Pu::Overclock)) return false;  // bulldozes through
  Cut res = cutAt(sim.len, c->j, rules_.classic, on(Pu::Shield));
  if (res.absorbed) {
    active[Pu::Shield] = 0;
    puEnded(Pu::Shield);
    sound(Sound::shieldBlock);
    banner("🛡️ SHIELD!", 1000, "#00e5ff");
    kick(0.4);
    sim.heading = wrapAngle(sim.heading + kShieldSwerve);
    return true;
  }
  if (res.dead) {
    die("🐍 BIT YOURSELF!");
    return true;
  }
  burst_.assign(sim.body.begin() + c->j + 1, sim.body.end());
  sim.shrinkTo(res.len);
  coins.spill(burst_, rnd, kCutSpillGrace);
  banner("✂️ CUT! \u2212" + std::to_string(res.dropped), kCutBannerMs, "#ff6e9c");
  sound(Sound::death);
  kick(0.6);
  cuts += 1;
  return true;
}

void Run::coilCheck() {
  loopFx.reset();
  auto near = nearestLoop(sim, kCoilReach);
  if (!near) return;
  // Without a villain that could be caught there is no loop to draw (and nothing to build).
  if (!anyCatchable()) return;
  if (!sim.loopPoly(near->j, poly_)) return;
  villainsInside(poly_);
  if (inside_.empty()) return;
  double cx = 0, cz = 0, r = 0;
  for (auto [x, z] : poly_) cx += x, cz += z;
  cx /= poly_.size();
  cz /= poly_.size();
  for (auto [x, z] : poly_) r = std::max(r, std::sqrt((x - cx) * (x - cx) + (z - cz) * (z - cz)));
  loopFx = LoopFx{cx, sim.y, cz, r, clamp(1 - near->d / kCoilReach, 0, 1)};
  if (near->d < 2.4 * sim.R() + 0.5) liquidate(inside_);
}

void Run::liquidate(const std::vector<int>& inside) {
  for (int i : inside) {
    Villain& v = villains.list[i];
    villains.kill(v);
    int pts = 2 * info(v.kind).pts;
    score.add(pts);
    score.coils += 1;
    score.kills += 1;
    burst_.assign(8, BodyPoint{v.x, v.y + 0.5, v.z, false});
    coins.spill(burst_, rnd);
    toast("🌀 LIQUIDATED! +" + std::to_string(pts), v.x, v.y + 2.5, v.z, "#ffd23f");
  }
  banner(inside.size() == 1 ? "🌀 LIQUIDATED!" : "🌀 " + std::to_string(inside.size()) + "\u00d7 LIQUIDATED!", 1500,
         "#ffd23f");
  sound(Sound::killStreak);
  kick(0.5);
  earn("coil");
}

void Run::hashBody() {
  bodyGrid.clear();
  for (size_t i = 0; i < sim.body.size(); ++i)
    bodyGrid.push_back({bodyKey(bodyCell(sim.body[i].x), bodyCell(sim.body[i].z)), static_cast<int>(i)});
  std::sort(bodyGrid.begin(), bodyGrid.end());
}

int Run::bodyHit(double x, double z, double r, std::optional<double> y, int minIdx) const {
  double reach = r + 1.1 * sim.R();
  if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(reach)) return -1;
  int best = -1;
  double bestD = reach;
  for (int64_t cx = bodyCell(x - reach), cx1 = bodyCell(x + reach); cx <= cx1; ++cx)
    for (int64_t cz = bodyCell(z - reach), cz1 = bodyCell(z + reach); cz <= cz1; ++cz) {
      int64_t key = bodyKey(cx, cz);
      auto it = std::lower_bound(bodyGrid.begin(), bodyGrid.end(), BodyCell{key, 0});
      for (; it != bodyGrid.end() && it->key == key; ++it) {
        if (it->index < minIdx) continue;
        const BodyPoint& p = sim.body[it->index];
        if (y && std::fabs(p.y - *y) > 2.5) continue;
        double d = std::sqrt((p.x - x) * (p.x - x) + (p.z - z) * (p.z - z));
        if (d < bestD) {
          bestD = d;
          best = it->index;
        }
      }
    }
  return best;
}

}  // namespace vz
