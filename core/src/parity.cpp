/*
 * Plays fixed scenarios through the random streams, noise, maths, snake, villain and world code
 * and folds the results into short hexadecimal digests. parityDigests runs them and pairs each
 * digest with a name, so a difference between two builds points to the part that caused it. Both
 * the random draws and the values added to a digest depend on order: moving a draw or an add
 * changes the result even when the behaviour is the same.
 */
#include <cmath>
#include <cstdio>

#include "vz/digest.h"
#include "vz/fmath.h"
#include "vz/rng.h"
#include "vz/rules.h"
#include "vz/sim.h"
#include "scripted_session.h"
#include "vz/villains.h"
#include "vz/world.h"

namespace vz {

// Sixteen digits padded with zeros, plus the terminator, fill the 17 bytes exactly.
std::string Digest::hex() const {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h_));
  return buf;
}

namespace {

std::string streams() {
  Digest d;
  // The seeds include a negative fraction and 2^32 + 1, which does not fit in 32 bits.
  for (double seed : {1.0, 77.0, -5.5, 4294967297.0, static_cast<double>(hashStr(std::string_view("run:genesis:1")))}) {
    Rng r(seed);
    for (int i = 0; i < 10000; ++i) d.add(r.next());
  }
  return d.hex();
}

std::string noise() {
  Digest d;
  Noise2 n(hashStr(std::string_view("terrain:genesis")));
  for (int i = -60; i < 60; ++i)
    for (int j = -60; j < 60; ++j) {
      d.add(n.get(i * 0.37, j * 0.41));
      d.add(n.fbm(i * 0.013 + 100, j * 0.017 - 50, 5));
    }
  return d.hex();
}

std::string transcendentals() {
  Digest d;
  Rng r(2024);
  for (int i = 0; i < 20000; ++i) {
    // Declarators are initialised from left to right, which fixes the order of the three draws; as
    // arguments of one call they could be drawn in any order. c stays positive for log and pow.
    double a = r.range(-1e4, 1e4), b = r.range(-50, 50), c = r.range(1e-6, 1e6);
    d.add(fm::sin(a));
    d.add(fm::cos(a));
    d.add(fm::atan2(a, b));
    d.add(fm::exp(b));
    d.add(fm::log(c));
    d.add(fm::pow(c, b * 0.1));
  }
  return d.hex();
}

// A scripted snake that turns, grows, bites and wraps, with a score eating along the way.
std::string scriptedRun() {
  Digest d;
  Rng r(hashStr(std::string_view("run:genesis:7")));
  ZivorSim sim({.x = 3, .y = 0, .z = -5, .heading = 0.3, .len = 30});
  Score score;
  double t = 0;
  for (int i = 0; i < 3000; ++i) {
    double dt = 1.0 / 60;
    t += dt;
    sim.heading = wrapAngle(sim.heading + (r.next() - 0.35) * 2.7 * dt * 3);
    double nx = sim.x + fm::sin(sim.heading) * 0.1417, nz = sim.z + fm::cos(sim.heading) * 0.1417;
    // Steps 899, 1799 and 2699 jump 40 back in x and tell advance that the move is a wrap.
    bool wrapped = i % 900 == 899;
    if (wrapped) nx -= 40;
    sim.advance(nx, 0.5 * fm::sin(nx * 0.1), nz, wrapped);
    score.tick(dt);
    // The coin is drawn from the same stream as the steering and only when the chance hits, so one
    // differing outcome shifts the later draws.
    if (r.chance(0.02)) {
      auto e = score.eat(COINS[r.pickIndex(COINS.size())], t);
      d.add(static_cast<uint64_t>(e.pts));
      sim.grow();
    }
    // A cut that would kill is passed over, so the snake keeps its length and the script runs its
    // full 3000 steps.
    if (auto c = sim.selfContact(); c && c->kind == Contact::Bite) {
      Cut cut = cutAt(sim.len, c->j);
      if (!cut.dead) sim.shrinkTo(cut.len);
    }
    if (auto loop = nearestLoop(sim)) d.add(loop->d);
  }
  for (const auto& p : sim.body) {
    d.add(p.x);
    d.add(p.y);
    d.add(p.z);
    d.add(static_cast<uint64_t>(p.gap));
  }
  d.add(static_cast<uint64_t>(score.score));
  d.add(sim.dist);
  return d.hex();
}

std::string scriptedSession() {
  auto world = std::make_shared<World>("genesis");
  world->build();
  return playScriptedSession(world)->digest();
}

// The regulators round a snake that wanders the genesis valley, mining now and then, every
// villain draw from the run stream.
std::string regulators() {
  Digest d;
  World world("genesis");
  world.build();
  Rng rnd(hashStr(std::string_view("run:genesis:3")));
  ZivorSim sim({.x = 0, .y = world.height(0, -40), .z = -40, .heading = 0.5, .len = 24});
  Villains villains(&world);
  // Gives the index of the closest body point from minIdx on, or -1 when none is within r plus 1.1
  // body radii. reach shrinks to the best distance so far, and the strict comparison keeps the
  // lower index on a tie. With a y, points more than 2.5 above or below it are passed over.
  auto bodyHit = [&](double x, double z, double r, std::optional<double> y, int minIdx) {
    int best = -1;
    double reach = r + 1.1 * sim.R();
    for (int i = minIdx; i < static_cast<int>(sim.body.size()); ++i) {
      const BodyPoint& p = sim.body[i];
      if (y && std::fabs(p.y - *y) > 2.5) continue;
      if (double e = std::sqrt((p.x - x) * (p.x - x) + (p.z - z) * (p.z - z)); e < reach) reach = e, best = i;
    }
    return best;
  };
  const double dt = 1.0 / 60, step = 8.5 * dt;
  // Where the head would be after tau seconds straight ahead, at the same 8.5 a second the loop
  // moves it.
  auto predict = [&](double tau) {
    return std::pair{sim.x + fm::sin(sim.heading) * 8.5 * tau, sim.z + fm::cos(sim.heading) * 8.5 * tau};
  };
  for (int i = 0; i < 5400; ++i) {
    sim.heading = wrapAngle(sim.heading + fm::sin(i * 0.013) * 1.4 * dt);
    double nx = sim.x + fm::sin(sim.heading) * step, nz = sim.z + fm::cos(sim.heading) * step;
    sim.advance(nx, world.surface(nx, nz, sim.y).y, nz);
    // Integer division raises the third argument by one every 120 steps, or two seconds, from 0 up
    // to 44.
    villains.director(dt, sim, i / 120, rnd);
    VillainContext ctx{sim, bodyHit, i % 1000 > 900, rnd, predict, {sim.x, sim.y + 9, sim.z - 12}};
    for (const VillainEvent& e : villains.update(dt, ctx)) {
      // Event type, villain and body index share one word. Adding 1 turns an index of -1 into 0;
      // converted as it is, it would set all 64 bits and hide the other two fields.
      d.add(static_cast<uint64_t>(e.type) << 32 | static_cast<uint64_t>(e.villain) << 8 | static_cast<uint64_t>(e.j + 1));
      if (e.type == VillainEvent::Bump) villains.kill(villains.list[e.villain]);
    }
  }
  for (const Villain& v : villains.list) {
    for (double f : {v.x, v.y, v.z, v.heading, v.t, v.dying, v.dazed, v.badge, v.printerY})
      d.add(f);
    d.add(static_cast<uint64_t>(v.id) << 16 | static_cast<uint64_t>(v.state) << 8 | static_cast<uint64_t>(v.kind));
  }
  // The stream's final state also shows a draw too many or too few that left no other trace.
  d.add(static_cast<uint64_t>(rnd.s));
  return d.hex();
}

}  // namespace

// The last seed has characters outside ASCII, one of them beyond 16 bits, so the hashing of seed
// text is covered as well.
std::vector<std::pair<std::string, std::string>> parityDigests() {
  return {
      {"streams", streams()},
      {"noise", noise()},
      {"transcendentals", transcendentals()},
      {"scripted run", scriptedRun()},
      {"scripted session", scriptedSession()},
      {"regulators", regulators()},
      {"world:genesis", worldDigest("genesis")},
      {"world:", worldDigest("")},
      {"world:\U0001F40D z\u00eevor", worldDigest("\U0001F40D z\u00eevor")},
  };
}

}  // namespace vz
