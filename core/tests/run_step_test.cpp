// The run step and its events, on flat open ground unless a test needs the valley.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "vz/digest.h"
#include "vz/fmath.h"
#include "scripted_session.h"
#include "session_events.h"
#include "vz/session.h"

using namespace vz;
using nlohmann::json;

namespace {

constexpr double kDt = 1.0 / 60;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double pi = std::numbers::pi;

Session playing(StartOptions opts, PageOptions page = {}) {
  Session s(page, {});
  s.booted();
  s.start(opts, {}, 0);
  s.takeEvents();
  return s;
}

void run(Session& s, double seconds) {
  for (int i = 0; i < std::lround(seconds / kDt); ++i) s.step(kDt);
}

const std::shared_ptr<World>& valley() {
  static std::shared_ptr<World> w = [] {
    auto made = std::make_shared<World>("genesis");
    made->build();
    return made;
  }();
  return w;
}

}  // namespace

TEST(RunStep, TurnRateByKeysAndMouse) {
  struct Case { double sens; SteerMode mode; double mouseX, mouseY; double turn; double rate; };
  Case cases[] = {
      {1, SteerMode::Keys, kNaN, kNaN, 1, 2.7},
      {1.8, SteerMode::Keys, kNaN, kNaN, -1, -4.86},
      {1, SteerMode::Keys, kNaN, kNaN, 0.25, 0.675},  // a stick part-way turns in proportion
      {1, SteerMode::Mouse, -1, 0, 0, 2.7},       // pointer far left: full rate toward it
      {1.8, SteerMode::Mouse, 1, 0, 0, -4.86},
      {1, SteerMode::Mouse, 0.05, 0.05, 1, 2.7},  // inside the dead zone the keys steer
      {1, SteerMode::Touch, -1, 0, 0, 0},         // touch mode never follows the pointer
  };
  for (const Case& c : cases) {
    Session s(PageOptions{}, {});
    s.booted();
    s.start({.seed = 1, .x = 0, .z = 0, .heading = 0}, {.sens = c.sens}, 0);
    s.input.set(c.turn, false, c.mode, c.mouseX, c.mouseY);
    s.step(kDt);
    EXPECT_NEAR(s.run().sim.heading, c.rate * kDt, 1e-12) << c.sens << " " << static_cast<int>(c.mode);
  }
}

TEST(RunStep, SpeedAndBurning) {
  struct Case { int len; bool sprint; bool overclock; double speed; int lenAfter; };
  Case cases[] = {
      {8, false, false, 8.5, 8},
      {5, true, false, 8.5, 5},            // too short to sprint: no speed, no burn
      {5, false, true, 8.5 * 1.6, 5},      // Overclock speeds up but burns nothing at 5
      {9, true, false, 8.5 * 1.55, 5},     // four burns in 2.5 s, then the floor
      {30, true, true, 8.5 * 1.55 * 1.6, 26},
  };
  for (const Case& c : cases) {
    Session s = playing({.seed = 1, .x = 0, .z = -100, .heading = 0, .len = c.len});
    s.input.sprint = c.sprint;
    if (c.overclock) s.run().active[Pu::Overclock] = 100;
    double d = s.run().sim.dist;
    s.step(kDt);
    EXPECT_NEAR(s.run().sim.dist - d, c.speed * kDt, 1e-9) << c.len;
    run(s, 2.5 - kDt);
    EXPECT_EQ(s.run().sim.len, c.lenAfter) << c.len;
  }
}

TEST(RunStep, FirewallWrapKeepsTheBodyAndBreaksIt) {
  Session s = playing({.seed = 1, .x = 287.9, .z = 10, .heading = pi / 2, .len = 20});
  s.step(kDt);
  EXPECT_NEAR(s.run().sim.x, 287.9 + 8.5 * kDt - 576, 1e-9);
  auto banners = ofKind(s.takeEvents(), "banner");
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0]["text"], "FIREWALL WRAP!");
  run(s, 0.5);
  EXPECT_EQ(s.run().sim.body.size(), 21u);
  int gaps = 0;
  for (const auto& p : s.run().sim.body) gaps += p.gap;
  EXPECT_EQ(gaps, 1);
}

