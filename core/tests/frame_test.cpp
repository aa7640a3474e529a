// What the page may ask in which state, and what a frame hands it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "session_events.h"
#include "vz/events.h"
#include "vz/session.h"

using namespace vz;

namespace {

// Building the world happens on the first call only; later sessions share the same object, so a
// test that altered it would affect the others.
std::shared_ptr<World> valley() {
  static std::shared_ptr<World> w = [] {
    auto made = std::make_shared<World>("genesis");
    made->build();
    return made;
  }();
  return w;
}

// Brings a session to the wanted state through the calls a real run makes, in their order: world,
// booted, start, then pause or death. The check near the end stops a broken transition from
// passing as a valid starting point.
Session inState(State want) {
  Session s({}, {});
  s.useWorld(valley());
  if (want != State::Loading) s.booted();
  if (want == State::Play || want == State::Pause || want == State::Dying || want == State::Over) s.start({.seed = 1}, {}, 0);
  if (want == State::Pause) s.togglePause();
  if (want == State::Dying || want == State::Over) s.die("test");
  // Death passes through Dying first; one long step of 2 carries the session on to Over.
  if (want == State::Over) s.step(2);
  EXPECT_EQ(s.state, want);
  // Drops the events made on the way here, so a test sees only those it causes itself.
  s.takeEvents();
  return s;
}

}  // namespace

TEST(Commands, CommandsDoWhatTheStateAllows) {
  struct Case { State state; std::string name, todo; State after; bool viewChanges; };
  Case cases[] = {
      {State::Menu, "start", "start", State::Menu, false},
      {State::Menu, "again", "", State::Menu, false},         // only the game-over card starts again
      {State::Over, "start", "start", State::Over, false},
      {State::Over, "again", "start", State::Over, false},
      {State::Play, "start", "", State::Play, false},
      {State::Play, "pause", "", State::Pause, false},
      {State::Pause, "pause", "", State::Play, false},
      {State::Dying, "pause", "", State::Dying, false},       // no pause while dying or over
      {State::Over, "pause", "", State::Over, false},
      {State::Menu, "pause", "", State::Menu, false},
      {State::Play, "camera", "", State::Play, true},          // the view cycles in play only
      {State::Pause, "camera", "", State::Pause, false},
      {State::Menu, "camera", "", State::Menu, false},
      {State::Menu, "fps", "fps", State::Menu, false},
      {State::Play, "KeyC", "", State::Play, false},           // a key code is no command
      {State::Menu, "play", "start", State::Menu, false},      // a gamepad's Start plays and pauses
      {State::Play, "play", "", State::Pause, false},
      {State::Pause, "play", "", State::Play, false},
  };
  for (const auto& c : cases) {
    Session s = inState(c.state);
    // Read before the command, since only a change of the view index is checked and not its value.
    int view = s.rig->vi;
    EXPECT_EQ(s.command(c.name), c.todo) << c.name;
    EXPECT_EQ(s.state, c.after) << c.name;
    EXPECT_EQ(s.rig->vi != view, c.viewChanges) << c.name;
  }
}

// A refusal has to be silent too: no change of state and no event for the page to act on.
TEST(Commands, StartAndCycleViewRefuseWhereTheyMakeNoSense) {
  Session loading = inState(State::Loading);
  loading.start({.seed = 1}, {}, 0);
  EXPECT_EQ(loading.state, State::Loading);
  EXPECT_TRUE(loading.takeEvents().empty());
  Session over = inState(State::Over);
  over.cycleView();
  EXPECT_TRUE(over.takeEvents().empty());
}

// Twenty steps are more than enough to reach the lower limit of 0.55. Rounding applies to the
// stored text only: 1.23456 is stored as "1.235", while the zoom keeps its full value, as the
// check after the infinite one shows.
TEST(Commands, ZoomStopsAtItsLimitsAndStoresThreeDecimals) {
  Session s = inState(State::Menu);
  for (int i = 0; i < 20; ++i) s.command("zoomIn");
  EXPECT_EQ(s.zoom, 0.55);
  auto stored = ofKind(s.takeEvents(), "store");
  EXPECT_EQ(stored.back()["value"], "0.55");
  s.setZoom(1.23456);
  EXPECT_EQ(ofKind(s.takeEvents(), "store").back()["value"], "1.235");
  s.setZoom(std::numeric_limits<double>::infinity());  // ignored
  EXPECT_EQ(s.zoom, 1.23456);
  Session before({}, {});
  before.takeEvents();  // the graphics level, announced at construction
  before.setZoom(2);    // no camera yet
  EXPECT_TRUE(before.takeEvents().empty());
}

