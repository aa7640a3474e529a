// The villains' side of the run: contacts, close calls, Shield saves, Freeze, the Overclock crush,
// the laser, audits, printers and death, through the session's step.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "session_events.h"
#include "vz/session.h"

using namespace vz;

namespace {

constexpr double kDt = 1.0 / 60;

// A run on flat open ground (no valley: the director spawns nobody), the head at the origin facing +z.
Session playing(int len = 20) {
  Session s(PageOptions{.test = true}, {});
  s.booted();
  s.start({.seed = 1, .x = 0, .z = 0, .heading = 0, .len = len}, {}, 0);
  s.takeEvents();
  return s;
}

Villain& put(Session& s, Kind kind, double x, double z) {
  Villain& v = *s.run().villains.spawn(kind, x, z, s.run().rnd);
  if (kind == Kind::Sec) v.state = VillainState::Chase, v.visible = true, v.t = 4;
  return v;
}

int spilled(const Session& s) {
  int n = 0;
  for (const auto& c : s.run().coins.coins) n += c.alive && c.drop > 0;
  return n;
}

}  // namespace

TEST(RunVillains, ATouchEndsTheRunWithTheKindsMessageAndAHappyClip) {
  struct Case {
    Kind kind;
    const char* msg;
  };
  for (Case c : {Case{Kind::Sec, "📋 SUBPOENAED!"}, Case{Kind::Irs, "🧾 AUDITED!"}, Case{Kind::Fed, "🖨️ BRRR'D!"}}) {
    Session s = playing(8);
    Villain& v = put(s, c.kind, 0, 1.2);
    const int id = v.id;
    s.step(kDt);
    EXPECT_EQ(s.state, State::Dying) << c.msg;
    EXPECT_EQ(s.run().cause, c.msg);
    const Villain* killer = nullptr;
    for (const Villain& w : s.run().villains.list) killer = w.id == id ? &w : killer;
    ASSERT_TRUE(killer);
    EXPECT_EQ(killer->anim, Clip::Happy) << c.msg;
    EXPECT_EQ(spilled(s), 3) << c.msg;  // body points 0, 3 and 6 burst into coins
    // Its clip plays on while the run stands still.
    s.render(kDt, 0);
    s.step(kDt);
    EXPECT_GT(killer->clipAdvance, 0);
  }
}

TEST(RunVillains, PowerUpsDecideWhatATouchDoes) {
  // Overclock crushes for 25 points and 3 coins; Shield saves once, dazing and pushing the villain;
  // Freeze makes villains harmless statues that give no close call.
  {
    Session s = playing();
    s.run().active[Pu::Overclock] = 6;
    Villain& v = put(s, Kind::Irs, 0, 1.3);
    s.step(kDt);
    EXPECT_EQ(s.state, State::Play);
    EXPECT_FALSE(v.alive);
    EXPECT_GT(v.dying, 0);
    EXPECT_EQ(s.run().score.score, 25);
    EXPECT_EQ(s.run().score.kills, 1);
    EXPECT_EQ(spilled(s), 3);
  }
  {
    Session s = playing();
    s.run().active[Pu::Shield] = 12;
    Villain& v = put(s, Kind::Irs, 0, 1.3);
    const double heading = v.heading;
    s.step(kDt);
    EXPECT_EQ(s.state, State::Play);
    EXPECT_EQ(s.run().active[Pu::Shield], 0);
    EXPECT_NEAR(v.dazed, 2, 1e-9);
    EXPECT_NEAR(std::fabs(wrapAngle(v.heading - heading)), std::numbers::pi, 1e-9);
    EXPECT_GT(std::hypot(v.x - s.run().sim.x, v.z - s.run().sim.z), 2.5);
    EXPECT_EQ(ofKind(s.takeEvents(), "banner").back()["text"], "🛡️ SAVED!");
  }
  {
    Session s = playing();
    s.run().active[Pu::Freeze] = 4;
    put(s, Kind::Irs, 0, 1.3);
    put(s, Kind::Irs, 2.5, 0);
    for (int i = 0; i < 30; ++i) s.step(kDt);
    EXPECT_EQ(s.state, State::Play);
    EXPECT_EQ(s.run().score.closeCalls, 0);
  }
}

TEST(RunVillains, CloseCallsAtMostEveryThreeSeconds) {
  Session s = playing();
  Villain& v = put(s, Kind::Irs, 2.6, 0.5);  // beside the head's path, inside the 1.7 m band
  s.step(kDt);
  EXPECT_EQ(s.run().score.closeCalls, 1);
  EXPECT_EQ(s.run().score.score, 10);
  EXPECT_NEAR(v.close, 3, 1e-9);
  auto sounds = ofKind(s.takeEvents(), "sound");
  EXPECT_TRUE(std::any_of(sounds.begin(), sounds.end(), [](const auto& e) { return e["name"] == "nearMiss"; }));
  v.x = s.run().sim.x + 2.6, v.z = s.run().sim.z;
  s.step(kDt);
  EXPECT_EQ(s.run().score.closeCalls, 1);
}