namespace {

// The events of the step that bit, and the score just before it.
struct Bite {
  std::vector<Event> events;
  Score before;
};

Bite biteOwnBody(Session& s) {
  Bite b;
  driveIntoOwnBody(s, [&] {
    const bool going = s.run().cuts == 0 && s.state == State::Play;
    if (going) b.before = s.run().score, s.takeEvents();
    return going;
  });
  b.events = s.takeEvents();
  return b;
}

bool anyCoinSound(const std::vector<Event>& events) {
  for (const auto& e : ofKind(events, "sound"))
    if (e["name"] == "coin" || e["name"] == "coinGold") return true;
  return false;
}

}  // namespace

// The step that bites tells the truth: its banner is the last one, and nothing of the spill or the
// death burst lying round the head is eaten or scored.
TEST(RunStep, BiteCutsOrKillsAndNothingIsEatenAfter) {
  struct Case { bool classic; const char* banner; };
  for (const Case& c : {Case{false, "✂️ CUT! "}, Case{true, "LIQUIDATED"}}) {
    Session s = playing({.seed = 1, .x = 0, .z = 0, .heading = 0, .len = 40}, {.classic = c.classic});
    s.run().score.combo = 3;  // one more coin would earn COMBO KING and take the banner
    Bite b = biteOwnBody(s);
    auto banners = ofKind(b.events, "banner");
    ASSERT_FALSE(banners.empty()) << c.classic;
    EXPECT_TRUE(banners.back()["text"].get<std::string>().starts_with(c.banner)) << banners.back()["text"];
    EXPECT_FALSE(anyCoinSound(b.events)) << c.classic;
    EXPECT_EQ(s.run().score.score, b.before.score) << c.classic;
    EXPECT_EQ(s.run().score.mined, b.before.mined) << c.classic;

    if (c.classic) {
      EXPECT_EQ(s.state, State::Dying);
      s.step(2);
      auto over = ofKind(s.takeEvents(), "over");
      ASSERT_EQ(over.size(), 1u);
      EXPECT_EQ(over[0]["sub"], "🐍 BIT YOURSELF!");
      EXPECT_EQ(over[0]["score"], b.before.score);
      EXPECT_EQ(over[0]["rows"][0][1], std::to_string(b.before.mined));
      EXPECT_EQ(over[0]["newBest"], false);
      continue;
    }
    const std::string text = banners.back()["text"];
    const int dropped = std::stoi(text.substr(text.find("\u2212") + 3));
    EXPECT_EQ(s.run().sim.len + dropped, 40);
    EXPECT_EQ(static_cast<int>(s.run().coins.coins.size()), dropped - 1);  // the bitten point itself gives no coin
    EXPECT_EQ(s.state, State::Play);
    // While the cut's banner shows, the spill round the head stays where it fell.
    run(s, 1.1);
    auto after = s.takeEvents();
    EXPECT_FALSE(anyCoinSound(after));
    EXPECT_TRUE(ofKind(after, "banner").empty());
    EXPECT_EQ(s.run().score.mined, 0);
  }
}

// A step call of any length advances the run by at most 10 s, in frame-sized steps: no hang, no
// overflowing substep count, no head thrown out of the valley.
TEST(RunStep, HugeStepsAreFrameSized) {
  struct Case { double dt, t; };
  for (const Case& c : {Case{0.2, 0.2}, Case{1e5, 10}, Case{1e9, 10}, Case{std::numeric_limits<double>::max(), 10}}) {
    Session s = playing({.seed = 1, .x = 0, .z = 0, .heading = 0, .len = 8});
    s.step(c.dt);
    EXPECT_NEAR(s.run().t, c.t, 1e-9) << c.dt;
    EXPECT_NEAR(s.run().sim.dist, 8.5 * c.t, 1e-6) << c.dt;  // straight ahead at base speed, every piece
    EXPECT_LE(std::fabs(s.run().sim.z), EDGE) << c.dt;
  }
}