// Each region is a pair of start address and length in numbers, not bytes: the tube's positions
// take MAXR rings of NR + 1 vertices with 3 coordinates each.
TEST(Frame, LayoutNamesEverySlotAndRegion) {
  Session s = inState(State::Menu);
  auto layout = s.frameData.layout();
  EXPECT_EQ(layout["slots"].size(), static_cast<size_t>(slotCount));
  EXPECT_EQ(layout["slots"]["fov"], Slot::fov);
  for (const char* region : {"header", "body", "fades"}) EXPECT_TRUE(layout["regions"].contains(region)) << region;
  EXPECT_EQ(layout["regions"]["body"][1], 4 * (TUNE.lenCap + 1));
  const auto& regions = layout["regions"];
  EXPECT_EQ(regions["tubePositions"][1], ZivorTube::MAXR * (ZivorTube::NR + 1) * 3);
  EXPECT_EQ(regions["tubeShadow"][1], ZivorTube::MAXR * 2 * 3);
  // The address is that of the run's own coin matrices, so the page reads them in place; a copy
  // would fail here.
  EXPECT_EQ(regions["coins"][0], reinterpret_cast<uintptr_t>(s.run().coins.matrices.data()));
  EXPECT_EQ(regions["coins"][1], CoinField::TYPES * CoinField::CAP * 16);
  EXPECT_EQ(regions["crates"][1], Frame::CRATE_FLOATS * Crates::MAX);
}

TEST(Frame, SnakeLooksAndTheFieldReachTheHeader) {
  Session s = inState(State::Play);
  // A reference, so the checks after the second render read the new values without fetching the
  // header again.
  const auto& h = s.frameData.header;
  s.render(0, 0);
  EXPECT_EQ(h[Slot::tubeRings], TUNE.startLen * ZivorTube::SUB + 1);
  EXPECT_EQ(h[Slot::laserCount], 0);  // no targets: both beams hidden
  EXPECT_EQ(h[Slot::loopR], 0);       // no coil near: the ring stays at opacity 0
  int drawn = 0;
  // The per-type coin counts sit in consecutive slots starting at coins0.
  for (int type = 0; type < CoinField::TYPES; ++type) drawn += int(h[Slot::coins0 + type]);
  EXPECT_GT(drawn, 0);  // the home coins round the start

  // Index 5 of the lasers, checked below, is the z of the second target, as each target takes
  // three numbers.
  s.run().laserTargets = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  s.run().loopFx = LoopFx{10, 1, 20, 6, 0.5};
  s.render(0, 0);
  EXPECT_EQ(h[Slot::laserCount], 2);  // a third target is ignored
  EXPECT_EQ(s.frameData.lasers[5], 6);
  EXPECT_EQ(h[Slot::loopR], 6);
  EXPECT_EQ(h[Slot::loopK], 0.5);
}

// The three renders cover a first frame that sends the texts, an unchanged one that sends no HUD
// event, and one where only the length text differs. A girth of 1.12 is shown as its growth over
// 1, so "+12%".
TEST(Frame, HudTextsGoOutOnlyWhenTheyChange) {
  Session s = inState(State::Play);
  s.render(0.016, 0);
  auto first = ofKind(s.takeEvents(), "hud");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]["len"], "8");
  EXPECT_EQ(first[0]["combo"], "x1");
  s.render(0.016, 0);
  EXPECT_TRUE(ofKind(s.takeEvents(), "hud").empty());
  EXPECT_EQ(s.frameData.header[Slot::events], 0);
  s.run().sim.len = 180;
  s.run().sim.girth = 1.12;
  s.render(0.016, 0);
  auto grown = ofKind(s.takeEvents(), "hud");
  ASSERT_EQ(grown.size(), 1u);
  EXPECT_EQ(grown[0]["len"], "180 +12%");
  EXPECT_FALSE(grown[0].contains("score"));  // unchanged texts stay out
}

// The calls before the loop serve to produce different kinds of events, from the start, a drawn
// frame, a change of view and a death.
TEST(Frame, EveryEventCrossesUnderItsKindsName) {
  Session s = inState(State::Menu);
  s.start({.seed = 1}, {}, 0);
  s.render(0.016, 0);
  s.cycleView();
  s.die("x");
  s.step(2);
  for (const auto& e : s.takeEvents()) EXPECT_EQ(toJson(e)["kind"], kindOf(e));
}

TEST(Frame, PowerUpTilesKeepTheirTableOrderWhateverThePickupOrder) {
  Session s = inState(State::Play);
  // The timers are set directly, out of order on purpose, each to its full duration.
  for (int k : {4, 0, 2}) s.run().active[k] = PU[k].dur;  // picked up laser, overclock, magnet
  s.render(0.016, 0);
  auto hud = ofKind(s.takeEvents(), "hud");
  ASSERT_EQ(hud.size(), 1u);
  std::vector<int> order;
  for (const auto& tile : hud[0]["pus"]) order.push_back(tile["i"]);
  EXPECT_EQ(order, (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(s.frameData.header[Slot::pu4], 1);
}
