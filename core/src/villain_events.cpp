// The villains' side of a run: their events, the head's contacts with them, the laser, and downing
// them (zapped, crushed, smashed).
#include <cmath>
#include <numbers>

#include "vz/fmath.h"
#include "vz/run.h"

namespace vz {

namespace {

constexpr double kTouchReach = 1.35, kTouchPad = 0.6;  // touch = 1.35 R + 0.6
constexpr double kTouchRise = 2.4;                      // a villain further above or below never touches
constexpr double kCloseCool = 3;
constexpr double kShieldDaze = 2, kShieldPush = 2;
// kLaserCone is a cosine, so the laser takes villains within about 26 degrees of the heading.
constexpr double kLaserNear = 0.5, kLaserFar = 28, kLaserCone = 0.9;
constexpr double kLaserRefire = 0.35, kLaserHum = 0.1, kBeamRise = 1.2;
constexpr int kPrinterCoins = 10;

double flat(double dx, double dz) { return std::sqrt(dx * dx + dz * dz); }

}  // namespace

std::optional<int> Run::spawn(Kind kind, double x, double z) {
  // Refused here, a spawn makes no draw from rnd. The index returned on success is the last place
  // in the list and holds until entries are erased.
  if (!std::isfinite(x) || !std::isfinite(z) || villains.live() >= Villains::DRAWN)
    return std::nullopt;
  if (!villains.spawn(kind, x, z, rnd)) return std::nullopt;
  return static_cast<int>(villains.list.size()) - 1;
}

void Run::villainEvent(const VillainEvent& e) {
  if (e.type == VillainEvent::Burst) sound(Sound::diggerBurst);
  if (e.type == VillainEvent::Audit) audit();
}

// The Auditor's clipboard landed on the body: a tenth of the length spills from the tail.
void Run::audit() {
  const int loss = std::min(auditLoss(sim.len), sim.len);
  if (on(Pu::Shield)) {
    active[Pu::Shield] = 0;
    sound(Sound::shieldBlock);
    banner("🛡️ SHIELD!", 1000, "#00e5ff");
    return;
  }
  if (loss > 0) {
    // Copied before shrinkTo, which rebuilds body without these points.
    burst_.assign(sim.body.end() - loss, sim.body.end());
    sim.shrinkTo(sim.len - loss);
    coins.spill(burst_, rnd);
  }
  banner("🧾 AUDITED! \u2212" + std::to_string(loss), 1300, "#3fcf6a");
  sound(Sound::shieldBlock);
  kick(0.4);
}

void Run::contacts() {
  const double touch = kTouchReach * sim.R() + kTouchPad;
  for (Villain& v : villains.list) {
    // Sec counts only while chasing, so neither its warning nor its burrowing can touch.
    if (!v.alive || !v.visible || (v.kind == Kind::Sec && v.state != VillainState::Chase)) continue;
    const double dx = v.x - sim.x, dz = v.z - sim.z, d = flat(dx, dz);
    if (std::fabs(v.y - sim.y) > kTouchRise) continue;
    if (d < touch) {
      // The order decides what a touch costs: Overclock downs the villain and keeps the shield,
      // the shield is spent even during Freeze, and only without all three does the run end.
      if (on(Pu::Overclock)) {
        zap(v, 25, "⚡ CRUSHED!");
      } else if (on(Pu::Shield)) {
        active[Pu::Shield] = 0;
        sound(Sound::shieldBlock);
        banner("🛡️ SAVED!", 1000, "#00e5ff");
        // Stunned, turned round and pushed straight away from the head (along the heading when on it).
        const double ux = d > 0 ? dx / d : fm::sin(sim.heading), uz = d > 0 ? dz / d : fm::cos(sim.heading);
        v.dazed = kShieldDaze;
        v.heading = wrapAngle(v.heading + std::numbers::pi);
        // With R 1 the touch distance is 1.95, so a villain at 1.5 ends up at 3.5, out of reach.
        v.x += ux * kShieldPush;
        v.z += uz * kShieldPush;
      } else if (!on(Pu::Freeze)) {
        die(std::string(info(v.kind).msg), &v);
        return;
      }
      continue;
    }
    // v.close counts down in Villains::update, so the same villain pays again only after the
    // cooldown.
    if (d < touch + TUNE.closeCall && v.close <= 0 && !on(Pu::Freeze)) {
      v.close = kCloseCool;
      score.add(10);
      score.closeCalls += 1;
      toast("😱 CLOSE CALL +10", v.x, v.y + 2.6, v.z, "#ffe36b");
      sound(Sound::nearMiss);
      earn("close_call");
    }
  }
}

void Run::lasers(double dt) {
  laserT -= dt;
  laserTargets.clear();
  Villain* target = nullptr;
  double best = kLaserFar;
  const double hx = fm::sin(sim.heading), hz = fm::cos(sim.heading);
  for (Villain& v : villains.list) {
    if (!v.alive || !v.visible) continue;
    const double dx = v.x - sim.x, dz = v.z - sim.z, d = flat(dx, dz);
    // The dot product over d is the cosine of the angle to the heading. With heading 0, a villain
    // at dx 3, dz 4 gives 4 / 5 = 0.8 and is left out. kLaserNear also keeps d away from zero.
    if (d < kLaserNear || d > best || (hx * dx + hz * dz) / d < kLaserCone) continue;
    if (!target || d < best) target = &v, best = d;
  }
  if (target) {
    const Vec3 aim{target->x, target->y + kBeamRise, target->z};
    // Filled while recharging as well, so the aim stays on the target between shots.
    laserTargets = {aim, aim};
    if (laserT <= 0) {
      laserT = kLaserRefire;
      sound(Sound::laserHit);
      zap(*target, 25, "👁 ZAPPED! +25");
      laserKills += 1;
      earn("laser_kill");
    }
  } else if (laserT <= 0) {
    // The hum shares the shot's timer, so a target that appears right after one waits up to 0.1 s.
    laserT = kLaserHum;
    sound(Sound::laserHum);
  }
}

void Run::zap(Villain& v, int pts, const std::string& text) {
  // kill only marks the villain, so contacts can call this while looping over the list. Pass a
  // live villain: points and coins are given regardless.
  villains.kill(v);
  score.add(pts);
  score.kills += 1;
  burst_.assign(v.kind == Kind::Banker ? 5 : 3, BodyPoint{v.x, v.y + 0.5, v.z, false});
  coins.spill(burst_, rnd);
  toast(text, v.x, v.y + 2.5, v.z, "#ff8a5a");
}

void Run::smashPrinter(Villain& v, const Printer& p) {
  zap(v, 40, "🖨️ PRINTER SMASHED!");
  // zap has already spilled its own points, so burst_ can be refilled; a Fed yields 3 and then 10.
  burst_.assign(kPrinterCoins, BodyPoint{p.x, v.y + 0.8, p.z, false});
  coins.spill(burst_, rnd);
  kick(0.6);
}

}  // namespace vz