TEST(RunStep, OverclockBulldozesAndShieldSwerves) {
  Session s = playing({.seed = 1, .x = 0, .z = 0, .heading = 0, .len = 40});
  s.run().active[Pu::Overclock] = 100;
  driveIntoOwnBody(s, [&] { return s.run().t < 3; });
  EXPECT_EQ(s.run().cuts, 0);
  EXPECT_EQ(s.run().sim.len, 40 - 5);  // only burnt, one segment every 0.6 s

  Session h = playing({.seed = 1, .x = 0, .z = 0, .heading = 0, .len = 40});
  h.run().active[Pu::Shield] = 12;
  double before = 0, last = 0;
  driveIntoOwnBody(h, [&] {
    before = last;
    last = h.run().sim.heading;
    return h.run().active[Pu::Shield] > 0;
  });
  EXPECT_EQ(h.run().sim.len, 40);
  EXPECT_EQ(h.run().cuts, 0);
  auto ev = h.takeEvents();
  EXPECT_EQ(ofKind(ev, "banner").back()["text"], "🛡️ SHIELD!");
  // The step's last heading change was the swerve, up to one substep's slide.
  EXPECT_NEAR(wrapAngle(h.run().sim.heading - before), 0.35 * pi, 0.2);
}

TEST(RunStep, BadInputNeverHangsOrCorrupts) {
  EXPECT_EQ(wrapAngle(kInf), 0);
  EXPECT_EQ(wrapAngle(-kInf), 0);
  EXPECT_EQ(wrapAngle(kNaN), 0);
  for (double a : {1e18, -1e18, 1e300, 201.5}) {
    EXPECT_LE(std::fabs(wrapAngle(a)), pi) << a;
  }
  EXPECT_DOUBLE_EQ(wrapAngle(3 * pi / 2), -pi / 2);

  struct Case { double turn, mx, my; double wantTurn; bool mouse; };
  Case cases[] = {
      {kInf, 0.5, 0.5, 0, true},  // a turn that is not finite steers straight
      {-1e18, kInf, 0, -1, false},
      {kNaN, kNaN, 0.2, 0, false},
      {0.4, 7, -7, 0.4, true},
  };
  for (const Case& c : cases) {
    Input in;
    in.set(c.turn, true, SteerMode::Mouse, c.mx, c.my);
    EXPECT_EQ(in.turn, c.wantTurn);
    EXPECT_EQ(in.mouse.has_value(), c.mouse);
    if (in.mouse) {
      EXPECT_LE(std::fabs((*in.mouse)[0]), 1);
    }
  }

  Session s = playing({.seed = 1, .x = 0, .z = 0, .heading = 0});
  s.input.turn = kInf;  // written past the setter: the step must survive it anyway
  s.step(kDt);
  EXPECT_TRUE(std::isfinite(s.run().sim.heading));
  s.input.turn = 0;
  double t = s.run().t, z = s.run().sim.z;
  for (double dt : {0.0, -1.0, kNaN, kInf}) s.step(dt);
  s.frame(kNaN, 0);
  EXPECT_EQ(s.run().t, t);
  EXPECT_EQ(s.run().sim.z, z);

  struct Start { StartOptions opts; double x, z, heading; int len; };
  Start starts[] = {
      {{.seed = 1, .len = 1000000}, 0, 78, pi, TUNE.lenCap},
      {{.seed = 1, .x = kNaN, .z = kInf, .heading = kInf, .len = -4}, 0, 78, pi, 1},
      {{.seed = 1, .x = 1e18, .z = -1e18, .heading = 1e18}, EDGE, -EDGE, wrapAngle(1e18), TUNE.startLen},
  };
  for (const Start& c : starts) {
    s.start(c.opts, {}, 0);
    EXPECT_EQ(s.run().sim.x, c.x);
    EXPECT_EQ(s.run().sim.z, c.z);
    EXPECT_EQ(s.run().sim.heading, c.heading);
    EXPECT_EQ(s.run().sim.len, c.len);
    run(s, 0.2);
    EXPECT_TRUE(std::isfinite(s.run().sim.x) && std::isfinite(s.run().sim.z));
  }
}

