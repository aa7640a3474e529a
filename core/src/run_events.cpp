// What the run step hands on: coins eaten, the gold coin, power-ups and death.
#include <cmath>

#include "vz/fmath.h"
#include "vz/run.h"

namespace vz {

namespace {

constexpr double kBullChance = 0.04, kBullTime = 6, kBullAhead = 18;
constexpr int kBullCoins = 22;
constexpr double kDyingTime = 1.6, kDyingTimeScripted = 0.05;

}  // namespace

void Run::eat(int i) {
  const Coin c = coins.coins[i];  // a copy: the gold coin or a flood may grow the list
  bool gold = c.type == CoinField::GOLD_I;
  // The gold coin has its own entry outside COINS, so its type must not be used as an index there.
  const CoinType& C = gold ? GOLD : COINS[c.type];
  sim.grow(C.grow);
  // The combo rises before the coin is paid, so the toast and the combo achievements below already
  // count this coin.
  Score::Eaten r = score.eat(C, t);
  eatFx = 1;
  if (gold) {
    sound(Sound::coinGold);
    banner("🥇 GOLD BTC!", 1300, "#ffd700");
  } else {
    sound(Sound::coin);
  }
  sound(Sound::combo, {score.combo});
  std::string text = std::string("+").append(std::to_string(r.pts)).append(" ").append(C.n);
  if (score.combo > 1) text.append(" x").append(std::to_string(score.combo));
  toast(text, c.x, c.y + 1.8, c.z, C.c);
  if (score.mined == 1) earn("first_coin");
  if (score.mined >= 30) earn("coins30");
  if (score.combo >= 4) earn("combo4");
  if (score.combo >= 8) earn("combo8");
  if (r.speed) {
    banner("⚡ SPEED MINING x2", 1200);
    sound(Sound::speedBonus);
    earn("speed_demon");
  }
  if (r.halving) {
    banner("⛏ HALVING EVENT ⛏", 1600);
    sound(Sound::halving);
    kick(0.5);
    spawnGold();
  }
  // The draw comes last on purpose of order: a gold coin or a running bull run takes no random
  // number, and moving the test would shift the later draws of the run.
  if (!gold && bullT <= 0 && rnd.chance(kBullChance)) {
    coins.flood(sim.x + fm::sin(sim.heading) * kBullAhead, sim.z + fm::cos(sim.heading) * kBullAhead, kBullCoins,
                kBullTime, rnd);
    bullT = kBullTime;
    banner("🐂 BULL RUN! 🐂", 1400, "#4ade80");
    sound(Sound::bullRun);
  }
}

// Tries up to 30 random spots 40 to 85 from the head and takes the first open one. If none is
// open, no gold coin appears.
void Run::spawnGold() {
  for (int tries = 0; tries < 30; ++tries) {
    double a = rnd.range(0, 6.28), d = rnd.range(40, 85);
    double x = sim.x + fm::sin(a) * d, z = sim.z + fm::cos(a) * d;
    if (open(x, z)) {
      coins.spawnGold(x, z);
      return;
    }
  }
}

void Run::powerUp(int k) {
  const PowerUp& p = PU[k];
  active[k] = p.dur;  // a second pickup restarts it; nothing adds up
  banner(std::string(p.icon) + " " + std::string(p.name) + "!", 1200, std::string(p.c));
  sound(k == Pu::Laser ? Sound::laserPickup : k == Pu::Freeze ? Sound::freeze : Sound::powerup);
  // Kills count from the latest laser pickup; puEnded reads them when the laser runs out.
  if (k == Pu::Laser) laserKills = 0;
}

void Run::puEnded(int k) {
  if (k == Pu::Laser && laserKills >= 3) earn("triple_kill");
}

void Run::die(const std::string& msg, Villain* v) {
  // Only the first cause counts: a second call would restart the death timer and spill the body
  // again.
  if (dying_) return;
  dying_ = true;
  // Noted ahead of the sound and banner, so the session is already in its dying state when it
  // passes those on.
  note(DeathBegan{});
  deadT = rules_.scripted ? kDyingTimeScripted : kDyingTime;
  cause = msg;
  sound(Sound::death);
  kick(1);
  banner("LIQUIDATED", 1500, "#ff5468");
  if (v) villains.play(*v, Clip::Happy);
  burst_.clear();
  // Every third point, head first: a body of 40 points gives 14 places.
  for (size_t i = 0; i < sim.body.size(); i += 3) burst_.push_back(sim.body[i]);
  coins.spill(burst_, rnd);
}

}  // namespace vz
