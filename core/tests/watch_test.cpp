// Watching a record: a run of its own beside the player's, which leaves the player's profile alone
// and lands anywhere on its timeline exactly where playing straight through would.
#include <gtest/gtest.h>

#include "genesis_world.h"
#include "scripted_session.h"
#include "vz/session.h"
#include "vz/watch.h"

using namespace vz;

namespace {

const std::vector<uint8_t>& scriptedRecord() {
  static std::vector<uint8_t> bytes = [] {
    std::string why;
    return playScriptedSession(genesisValley())->record(why).value();
  }();
  return bytes;
}

Record scriptedDecoded() { return decode(scriptedRecord(), gameVersion()).record.value(); }

Watch opened() { return std::get<Watch>(Watch::open(scriptedDecoded(), *genesisValley(), RigCatalog::complete())); }

}  // namespace

TEST(Watch, AWatchedRunLeavesStatisticsBestsAndAchievementsAlone) {
  const StoredValues stored = {
      {"stats", R"({"games":3,"totalCoins":40,"bestScore":5,"longest":20,"bestCombo":1,"kills":0,"coils":0,"time":90})"},
      {"achs", R"(["first"])"}};
  Session s({}, stored);
  s.useWorld(genesisValley());
  s.booted();
  const Profile before = s.profile;
  std::string why;
  auto summary = s.watch(scriptedRecord(), why);
  ASSERT_TRUE(summary) << why;
  ASSERT_GT(summary->score, before.stats.bestScore);  // a record score, were it the player's
  s.watchSpeed(4);
  std::vector<Event> events = s.takeEvents();
  for (int i = 0; i < 20 * 60 && !s.watching()->atEnd(); ++i) {
    s.frame(1.0 / 60, i * 16.7);
    for (Event& e : s.takeEvents()) events.push_back(std::move(e));
  }
  ASSERT_TRUE(s.watching()->atEnd());
  EXPECT_EQ(summarize(s.watching()->run()), *summary);
  EXPECT_EQ(s.state, State::Watch);
  for (const Event& e : events) {
    EXPECT_NE(kindOf(e), "store") << toJson(e);
    EXPECT_NE(kindOf(e), "over") << toJson(e);
    EXPECT_NE(kindOf(e), "sound") << "muted away from normal speed: " << toJson(e);
  }
  EXPECT_EQ(s.profile.stats.games, before.stats.games);
  EXPECT_EQ(s.profile.stats.bestScore, before.stats.bestScore);
  EXPECT_EQ(s.profile.stats.totalCoins, before.stats.totalCoins);
  EXPECT_EQ(s.profile.achs, before.achs);
  // the pause command pauses the replay; leaving is the menu
  EXPECT_EQ(s.command("pause"), "");
  EXPECT_TRUE(s.watching()->paused);
  s.menu();
  EXPECT_EQ(s.state, State::Menu);
  EXPECT_EQ(s.watching(), nullptr);
}

TEST(Watch, ASeekLandsWhereWatchingStraightThroughDoes) {
  Watch straight = opened();
  const double dt = 1.0 / 60;
  // digests at a few times, playing straight through from the start
  std::vector<std::pair<double, std::string>> marks;
  for (int frame = 1; !straight.atEnd(); ++frame) {
    straight.advance(dt, {});
    straight.run().takeNotes();
    if (frame % 450 == 0) marks.emplace_back(straight.run().t, summarize(straight.run()).digest);
  }
  ASSERT_GE(marks.size(), 3u);
  Watch seeking = opened();
  seeking.seek(straight.duration());  // forward to the end, then back to each mark, latest first
  EXPECT_EQ(summarize(seeking.run()), straight.summary());
  for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
    seeking.seek(it->first);
    EXPECT_EQ(seeking.run().t, it->first);
    EXPECT_EQ(summarize(seeking.run()).digest, it->second) << "at " << it->first << " s";
    EXPECT_LE(seeking.lastSeekSteps(), 4.0 / dt + 1) << "a seek re-simulates at most a snapshot's interval";
  }
}

TEST(Watch, ARefusedRecordLeavesTheSessionAsItWas) {
  Session s({.test = true}, {});
  s.useWorld(genesisValley());
  s.booted();
  std::vector<uint8_t> flipped = scriptedRecord();
  flipped[flipped.size() / 2] ^= 0x20;
  std::string why;
  EXPECT_FALSE(s.watch(flipped, why));
  EXPECT_NE(why, "");
  EXPECT_EQ(s.state, State::Menu);
  // the record's own summary, changed: it no longer matches its run
  Record lying = scriptedDecoded();
  lying.summary.score += 1;
  why.clear();
  EXPECT_FALSE(s.watch(encode(lying), why));
  EXPECT_NE(why.find("does not match"), std::string::npos) << why;
  EXPECT_EQ(s.state, State::Menu);
}