TEST(RunStep, StateGatesCommands) {
  Session s(PageOptions{}, {});
  s.start({.seed = 1}, {}, 0);  // refused while loading
  EXPECT_EQ(s.state, State::Loading);
  s.useWorld(valley());
  s.booted();
  int view = s.rig->vi;
  s.cycleView();  // not in the menu
  EXPECT_EQ(s.rig->vi, view);
  s.start({.seed = 1}, {}, 0);
  s.cycleView();
  EXPECT_EQ(s.rig->vi, (view + 1) % 4);
  s.togglePause();
  s.cycleView();  // not while paused
  EXPECT_EQ(s.rig->vi, (view + 1) % 4);
}

TEST(RunEvents, TenthCoinHalvesAndPlacesTheGold) {
  Session s = playing({.seed = 3, .x = 0, .z = 0, .heading = 0});
  for (int i = 0; i < 10; ++i) s.run().coins.add(0, 1 + i * 0.5, i % 6);
  run(s, 1);
  EXPECT_EQ(s.run().score.mined, 10);
  EXPECT_EQ(s.run().sim.len, TUNE.startLen + 10);
  ASSERT_GE(s.run().coins.gold, 0);
  const Coin& g = s.run().coins.coins[s.run().coins.gold];
  double d = std::hypot(g.x - s.run().sim.x, g.z - s.run().sim.z);
  EXPECT_GT(d, 30);  // 40 to 85 m from where the head was at the 10th coin
  EXPECT_LT(d, 95);
  auto ev = s.takeEvents();
  auto combos = ofKind(ev, "sound");
  std::vector<int> chimes;
  for (const auto& e : combos)
    if (e["name"] == "combo") chimes.push_back(e["args"][0]);
  EXPECT_EQ(chimes, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 8, 8, 8}));
  EXPECT_FALSE(ofKind(ev, "toast").empty());
  EXPECT_EQ(ofKind(ev, "toast")[0]["text"], "+60 BTC x2");

  // Gold grows by 5 and makes no Bull Run draw.
  s.run().sim.x = g.x, s.run().sim.z = g.z + 0.5, s.run().sim.y = g.y;
  s.run().sim.heading = pi;
  int len = s.run().sim.len;
  uint32_t stream = s.run().rnd.s;
  s.step(kDt);
  EXPECT_EQ(s.run().sim.len, len + GOLD.grow);
  EXPECT_EQ(s.run().rnd.s, stream);
  EXPECT_EQ(s.run().coins.gold, -1);
}

// Each chime sounds the combo as its step began: a chain climbs the scale one coin behind the
// flourish, and a coin after the combo lapsed starts again at the bottom.
TEST(RunEvents, ACoinChainRaisesTheChime) {
  Session s = playing({.seed = 3, .x = 0, .z = 0, .heading = 0});
  for (int i = 0; i < 4; ++i) s.run().coins.add(0, 2 + i, 0);  // a step apart at least
  run(s, 1);
  run(s, TUNE.comboMax + TUNE.comboGrace + 0.5);
  s.run().coins.add(s.run().sim.x, s.run().sim.z + 1, 0);
  run(s, 0.5);
  std::vector<int> chimes, flourishes;
  for (const auto& e : ofKind(s.takeEvents(), "sound")) {
    if (e["name"] == "coin") chimes.push_back(e["combo"]);
    if (e["name"] == "combo") flourishes.push_back(e["args"][0]);
  }
  EXPECT_EQ(chimes, (std::vector<int>{1, 2, 3, 4, 1}));
  EXPECT_EQ(flourishes, (std::vector<int>{2, 3, 4, 5, 2}));
}

