// The game's numbers and the run's scoring.
#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace vz {

// Lengths in metres, times in seconds, angles in radians. A segment is one body point behind the head.
struct Tune {
  double segLen = 0.62;
  int startLen = 8;
  int minLen = 5;
  int safeNeck = 6;
  int safeTail = 2;
  int lenCap = 180;
  double girthMax = 1.7;
  double girthPerCoin = 0.004;
  double R = 0.66;
  double speed = 8.5;
  double sprint = 1.55;
  double burnEvery = 0.6;
  double turnRate = 2.7;
  double swim = 0.6;
  double sticky = 0.6;
  double biteR = 0.72;
  double grazeAngle = 0.95;
  double comboMax = 3.5;
  double comboGrace = 0.5;
  int speedMineN = 5;
  double speedMineWindow = 3;
  double speedMineDur = 4;
  int halvingEvery = 10;
  double halvingDur = 15;
  double closeCall = 1.7;
  double auditCap = 0.1;
  double dropLife = 7;
};
inline constexpr Tune TUNE{};

struct CoinType {
  std::string_view n, c, rim, s;
  int pts;
  int grow = 1;  // segments added when eaten
};
inline constexpr std::array<CoinType, 6> COINS{{
    {"BTC", "#f7931a", "#c96f08", "₿", 30},
    {"ETH", "#6f86ee", "#4b5fc4", "Ξ", 20},
    {"USDT", "#26a17b", "#1a7a5c", "₮", 10},
    {"BNB", "#f0b90b", "#c79600", "◆", 15},
    {"LTC", "#8dc63f", "#5f9a1c", "Ł", 12},
    {"DOGE", "#d9b847", "#a8862a", "Ð", 8},
}};
inline constexpr CoinType GOLD{"GOLD BTC", "#ffd700", "#e0a812", "₿", 100, 5};

struct PowerUp {
  std::string_view id, icon, name;
  double dur;
  std::string_view c;
};
inline constexpr std::array<PowerUp, 5> PU{{
    {"overclock", "⚡", "OVERCLOCK", 6, "#ffe44d"},
    {"shield", "🛡️", "SHIELD", 12, "#00e5ff"},
    {"magnet", "🧲", "MAGNET", 8, "#e91e8c"},
    {"freeze", "❄️", "FREEZE", 4, "#87ceeb"},
    {"laser", "👁", "LASER EYES", 12, "#ff2200"},
}};

// Indices into PU (and the session's power-up timers).
struct Pu {
  enum : int { Overclock, Shield, Magnet, Freeze, Laser };
};

struct Achievement {
  std::string_view id, name, desc, icon;
};
inline constexpr std::array<Achievement, 13> ACHS{{
    {"first_coin", "FIRST MINE", "Collect first coin", "⛏"},
    {"combo4", "COMBO KING", "Reach x4 combo", "🔥"},
    {"combo8", "COMBO GOD", "Reach x8 combo", "💎"},
    {"laser_kill", "FIRST BLOOD", "Laser a villain", "🔫"},
    {"triple_kill", "TRIPLE KILL", "3 kills in one laser", "💀"},
    {"close_call", "CLOSE CALL", "Near-miss a villain", "😱"},
    {"score500", "HODLER", "Score 500+", "📈"},
    {"score1000", "WHALE", "Score 1000+", "🐋"},
    {"speed_demon", "SPEED DEMON", "Trigger speed bonus", "⚡"},
    {"coins30", "MINER", "Mine 30 coins", "💰"},
    {"survive60", "DIAMOND HANDS", "Survive 60 seconds", "💎"},
    {"bull_run", "BULL RIDER", "Survive a bull run", "🐂"},
    {"coil", "LIQUIDATOR", "Coil round a villain", "🌀"},
}};

// The achievement with this id, or nullptr.
const Achievement* findAchievement(std::string_view id);

// The run's score keeper.
class Score {
 public:
  struct Eaten {
    int pts;
    bool speed;    // this coin started speed mining
    bool halving;  // this coin started a halving
  };

  Score() { reset(); }
  void reset();
  // combo × 2 while speed mining × 0.5 while halving
  double mult() const;
  void tick(double dt);
  Eaten eat(const CoinType& coin, double now);
  void add(int pts) { score += pts; }

  int score, mined, combo;
  double comboT, grace;
  int bestCombo, kills, coils;
  double speedT;
  std::vector<double> recent;
  double halving;
  int closeCalls;
};

}  // namespace vz
