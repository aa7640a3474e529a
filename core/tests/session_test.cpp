/*
 * Drives a Session through its public calls and checks what comes out: the state field, the run's
 * data and the JSON events that takeEvents() drains. The calls go in the order booted(), start(),
 * then frame() or step(). Stored values go in as JSON text and store events carry the same form
 * back, so tests compare strings or parse them again. Where nothing was taken after start(), the
 * queue still holds start()'s own events, and such tests pick by kind and position.
 */
#include "vz/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session_events.h"

using namespace vz;
using nlohmann::json;

namespace {

// Gives a session in the menu with an empty queue; without the drain, boot events would mix with
// those a test looks for.
Session booted(StoredValues stored = {}, PageOptions opts = {}) {
  Session s(opts, stored);
  s.booted();
  s.takeEvents();
  return s;
}

}  // namespace

TEST(Profile, DefaultsForMissingOrMalformedValues) {
  struct Case { StoredValues stored; double zoom; std::string gfx; bool music; double best; };
  // Zoom is held within 0.55 to 2.4, so 5 becomes 2.4 and 0.3 becomes 0.55. A zero isn't raised to
  // 0.55 but counts as no value and gives 1.
  Case cases[] = {
      {{}, 1, "auto", true, 0},                                            // nothing stored
      {{{"zoom", "0"}}, 1, "auto", true, 0},                                // zoom 0
      {{{"zoom", "\"text\""}}, 1, "auto", true, 0},                         // zoom as text
      {{{"zoom", "\"2\""}}, 2, "auto", true, 0},                            // a number as text
      {{{"zoom", "\" 1.5 \""}}, 1.5, "auto", true, 0},
      {{{"zoom", "\"\""}}, 1, "auto", true, 0},                              // empty text reads as 0
      {{{"zoom", "text"}}, 1, "auto", true, 0},                             // not JSON at all
      {{{"zoom", "5"}}, 2.4, "auto", true, 0},                              // clamped
      {{{"zoom", "0.3"}}, 0.55, "auto", true, 0},
      {{{"gfx", "\"low\""}, {"music", "false"}}, 1, "low", false, 0},
      {{{"gfx", "\"ultra\""}, {"music", "1"}}, 1, "auto", true, 0},         // unknown level, wrong type
      {{{"stats", "{\"games\":3,\"bestScore\":420"}}, 1, "auto", true, 0},  // corrupt JSON
      {{{"stats", "{\"games\":3,\"bestScore\":420}"}}, 1, "auto", true, 420},
      {{{"stats", "[1,2]"}}, 1, "auto", true, 0},
  };
  for (const auto& c : cases) {
    Profile p = Profile::parse(c.stored);
    EXPECT_EQ(p.zoom, c.zoom);
    EXPECT_EQ(p.gfx, c.gfx);
    EXPECT_EQ(p.music, c.music);
    EXPECT_EQ(p.stats.bestScore, c.best);
  }
  // a partial record keeps what it has; the rest stays at defaults
  Profile p = Profile::parse({{"stats", R"({"games":3,"bestScore":"x","bestCombo":4})"}});
  EXPECT_EQ(p.stats.games, 3);
  EXPECT_EQ(p.stats.bestScore, 0);
  EXPECT_EQ(p.stats.bestCombo, 4);
  EXPECT_EQ(p.stats.totalCoins, 0);
  Profile a = Profile::parse({{"achs", R"(["coil", 7, "coil", "first_coin"])"}});
  // The number 7 is dropped for its type and the second "coil" as a repeat; first appearance sets
  // the order.
  EXPECT_EQ(a.achs, (std::vector<std::string>{"coil", "first_coin"}));
}

TEST(Profile, StoredStatisticsStayFiniteAndInRange) {
  struct Case { const char* stats; double best, games, combo; };
  // Scores and games are held within 0 to 1e12 and the combo within 1 to 8, so 99 becomes 8 and -3
  // becomes 1. Fractions inside the range pass unrounded, as 2.5 games shows.
  Case cases[] = {
      {R"({"bestScore":1e308,"games":-5,"bestCombo":99})", 1e12, 0, 8},
      {R"({"bestScore":12.5,"games":2.5,"bestCombo":0})", 12.5, 2.5, 1},
      {R"({"bestScore":-1e308,"games":1e13,"bestCombo":-3})", 0, 1e12, 1},
      {R"({"bestScore":640,"games":12,"bestCombo":6})", 640, 12, 6},
  };
  for (const auto& c : cases) {
    Profile p = Profile::parse({{"stats", c.stats}});
    EXPECT_EQ(p.stats.bestScore, c.best) << c.stats;
    EXPECT_EQ(p.stats.games, c.games) << c.stats;
    EXPECT_EQ(p.stats.bestCombo, c.combo) << c.stats;
  }
}