TEST(RunEvents, PowerUpsRestartAndShieldCountsOnce) {
  Session s = playing({.seed = 1, .x = 0, .z = 0, .heading = 0});
  s.run().crates.list.push_back({0, 0, 1, Pu::Shield, 0, 1.3});
  s.step(kDt);
  EXPECT_EQ(s.run().active[Pu::Shield], 12);
  run(s, 2);
  s.run().crates.list.push_back({s.run().sim.x, 0, s.run().sim.z + 0.5, Pu::Shield, 0, 1.3});
  s.step(kDt);
  EXPECT_EQ(s.run().active[Pu::Shield], 12);  // restarted, not added
  s.run().crates.list.push_back({s.run().sim.x, 0, s.run().sim.z + 0.5, Pu::Laser, 0, 1.3});
  s.run().laserKills = 5;
  s.step(kDt);
  EXPECT_EQ(s.run().laserKills, 0);
  s.run().laserKills = 3;
  s.takeEvents();
  run(s, 12.1);
  EXPECT_EQ(s.run().active[Pu::Laser], 0);
  EXPECT_TRUE(earnedIn(s.takeEvents(), "triple_kill"));
}

TEST(RunEvents, DyingSpillsEveryThirdPointAndStopsEating) {
  PageOptions page;
  page.test = true;
  Session s = playing({.seed = 1, .x = 0, .z = 0, .heading = 0, .len = 8}, page);
  s.die("X");
  EXPECT_EQ(s.state, State::Dying);
  int drops = 0;
  for (const Coin& c : s.run().coins.coins) drops += c.drop > 0;
  EXPECT_EQ(drops, 3);  // body points 0, 3 and 6
  s.die("again");       // a second touch while dying does nothing
  EXPECT_EQ(s.run().cause, "X");
  int score = s.run().score.score;
  s.step(kDt);
  EXPECT_EQ(s.run().score.score, score);  // the coins fly but nothing is eaten
  EXPECT_EQ(s.state, State::Dying);
  run(s, 0.1);
  EXPECT_EQ(s.state, State::Over);
}

TEST(RunStep, CoilLiquidatesAVisibleVillainInsideTheLoop) {
  for (bool visible : {true, false}) {
    Session s = playing({.seed = 1, .x = 0, .z = 0, .heading = 0, .len = 40});
    Villain v;
    v.kind = Kind::Fed;
    v.x = 8.5 / 2.7;  // the centre of a full-rate left turn
    v.visible = visible;
    s.run().villains.list.push_back(v);
    s.input.turn = 1;
    bool glowed = false;
    for (int i = 0; i < 240 && s.run().villains.list[0].alive; ++i) {
      s.step(kDt);
      glowed = glowed || s.run().loopFx.has_value();
    }
    EXPECT_EQ(!s.run().villains.list[0].alive, visible);
    EXPECT_EQ(s.run().score.coils, visible ? 1 : 0);
    EXPECT_EQ(glowed, visible);
    if (!visible) continue;
    EXPECT_EQ(s.run().score.score, 160 + 10);  // the head passed it close on the way round
    EXPECT_EQ(s.run().score.kills, 1);
    auto toasts = ofKind(s.takeEvents(), "toast");
    EXPECT_EQ(toasts.front()["text"], "😱 CLOSE CALL +10");
    EXPECT_EQ(toasts.back()["text"], "🌀 LIQUIDATED! +160");
    int drops = 0;
    for (const Coin& c : s.run().coins.coins) drops += c.drop > 0;
    EXPECT_EQ(drops, 8);
  }
}

