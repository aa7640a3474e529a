/*
 * Keeps one run's score and the timers that change what a coin pays. tick runs the timers down.
 * eat refreshes the combo, may start a speed bonus or a halving and reports both, and mult joins
 * the three factors behind the payout. Achievements are looked up by id, with null for an unknown
 * one.
 */
#include "vz/rules.h"

#include <algorithm>
#include <cmath>

namespace vz {

const Achievement* findAchievement(std::string_view id) {
  for (const auto& a : ACHS)
    if (a.id == id) return &a;
  return nullptr;
}

void Score::reset() {
  score = mined = 0;
  combo = 1;
  comboT = grace = 0;
  bestCombo = 1;
  kills = coils = 0;
  speedT = 0;
  recent.clear();
  halving = 0;
  closeCalls = 0;
}

double Score::mult() const {
  return combo * (speedT > 0 ? 2.0 : 1.0) * (halving > 0 ? 0.5 : 1.0);
}

void Score::tick(double dt) {
  if (comboT > 0) {
    comboT -= dt;
    if (comboT <= 0 && combo > 1) {
      // The combo outlives its timer: it holds through the grace time, which later ticks run down,
      // and only then drops to 1.
      grace = TUNE.comboGrace;
      comboT = 0;
    }
  } else if (grace > 0) {
    grace -= dt;
    if (grace <= 0) {
      combo = 1;
      grace = 0;
    }
  }
  if (speedT > 0) speedT -= dt;
  if (halving > 0) halving -= dt;
}

Score::Eaten Score::eat(const CoinType& coin, double now) {
  Eaten out{0, false, false};
  comboT = TUNE.comboMax;
  grace = 0;
  combo = std::min(combo + 1, 8);
  bestCombo = std::max(bestCombo, combo);
  recent.push_back(now);
  std::erase_if(recent, [&](double t) { return now - t > TUNE.speedMineWindow; });
  if (static_cast<int>(recent.size()) >= TUNE.speedMineN && speedT <= 0) {
    speedT = TUNE.speedMineDur;
    recent.clear();
    out.speed = true;
  }
  out.pts = static_cast<int>(std::floor(coin.pts * mult() + 0.5));  // halves round up
  score += out.pts;
  mined += 1;
  // Tested after the coin is paid, so the coin that starts a halving is not itself halved.
  if (mined % TUNE.halvingEvery == 0 && halving <= 0) {
    halving = TUNE.halvingDur;
    out.halving = true;
  }
  return out;
}

}  // namespace vz