TEST(Profile, StoredAchievementsAreKnownIdsOnceInLinearTime) {
  json many = json::array();
  // Odd numbers add 50,000 copies of "coil" and even ones 50,000 distinct unknown ids, so
  // comparing each entry with all before it would take billions of steps.
  for (int i = 0; i < 100000; ++i) many.push_back(i % 2 ? "coil" : std::to_string(i));
  many.push_back("combo8");
  // Pushes a nested array, not a string; it is skipped although it holds a known id.
  many.push_back({"coil"});
  EXPECT_EQ(Profile::parse({{"achs", many.dump()}}).achs, (std::vector<std::string>{"coil", "combo8"}));
}

TEST(Session, ScriptedModeIgnoresStoredZoom) {
  PageOptions test;
  test.test = true;
  EXPECT_EQ(Session(test, {{"zoom", "2"}}).zoom, 1);
  EXPECT_EQ(Session({}, {{"zoom", "2"}}).zoom, 2);
}

TEST(Session, BootShowsTheMenuWithStoredOptions) {
  Session s({}, {{"sens", "1.3"}, {"sound", "false"}, {"gfx", "\"low\""}});
  EXPECT_EQ(s.state, State::Loading);
  // the stored level reaches the renderer before anything is drawn
  auto gfx = ofKind(s.takeEvents(), "gfx");
  ASSERT_EQ(gfx.size(), 1u);
  EXPECT_EQ(gfx[0]["level"], "low");
  s.frame(0.016, 0);  // nothing happens while loading
  EXPECT_TRUE(s.takeEvents().empty());
  s.booted();
  auto ev = s.takeEvents();
  auto menu = ofKind(ev, "menu");
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0]["sens"], 1.3);
  EXPECT_EQ(menu[0]["sound"], false);
  EXPECT_EQ(menu[0]["music"], true);
  EXPECT_EQ(menu[0]["gfx"], "low");
  EXPECT_EQ(s.state, State::Menu);
  EXPECT_EQ(s.level, "low");
}

TEST(Session, StartStoresOptionsAndSeedsTheRun) {
  Session s = booted();
  s.start({.seed = 42}, {.sens = 1.25, .music = false, .sound = true, .gfx = "medium"}, 1.7e12);
  auto ev = s.takeEvents();
  EXPECT_EQ(s.state, State::Play);
  EXPECT_EQ(s.level, "medium");
  // The state equals that of a freshly seeded generator, so start() must not draw from the run's
  // stream. The seed 42 also wins over the clock value passed as the third argument.
  EXPECT_EQ(s.run().rnd.s, Rng(hashStr(std::string_view("run:genesis:42"))).s);
  std::vector<std::string> stored;
  for (const auto& e : ofKind(ev, "store")) stored.push_back(e["key"].get<std::string>() + "=" + e["value"].get<std::string>());
  // Values are stored as JSON text, hence the quotes around medium. ghost is written too, although
  // the call left it at its default.
  EXPECT_EQ(stored, (std::vector<std::string>{"sens=1.25", "music=false", "sound=true", "ghost=true", "gfx=\"medium\""}));
  ASSERT_EQ(ofKind(ev, "banner").size(), 1u);
  EXPECT_EQ(ofKind(ev, "banner")[0]["text"], "MINE THE COINS!");
  EXPECT_EQ(s.run().sim.len, TUNE.startLen);
  EXPECT_EQ(s.run().sim.z, 78);
  // without a seed, the wall clock in whole milliseconds
  s.start({}, {}, 1700000000123.0);
  EXPECT_EQ(s.run().rnd.s, Rng(hashStr(std::string_view("run:genesis:1700000000123"))).s);
  // a fractional run seed keys the stream as the page writes the number
  s.start({.seed = 1e-7}, {}, 0);
  // Usual C++ formatting gives 1e-07, which would hash to a different run.
  EXPECT_EQ(s.run().rnd.s, Rng(hashStr(std::string_view("run:genesis:1e-7"))).s);
}