TEST(RunVillains, ASecAgentUnderGroundNeitherTouchesNorIsCoiled) {
  Session s = playing(40);
  Villain& v = *s.run().villains.spawn(Kind::Sec, 0, 1.2, s.run().rnd);  // warning: hidden
  s.step(kDt);
  EXPECT_EQ(s.state, State::Play);
  // A loop closed round it while it is still under ground catches nothing.
  v.x = 8.5 / 2.7, v.z = 0;  // the centre of a full-rate left turn
  v.t = 100;                 // a long warning
  s.input.turn = 1;
  for (int i = 0; i < 240; ++i) s.step(kDt);
  EXPECT_EQ(v.state, VillainState::Warn);
  EXPECT_TRUE(v.alive);
  EXPECT_EQ(s.run().score.coils, 0);
}

TEST(RunVillains, LaserConeRefireAndTripleKill) {
  struct Case {
    double d, angleDeg;
    bool zapped;
  };
  for (Case c : {Case{30, 0, false}, Case{20, 20, true}, Case{20, 30, false}, Case{0.3, 0, false}}) {
    Session s = playing();
    s.run().active[Pu::Laser] = 12;
    const double a = c.angleDeg * std::numbers::pi / 180;
    Villain& v = put(s, Kind::Irs, c.d * std::sin(a), c.d * std::cos(a) + 0.14);
    v.cool = 100;  // no throw to muddle the figures
    s.step(kDt);
    EXPECT_EQ(!v.alive, c.zapped) << c.d << " " << c.angleDeg;
  }
  Session s = playing();
  s.run().active[Pu::Laser] = 1;
  for (int i = 0; i < 4; ++i) put(s, Kind::Irs, 0.6 * i, 15 + 3 * i).cool = 100;
  int zapped = 0;
  for (int i = 0; i < 20; ++i) {
    s.step(kDt);
    zapped = s.run().score.kills;
  }
  EXPECT_EQ(zapped, 1);  // one every 0.35 s
  for (int i = 0; i < 50; ++i) s.step(kDt);
  EXPECT_EQ(s.run().score.kills, 3);
  EXPECT_TRUE(earnedIn(s.takeEvents(), "triple_kill"));
}

TEST(RunVillains, AuditsTakeATenthFromTheTail) {
  struct Case {
    int len, after, coins;
  };
  for (Case c : {Case{5, 5, 0}, Case{40, 36, 4}}) {
    Session s = playing(c.len);
    s.run().villainEvent({VillainEvent::Audit, 0, 3, 0, 0});
    EXPECT_EQ(s.run().sim.len, c.after);
    EXPECT_EQ(spilled(s), c.coins);
    auto banners = ofKind(notedEvents(s.run()), "banner");
    ASSERT_FALSE(banners.empty());
    EXPECT_EQ(banners.back()["text"], "🧾 AUDITED! \u2212" + std::to_string(c.len - c.after));
  }
  Session s = playing(40);
  s.run().active[Pu::Shield] = 12;
  s.run().villainEvent({VillainEvent::Audit, 0, 3, 0, 0});
  EXPECT_EQ(s.run().sim.len, 40);
  EXPECT_EQ(s.run().active[Pu::Shield], 0);
}

TEST(RunVillains, OverclockSmashesAPrintingPrinter) {
  Session s = playing();
  s.run().active[Pu::Overclock] = 6;
  Villain& fed = put(s, Kind::Fed, -2.4, 8);  // its printer on the head's path
  fed.state = VillainState::Print, fed.t = 12, fed.printerY = 0, fed.bills = true;
  for (int i = 0; i < 60 && fed.alive; ++i) s.step(kDt);
  EXPECT_FALSE(fed.alive);
  EXPECT_EQ(s.run().score.score, 40);
  EXPECT_EQ(spilled(s), 13);
}

TEST(RunVillains, TheVillainsSoundsArePlayedEachFrame) {
  Session s = playing();
  put(s, Kind::Irs, 30, 30);
  s.run().villains.spawn(Kind::Sec, 20, 20, s.run().rnd);
  s.render(kDt, 0);
  auto sounds = ofKind(s.takeEvents(), "sound");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0]["name"], "diggerWarn");
  EXPECT_TRUE(s.run().villains.sfxQueue.empty());
}