TEST(RunStep, BodyHitFromTheGrid) {
  Session s = playing({.seed = 1, .x = 0, .z = 0, .heading = 0, .len = 20});
  s.step(kDt);
  const auto& b = s.run().sim.body;
  struct Case { double x, z, r; std::optional<double> y; int minIdx; int want; };
  Case cases[] = {
      {b[10].x + 0.1, b[10].z, 0, std::nullopt, 0, 10},
      {b[10].x + 0.1, b[10].z, 0, std::nullopt, 11, 11},  // nearest allowed index
      {b[10].x + 5, b[10].z, 0, std::nullopt, 0, -1},
      {b[10].x + 5, b[10].z, 4.5, std::nullopt, 0, 10},
      {b[10].x, b[10].z, 0, 3.0, 0, -1},                  // another level
      {kNaN, 0, 0, std::nullopt, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(s.run().bodyHit(c.x, c.z, c.r, c.y, c.minIdx), c.want) << c.x << " " << c.minIdx;
}

TEST(Autopilot, ChoosesCoinsHomeAndSwerves) {
  struct Case { std::string what; double hx, hz, heading; std::vector<std::array<double, 3>> coins; double vx, vz; double turn; };
  Case cases[] = {
      {"coin ahead on the left", 0, 0, 0, {{3, 0, 10}}, kNaN, 0, 1},
      {"coin ahead on the right", 0, 0, 0, {{-3, 0, 10}}, kNaN, 0, -1},
      {"coin dead ahead", 0, 0, 0, {{0, 0, 10}}, kNaN, 0, 0},
      {"the nearer, straighter coin", 0, 0, 0, {{-20, 0, 20}, {2, 0, 6}}, kNaN, 0, 1},
      {"a coin on another level is ignored", 0, 0, 0, {{-3, 3, 10}}, kNaN, 0, 1},  // then the weave turns left
      {"home from the edge", 250, 0, 0, {}, kNaN, 0, -1},
      {"a villain close ahead wins", 0, 0, 0, {{3, 0, 10}}, 1, 5, -1},
      {"a villain dead ahead: swerve right", 0, 0, 0, {}, 0, 5, -1},
  };
  for (const Case& c : cases) {
    ZivorSim sim({.x = c.hx, .y = 0, .z = c.hz, .heading = c.heading});
    CoinField f;
    for (auto [x, y, z] : c.coins) f.add(c.hx + x, c.hz + z, 0, {.y = y});
    std::vector<Villain> villains;
    if (!std::isnan(c.vx)) {
      Villain v;
      v.x = c.vx;
      v.z = c.vz;
      villains.push_back(v);
    }
    Input in;
    in.set(0, true, SteerMode::Mouse, 0.5, 0.5);
    std::vector<int> scratch;
    autopilot(in, sim, f, villains, 1.0, scratch);
    EXPECT_EQ(in.turn, c.turn) << c.what;
    EXPECT_EQ(in.mode, SteerMode::Keys);
    EXPECT_FALSE(in.sprint);
  }
}

// Head-on or glancing, a trench wall turns the head away along it; it never holds it facing the wall.
TEST(RunStep, TrenchWallsTurnTheHeadAlongThem) {
  Session s(PageOptions{}, {});
  s.useWorld(valley());
  s.booted();
  const Lane& ex = valley()->express();
  size_t k = 0;
  while (k < ex.pts.size() && (ex.sink[k] < 1 || valley()->deckAt(ex.pts[k].x, ex.pts[k].z) >= 0)) ++k;
  ASSERT_LT(k + 1, ex.pts.size());
  double tx = ex.pts[k + 1].x - ex.pts[k].x, tz = ex.pts[k + 1].z - ex.pts[k].z;
  double across = fm::atan2(tz, -tx);  // perpendicular to the lane
  for (double offset : {0.0, 0.6}) {
    double heading = wrapAngle(across + offset);
    s.start({.seed = 1, .x = ex.pts[k].x, .z = ex.pts[k].z, .heading = heading, .len = 8}, {}, 0);
    double floor = s.run().sim.y, maxRise = 0, prevY = s.run().sim.y;
    for (int i = 0; i < 120; ++i) {
      s.step(kDt);
      maxRise = std::max(maxRise, s.run().sim.y - prevY);
      prevY = s.run().sim.y;
    }
    EXPECT_LT(s.run().sim.y, floor + 1.5);  // still down in the trench
    EXPECT_LT(maxRise, 1.1);
    EXPECT_GT(std::fabs(wrapAngle(s.run().sim.heading - heading)), 0.3) << offset;  // turned along the wall
  }
}

// From the start on the south footpath the snake crawls onto the tunnel lid, whose edge stands a
// little proud of the sloping path, at any frame rate.
TEST(RunStep, ACrawlClimbsOntoTheTunnelLid) {
  for (double dt : {1.0 / 60, 1.0 / 144, 1.0 / 20}) {
    Session s(PageOptions{}, {});
    s.useWorld(valley());
    s.booted();
    s.start({.seed = 1}, {}, 0);
    for (int i = 0; i < std::lround(1.5 / dt); ++i) s.step(dt);
    EXPECT_LT(s.run().sim.z, 78 - 0.9 * 1.5 * TUNE.speed) << dt;  // hardly held up at all
    EXPECT_EQ(valley()->surface(s.run().sim.x, s.run().sim.z, s.run().sim.y).kind, SurfaceKind::Deck) << dt;
  }
}

TEST(ScriptedSession, CoversWrapSprintCutCratesAndCoins) {
  auto s = playScriptedSession(valley());
  auto ev = s->takeEvents();
  int wraps = 0, cuts = 0, pickups = 0;
  for (const auto& e : ofKind(ev, "banner")) {
    std::string text = e["text"];
    wraps += text == "FIREWALL WRAP!";
    cuts += text.starts_with("✂️ CUT! ");
    for (const PowerUp& p : PU) pickups += text == std::string(p.icon) + " " + std::string(p.name) + "!";
  }
  EXPECT_GE(wraps, 1);
  EXPECT_GE(cuts, 1);
  EXPECT_GE(pickups, 1);
  EXPECT_GE(s->run().score.mined, 5);
  EXPECT_EQ(s->digest(), playScriptedSession(valley())->digest());
}

TEST(RunStep, OffABridgeSidewaysTheHeadSinksAtMost27MetresASecond) {
  Session s(PageOptions{}, {});
  s.useWorld(valley());
  s.booted();
  int tried = 0;
  for (const Deck& d : valley()->decks) {
    if (d.tunnel || d.stream) continue;
    ++tried;
    double across = fm::atan2(d.uz, -d.ux);  // perpendicular to the lane
    s.start({.seed = 1, .x = d.x, .z = d.z, .heading = across, .len = 8}, {}, 0);
    ASSERT_NEAR(s.run().sim.y, d.y, 0.3);
    double fell = 0, prevY = s.run().sim.y;
    for (int i = 0; i < 90; ++i) {
      s.step(kDt);
      EXPECT_LE(prevY - s.run().sim.y, 27 * kDt + 1e-9);
      fell = std::max(fell, d.y - s.run().sim.y);
      prevY = s.run().sim.y;
    }
    EXPECT_GT(fell, 2) << "deck at " << d.x << ", " << d.z;  // it did come down, into the trench
  }
  EXPECT_GT(tried, 0);
}

// A second run on the same ground, handed the same start and the same steps, is the same run: what
// a ghost or a replay needs, and no second session.
TEST(Run, ASecondRunBesideTheSessionsRepeatsIt) {
  Session s = playing({.seed = 5, .x = 0, .z = 0, .heading = 0, .len = 30});
  vz::Run ghost;
  ghost.start({.rnd = Rng(hashStr(std::string_view("run:genesis:5"))), .x = 0, .z = 0, .heading = 0, .len = 30});
  for (int i = 0; i < 900; ++i) {
    s.input.set(i % 200 < 70 ? 1 : 0, i % 300 > 250, SteerMode::Keys, kNaN, kNaN);
    Input recorded = s.input;
    s.step(kDt);
    ghost.step(kDt, recorded, {});
  }
  Digest played, repeated;
  s.run().digest(played);
  ghost.digest(repeated);
  EXPECT_EQ(played.hex(), repeated.hex());
  EXPECT_GT(ghost.sim.dist, 100);
}