// The level is chosen anew only when the gfx setting differs from the one in force. Otherwise a
// restart would undo an automatic downgrade and bring the slow frames back.
TEST(Session, ChoosingTheSettingInForceKeepsADowngrade) {
  Session s = booted();
  s.start({.seed = 1}, {}, 0);
  s.level = "low";  // as after an automatic step-down
  s.start({.seed = 1}, {.gfx = "auto"}, 0);
  EXPECT_EQ(s.level, "low");
  // Going to high and back to auto changes the setting twice, so the low level is forgotten.
  s.start({.seed = 1}, {.gfx = "high"}, 0);
  s.start({.seed = 1}, {.gfx = "auto"}, 0);
  EXPECT_EQ(s.level, "high");
}

TEST(Session, PauseAndQuit) {
  Session s = booted();
  s.start({.seed = 1}, {}, 0);
  s.takeEvents();
  s.togglePause();
  EXPECT_EQ(s.state, State::Pause);
  auto ev = s.takeEvents();
  EXPECT_EQ(ofKind(ev, "musicPause")[0]["paused"], true);
  double z = s.run().sim.z;
  s.frame(0.05, 0);
  EXPECT_EQ(s.run().sim.z, z);  // nothing moves while paused
  s.quit();
  EXPECT_EQ(s.state, State::Menu);
  ev = s.takeEvents();
  // Leaving from pause also has to release the music, or it would stay paused in the menu.
  EXPECT_EQ(ofKind(ev, "musicPause")[0]["paused"], false);
  EXPECT_TRUE(ofKind(ev, "store").empty());  // an abandoned run is not counted
  s.togglePause();
  EXPECT_EQ(s.state, State::Menu);
}

TEST(Session, FrameTimeIsClamped) {
  Session s = booted();
  s.start({.seed = 1}, {}, 0);
  double z = s.run().sim.z;
  s.frame(10.0, 0);  // a long stall
  // The 10 s stall counts as 0.05 s for movement and run clock alike. Old minus new is positive
  // because this start heads toward falling z.
  EXPECT_NEAR(z - s.run().sim.z, TUNE.speed * 0.05, 1e-9);
  EXPECT_NEAR(s.run().t, 0.05, 1e-12);
}

TEST(Session, ClassicBiteDiesThenGameOverUpdatesStats) {
  PageOptions opts;
  opts.test = true;
  opts.classic = true;
  Session s = booted({{"stats", R"({"games":2,"totalCoins":5,"bestScore":5000,"longest":10,"bestCombo":1,"kills":0,"coils":0,"time":30})"}}, opts);
  s.start({.seed = 1, .x = 0, .z = 0, .heading = 0, .len = 40}, {}, 0);
  driveIntoOwnBody(s, [&] { return s.state == State::Play; });
  ASSERT_EQ(s.state, State::Dying);
  EXPECT_EQ(s.run().cause, "🐍 BIT YOURSELF!");
  // In scripted mode the dying phase ends within 10 steps, about 0.17 s.
  for (int i = 0; i < 10 && s.state == State::Dying; ++i) s.step(1.0 / 60);
  ASSERT_EQ(s.state, State::Over);
  auto ev = s.takeEvents();
  auto over = ofKind(ev, "over");
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0]["sub"], "🐍 BIT YOURSELF!");
  EXPECT_EQ(over[0]["newBest"], false);
  EXPECT_EQ(over[0]["rows"][7][1], "5000");
  EXPECT_EQ(over[0]["rows"][1][2], false);  // maxLen is sampled at drawing; none drawn here
  // start() queued its option stores in this same batch, so the statistics have to be read from
  // the last store event.
  auto stats = json::parse(ofKind(ev, "store").back()["value"].get<std::string>());
  EXPECT_EQ(stats["games"], 3);
  EXPECT_EQ(stats["longest"], s.run().sim.len);
  EXPECT_NEAR(stats["time"].get<double>(), 30 + s.run().t, 1e-9);
}

