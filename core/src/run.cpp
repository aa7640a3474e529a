// A run's start, what it hands its watcher, the world's queries and its digest.
#include "vz/run.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "vz/numtext.h"

namespace vz {

// Both seeds go into the hashed text, so the same world and run seed give the same random draws.
// World seed abc with run seed 7 hashes run:abc:7.
Rng runStream(const std::string& worldSeed, double runSeed) {
  return Rng(hashStr(std::string_view("run:" + worldSeed + ":" + jsNumberText(runSeed))));
}

Run::Run(const World* world, RunRules rules)
    : sim({.x = 0, .y = 0, .z = 40, .heading = std::numbers::pi}), coins(world), world_(world), rules_(rules) {}

void Run::useWorld(const World* world) {
  world_ = world;
  // The coin field is built anew for the world, so anything taken from the old one, such as the
  // session's coin matrices, must be taken again.
  coins = CoinField(world);
}

void Run::park(double x, double z, double heading) {
  // There is no earlier height to climb from, so infinity stands in for it.
  sim = ZivorSim({.x = x, .y = surface(x, z, std::numeric_limits<double>::infinity()).y, .z = z, .heading = heading});
}

void Run::start(const RunStart& s) {
  rnd = s.rnd;
  sens_ = s.sens;
  // The next id is read from the old villains before they are replaced, so the numbering carries
  // over from run to run.
  villains = Villains(world_, rigs_, villains.nextId());
  sim = ZivorSim({.x = s.x,
                  .y = surface(s.x, s.z, std::numeric_limits<double>::infinity()).y,
                  .z = s.z,
                  .heading = s.heading,
                  .len = s.len});
  score = Score();
  // Must follow the new score: sounds noted before the first tick carry this combo.
  chimeCombo_ = score.combo;
  // The power-ups are cleared directly, without puEnded, so a new run earns nothing for a laser
  // left over from the last.
  active.fill(0);
  burn = deadT = laserT = bullT = eatFx = 0;
  cuts = laserKills = 0;
  cause.reset();
  loopFx.reset();
  laserTargets.clear();
  crates.clear();
  coins.reset();
  dying_ = false;
  wallWay_ = 0;
  t = 0;
}

void Run::banner(const std::string& text, int ms, const std::string& color) { note(Event{BannerEvent{text, ms, color}}); }

void Run::sound(Sound name, std::vector<int> args) {
  // chimeCombo_ is set once a tick, before any coin is eaten, so the sounds of one step share the
  // combo that step began with.
  note(Event{SoundEvent{name, std::move(args), t, chimeCombo_}});
}

void Run::toast(const std::string& text, double x, double y, double z, std::string_view color) {
  note(Event{ToastEvent{text, x, y, z, std::string(color)}});
}

Surface Run::surface(double x, double z, double prevY) const {
  return world_ ? world_->surface(x, z, prevY, DECK_CLIMB) : Surface{0, SurfaceKind::Ground, -1};
}

std::optional<Hit> Run::solid(double x, double z, double r, double y) const {
  return world_ ? world_->solid(x, z, r, y) : std::nullopt;
}

bool Run::open(double x, double z) const { return !world_ || world_->open(x, z, 2); }

void Run::digest(Digest& d) const {
  d.add(t);
  d.add(static_cast<uint64_t>(rnd.s));
  for (const BodyPoint& p : sim.body) {
    d.add(p.x);
    d.add(p.y);
    d.add(p.z);
    d.add(static_cast<uint64_t>(p.gap));
  }
  d.add(sim.heading);
  d.add(sim.girth);
  d.add(sim.dist);
  for (int v : {score.score, score.mined, score.combo, score.bestCombo, score.kills, score.coils, cuts})
    d.add(static_cast<uint64_t>(v));
  for (double a : active) d.add(a);
  d.add(burn);
  d.add(bullT);
  for (const Coin& c : coins.coins) {
    d.add(static_cast<uint64_t>(c.alive));
    d.add(c.x);
    d.add(c.y);
    d.add(c.z);
  }
  for (const Crate& c : crates.list) {
    d.add(c.x);
    d.add(c.z);
    d.add(static_cast<uint64_t>(c.k));
  }
  d.add(crates.t);
  for (const Villain& v : villains.list) {
    d.add(v.x);
    d.add(v.z);
    // Alive sits in bit 8 above the kind: a living villain of kind 2 adds 256 + 2 = 258.
    d.add(static_cast<uint64_t>(v.alive) << 8 | static_cast<uint64_t>(v.kind));
  }
}

}  // namespace vz
