// The run step: timers, steering, speed, burning, movement against the world and the body, then the
// passes that read where the snake now is (coins, crates, villains, coils).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "vz/fmath.h"
#include "vz/session.h"

namespace vz {

namespace {

constexpr double kSubstep = 0.22;         // longest movement substep, metres
constexpr double kMouseDeadZone = 0.08;   // pointer distance from the canvas centre
constexpr double kOverclock = 1.6;
constexpr double kPrinterSlow = 6, kPrinterReach = 1.4;
constexpr double kWallStep = 1.1, kWallSlope = 1.3, kWallTurn = 0.09, kWallProbe = 0.7;
// The tunnel lid is flat where its footpath slopes, so its edge stands up to about 0.2 m proud;
// the slope test would read that edge as a wall for a crawl at 60 frames a second.
constexpr double kDeckEdge = 0.3;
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

// Every step is recorded with what it consumed: a replay steps the same way with the same input.
void Session::stepOnce(double dt, const StepInput* recorded) {
  t += dt;
  tickPowerUps(dt);
  int combo = score.combo;
  score.tick(dt);
  if (score.combo != combo) emit({{"kind", "combo"}, {"combo", score.combo}});
  if (state == State::Dying) {
    recorder_.addDt(dt);
    deadT -= dt;
    coins.update(dt, kFarAway, 0, kFarAway, 0, false);
    villains.animate(dt);
    if (deadT <= 0) over();
    return;
  }
  if (!recorded && !options_.test) readInput();
  const StepInput in = recorded ? *recorded : consumeInput(dt);
  recorder_.add(in);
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
  if (state != State::Play) return;
  hashBody();

  for (int i : coins.update(dt, sim.x, sim.y, sim.z, sim.R(), on(Pu::Magnet))) eat(i);
  for (int k : crates.update(dt, t, world_.get(), sim, rnd)) powerUp(k);
  stepVillains(dt, speed);
  if (state != State::Play) return;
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
void Session::stepVillains(double dt, double speed) {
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
      .cam = camPos,
  };
  for (const VillainEvent& e : villains.update(dt, ctx)) villainEvent(e);
  contacts();
}

void Session::readInput() {
  if (options_.autoMode) autopilot(input, sim, coins, villains.list, t, near_);
}

void Session::tickPowerUps(double dt) {
  for (int k = 0; k < static_cast<int>(PU.size()); ++k) {
    if (active[k] <= 0) continue;
    active[k] = std::max(0.0, active[k] - dt);
    if (active[k] == 0) puEnded(k);
  }
}

void Session::turnToward(double want, double most) {
  sim.heading = wrapAngle(sim.heading + std::clamp(wrapAngle(want - sim.heading), -most, most));
}

StepInput Session::consumeInput(double dt) const {
  StepInput in{.dt = dt, .turn = input.turn, .sprint = input.sprint};
  if (input.mode == SteerMode::Mouse && input.mouse) {
    auto [mx, my] = *input.mouse;
    if (std::sqrt(mx * mx + my * my) > kMouseDeadZone) {
      // Screen-up is the camera's forward, screen-right a right turn.
      double yaw = rig ? rig->yaw : sim.heading;
      double want = wrapAngle(yaw + fm::atan2(-mx, -my));
      in.aim = static_cast<int32_t>(std::lround(want / (2 * std::numbers::pi) * AIM_STEPS));
      in.turn = 0;
    }
  }
  return in;
}

void Session::steer(const StepInput& in) {
  double rate = TUNE.turnRate * profile.sens;
  if (in.aim) turnToward(*in.aim * (2 * std::numbers::pi / AIM_STEPS), rate * in.dt);
  else sim.heading = wrapAngle(sim.heading + in.turn * rate * in.dt);
}

void Session::burnLength(double dt, bool sprinting) {
  if (!sprinting && !on(Pu::Overclock)) return;
  burn += dt;
  if (burn < TUNE.burnEvery) return;
  burn = 0;
  if (sim.len > TUNE.minLen) sim.shrinkTo(sim.len - 1);
}

void Session::move(double dist, double dt) {
  int n = std::max(1, static_cast<int>(std::ceil(dist / kSubstep)));
  double stepLen = dist / n;
  for (int i = 0; i < n && state == State::Play; ++i) {
    double px = sim.x + fm::sin(sim.heading) * stepLen, pz = sim.z + fm::cos(sim.heading) * stepLen;
    slide(px, pz, stepLen);
    pushFromPrinters(px, pz);
    Wrapped w = World::wrap(px, pz);
    if (w.wrapped) px = w.x, pz = w.z;
    Surface surf = surface(px, pz, sim.y);
    double rise = surf.y - sim.y;
    bool deckEdge = surf.kind == SurfaceKind::Deck && rise <= kDeckEdge;
    if (!w.wrapped && (rise > kWallStep || (rise / stepLen > kWallSlope && !deckEdge))) {
      turnFromWall();
      continue;
    }
    double y = w.wrapped || surf.y >= sim.y ? surf.y : std::max(surf.y, sim.y - kFall * dt / n);
    sim.advance(px, y, pz, w.wrapped);
    if (w.wrapped) banner("FIREWALL WRAP!", 900, "#ff9a5a");
    if (selfCheck()) break;
  }
}

// Along a collider: the part of the motion into it is taken out and the head pushed clear.
void Session::slide(double& px, double& pz, double stepLen) {
  auto hit = solid(px, pz, 0.95 * sim.R(), sim.y + 0.3);
  if (!hit) return;
  double hx = fm::sin(sim.heading), hz = fm::cos(sim.heading);
  double into = hx * hit->nx + hz * hit->nz;
  double tx = hx - hit->nx * into, tz = hz - hit->nz * into;
  px = sim.x + tx * stepLen + hit->nx * hit->pen;
  pz = sim.z + tz * stepLen + hit->nz * hit->pen;
  if (std::sqrt(tx * tx + tz * tz) > 0.05) turnToward(fm::atan2(tx, tz), kSlideTurn);
}

void Session::pushFromPrinters(double& px, double& pz) {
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

// Held by a rise too steep to climb: turn toward the lower side (on a tie, to the right).
void Session::turnFromWall() {
  auto probe = [&](double a) { return surface(sim.x + fm::sin(a), sim.z + fm::cos(a), sim.y).y; };
  double l = probe(sim.heading + kWallProbe), r = probe(sim.heading - kWallProbe);
  sim.heading = wrapAngle(sim.heading + (l < r ? kWallTurn : -kWallTurn));
}

bool Session::anyCatchable() const {
  return std::any_of(villains.list.begin(), villains.list.end(), [](const Villain& v) { return v.alive && v.visible; });
}

void Session::villainsInside(const std::vector<std::pair<double, double>>& poly) {
  inside_.clear();
  for (size_t i = 0; i < villains.list.size(); ++i) {
    const Villain& v = villains.list[i];
    if (v.alive && v.visible && inPoly(v.x, v.z, poly)) inside_.push_back(static_cast<int>(i));
  }
}

bool Session::selfCheck() {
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
  Cut res = cutAt(sim.len, c->j, options_.classic, on(Pu::Shield));
  if (res.absorbed) {
    active[Pu::Shield] = 0;
    puEnded(Pu::Shield);
    sound("shieldBlock");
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
  sound("death");
  kick(0.6);
  cuts += 1;
  return true;
}

void Session::coilCheck() {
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

void Session::liquidate(const std::vector<int>& inside) {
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
  sound("killStreak");
  kick(0.5);
  earn("coil");
}

void Session::hashBody() {
  bodyGrid.clear();
  for (size_t i = 0; i < sim.body.size(); ++i)
    bodyGrid.push_back({bodyKey(bodyCell(sim.body[i].x), bodyCell(sim.body[i].z)), static_cast<int>(i)});
  std::sort(bodyGrid.begin(), bodyGrid.end());
}

int Session::bodyHit(double x, double z, double r, std::optional<double> y, int minIdx) const {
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