TEST(Session, BiteOutsideClassicCuts) {
  Session s = booted();
  s.start({.seed = 1, .x = 0, .z = 0, .heading = 0, .len = 40}, {}, 0);
  driveIntoOwnBody(s, [&] { return s.run().cuts == 0; });
  EXPECT_EQ(s.state, State::Play);
  EXPECT_EQ(s.run().cuts, 1);
  EXPECT_LT(s.run().sim.len, 40);
  // A contact is not reported before index 7 and a cut at j keeps j - 1, so 6 is the least that
  // can remain.
  EXPECT_GE(s.run().sim.len, 6);
}

TEST(Session, OverRowsAndRecords) {
  Session s = booted({{"stats", R"({"games":1,"bestScore":100,"longest":8,"bestCombo":2})"}});
  s.start({.seed = 1}, {}, 0);
  // The longest length is sampled at drawing, so the Longest row needs one render to show 8.
  s.render(0, 0);
  s.run().score.score = 250;
  s.run().score.bestCombo = 3;
  s.run().score.mined = 4;
  s.run().t = 75.5;
  s.earn("first_coin");
  s.earn("first_coin");  // already earned: nothing
  s.takeEvents();
  s.die("X");
  // One step of 2 s carries the run past the dying phase. It also counts as run time: 75.5 + 2 =
  // 77.5 s, shown as 1:17.
  s.step(2);
  auto over = ofKind(s.takeEvents(), "over");
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0]["newBest"], true);
  // The flag marks a beaten record: combo 3 beats the stored 2, but a length of 8 only equals the
  // stored 8. The Best row stays unflagged even though newBest is true.
  EXPECT_EQ(over[0]["rows"], json::parse(R"([["⛏ Coins mined","4",false],["🐍 Longest","8",false],
    ["🔗 Best combo","x3",true],["💀 Villains down","0",false],["🌀 Coils","0",false],
    ["😱 Close calls","0",false],["⏱ Time","1:17",false],["🏆 Best","250",false]])"));
  EXPECT_EQ(over[0]["achs"], "⛏ FIRST MINE");
}

TEST(Session, EarnOncePerProfile) {
  Session s = booted({{"achs", R"(["coil"])"}});
  s.start({.seed = 1}, {}, 0);
  s.takeEvents();
  s.earn("coil");
  EXPECT_TRUE(s.takeEvents().empty());
  s.earn("combo4");
  auto ev = s.takeEvents();
  EXPECT_EQ(ofKind(ev, "banner")[0]["text"], "🔥 COMBO KING!");
  EXPECT_EQ(ofKind(ev, "store")[0]["value"], R"(["coil","combo4"])");
  EXPECT_EQ(ofKind(ev, "sound")[0]["name"], "achievement");
}

TEST(Session, AutomaticStepDownAfterThreeSlowWindows) {
  Session s = booted();
  s.start({.seed = 1}, {}, 0);
  // 31 frames of 1/30 s make 1.033 s, so each call completes a one-second window with a frame to
  // spare for rounding.
  auto slowSecond = [&] { for (int i = 0; i < 31; ++i) s.frame(1.0 / 30, 0); };
  slowSecond();
  slowSecond();
  EXPECT_EQ(s.level, "high");
  slowSecond();
  EXPECT_EQ(s.level, "medium");
  // The step-down goes out with the frame that measured it: counted in that frame's header.
  const auto counted = static_cast<size_t>(s.frameData.header[Slot::events]);
  auto ev = s.takeEvents();
  // Nothing was taken since start(), so the header's count also covers start()'s events.
  EXPECT_EQ(counted, ev.size());
  EXPECT_EQ(ofKind(ev, "gfx").back()["level"], "medium");
  auto fps = ofKind(ev, "fps");
  ASSERT_FALSE(fps.empty());
  EXPECT_EQ(fps[0]["text"], "30 fps · high");
  // windows outside play leave the count alone; a fixed setting never steps down
  Session fixed = booted({{"gfx", "\"high\""}});
  fixed.start({.seed = 1}, {.gfx = "high"}, 0);
  // Five slow windows are two more than auto needs to drop a level.
  for (int k = 0; k < 5; ++k) for (int i = 0; i < 31; ++i) fixed.frame(1.0 / 30, 0);
  EXPECT_EQ(fixed.level, "high");
}
