// The ghost: the best run played beside the player's, touching nothing.
#include "vz/ghost.h"

#include <gtest/gtest.h>

#include <cmath>

#include "genesis_world.h"
#include "session_events.h"
#include "vz/session.h"

using namespace vz;

namespace {

constexpr double kDt = 1.0 / 60;

// A scripted session on the genesis valley, the ghost option as stored.
std::unique_ptr<Session> session(bool ghostOn = true) {
  PageOptions page;
  page.test = true;
  auto s = std::make_unique<Session>(page, StoredValues{{"ghost", ghostOn ? "true" : "false"}});
  s->useWorld(genesisValley());
  s->booted();
  return s;
}

// Steering that weaves, sprints now and then and, with `bolder`, turns harder: 20 s of play,
// checking `each` after every frame.
template <class Each>
void play(Session& s, bool bolder, Each each) {
  s.start({.seed = 3, .x = 60, .z = 200, .heading = 0, .len = 30}, {.ghost = s.profile.ghost}, 0);
  for (int i = 0; i < 20 * 60 && s.state != State::Over; ++i) {
    double t = i * kDt;
    s.input.set(std::sin(t * (bolder ? 1.7 : 0.9)), std::fmod(t, 5) < 1, SteerMode::Keys, NAN, NAN);
    s.step(kDt);
    s.render(kDt, t * 1000);
    each(s);
  }
}
void play(Session& s, bool bolder = false) {
  play(s, bolder, [](Session&) {});
}

std::vector<uint8_t> recordOf(const Session& s) {
  std::string why;
  auto bytes = s.record(why);
  EXPECT_TRUE(bytes) << why;
  return bytes.value_or(std::vector<uint8_t>{});
}

const std::vector<uint8_t>& best() {
  static const std::vector<uint8_t> bytes = [] {
    auto s = session();
    play(*s);
    return recordOf(*s);
  }();
  return bytes;
}

}  // namespace

TEST(Ghost, NeverChangesThePlayersRun) {
  auto alone = session(), beside = session();
  std::string why;
  ASSERT_TRUE(beside->useGhost(best(), why)) << why;
  play(*alone, true);
  play(*beside, true, [](Session& s) { ASSERT_TRUE(s.ghost()); });
  EXPECT_EQ(alone->digest(), beside->digest());
  EXPECT_EQ(recordOf(*alone), recordOf(*beside));  // and nothing of it was recorded
  // its sounds, banners and toasts went nowhere: both sessions said the same, but for the HUD's ghost line
  auto said = [](Session& s) {
    std::vector<nlohmann::json> out;
    for (const auto& e : s.takeEvents())
      if (kindOf(e) != "hud") out.push_back(toJson(e));
    return out;
  };
  EXPECT_EQ(said(*alone), said(*beside));
}

// Played with the record's own input, the player's run is the ghost's: the ghost's body is the
// player's in every frame, and so is its score.
TEST(Ghost, ItsBodyFollowsTheRecord) {
  auto s = session();
  std::string why;
  ASSERT_EQ(s->useGhost(best(), why), decode(best(), gameVersion()).record->summary.score) << why;
  int frames = 0;
  play(*s, false, [&](Session& s) {
    const vz::Run* g = s.ghost();
    ASSERT_TRUE(g);
    ASSERT_EQ(g->t, s.run().t);
    ASSERT_EQ(g->sim.body.size(), s.run().sim.body.size());
    for (size_t i = 0; i < g->sim.body.size(); ++i) ASSERT_EQ(g->sim.body[i].x, s.run().sim.body[i].x) << i;
    if (!g->ended()) {
      ASSERT_EQ(s.frameData.header[Slot::ghostTubeRings], s.frameData.header[Slot::tubeRings]);
      ASSERT_EQ(s.frameData.header[Slot::ghostHeadX], s.frameData.header[Slot::headX]);
    }
    ++frames;
  });
  EXPECT_GT(frames, 60);
  auto hud = ofKind(s->takeEvents(), "hud");
  ASSERT_FALSE(hud.empty());
  EXPECT_EQ(hud.front()["ghost"], "GHOST ±0");
}

TEST(Ghost, OffOrRefusedShowsNothing) {
  std::string why;
  auto off = session(false);
  ASSERT_TRUE(off->useGhost(best(), why));
  play(*off, false, [](Session& s) {
    ASSERT_FALSE(s.ghost());
    ASSERT_EQ(s.frameData.header[Slot::ghostTubeRings], 0);
  });
  for (const auto& e : ofKind(off->takeEvents(), "hud")) EXPECT_EQ(e.value("ghost", ""), "") << e;

  auto damaged = best();
  damaged[damaged.size() / 2] ^= 0x10;
  auto s = session();
  ASSERT_TRUE(s->useGhost(best(), why));
  EXPECT_FALSE(s->useGhost(damaged, why));
  EXPECT_NE(why.find("checksum"), std::string::npos) << why;
  EXPECT_FALSE(s->ghost());  // the refused record took the last ghost's place
}

// Ahead and behind at the same run time, and a ghost whose run has ended stands still.
TEST(Ghost, TheLeadAndTheEnd) {
  Record r = *decode(best(), gameVersion()).record;
  std::string why;
  auto g = Ghost::of(r, genesisWorld(), RigCatalog::complete(), why);
  ASSERT_TRUE(g) << why;
  g->follow(1e9);
  EXPECT_TRUE(g->done());
  EXPECT_EQ(g->run().score.score, r.summary.score);
  double t = g->run().t;
  g->follow(2e9);
  EXPECT_EQ(g->run().t, t);
  g->restart();
  EXPECT_EQ(g->run().t, 0);
  g->follow(0.5);
  EXPECT_NEAR(g->run().t, 0.5, kDt / 2);

  r.start.worldDigest = "0000000000000000";
  EXPECT_FALSE(Ghost::of(r, genesisWorld(), RigCatalog::complete(), why));
  EXPECT_NE(why.find("another valley"), std::string::npos) << why;
}
