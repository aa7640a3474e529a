// Replay records: written while a run plays, read back as outside input, played again to the same digest.
#include <gtest/gtest.h>

#include <cmath>

#include "genesis_world.h"
#include "scripted_session.h"
#include "vz/replay.h"
#include "vz/session.h"

using namespace vz;

namespace {

const std::shared_ptr<World>& valley() { return genesisValley(); }

// The scripted run (keys, sprint, a bite, mouse steering, the autopilot) and its record.
struct Played {
  // Kept beside its bytes so that a decoded record can be compared with the summary and digest of
  // the live run.
  std::unique_ptr<Session> session;
  std::vector<uint8_t> bytes;
};
// The run is played once, on the first call, and later callers share the static result, so a test
// works on a copy or a decoded record when it wants changes. value() throws if the session gives
// no record, which fails the test that asked.
const Played& scripted() {
  static Played p = [] {
    Played out{playScriptedSession(valley()), {}};
    std::string why;
    out.bytes = out.session->record(why).value();
    return out;
  }();
  return p;
}

// A refused record fails the test with the decoder's reason but does not stop it: the caller gets
// a default Record instead of reading an empty optional.
Record decoded(const std::vector<uint8_t>& bytes) {
  Decoded d = decode(bytes, gameVersion());
  EXPECT_TRUE(d.record) << d.error;
  return d.record.value_or(Record{});
}

// A small record by hand: every kind of step the codec knows.
Record handMade() {
  Record r;
  r.gameVersion = gameVersion();
  r.start = {.worldSeed = "genesis", .worldDigest = "0123456789abcdef", .runSeed = 7, .x = 1.5, .z = -2,
             .heading = 0.25, .len = 12, .sens = 1.4, .classic = true, .scripted = true};
  // Each entry is an input and the number of steps in a row that use it. The damage cases further
  // down edit entries 0, 2 and 4 by position, so reordering this list changes what they test.
  r.steps = {{{.dt = 1.0 / 60, .turn = 1}, 30},
             {{.dt = 0.016667, .turn = -1, .sprint = true}, 2},
             {{.dt = 0.0167, .turn = 0.375}, 1},
             {{.dt = 0.0167, .aim = -32768}, 1},
             {{.dt = 0.0167, .aim = 40}, 4000}};
  // The sum of the counts above: 30 + 2 + 1 + 1 + 4000 = 4034. The decoder refuses a record whose
  // total differs, so the two must change together.
  r.stepCount = 4034;
  r.summary = {.state = "over", .score = 120, .mined = 3, .len = 9, .bestCombo = 2, .kills = 1, .coils = 0,
               .cuts = 1, .time = 61.25, .cause = "📋 SUBPOENAED!", .digest = "fedcba9876543210"};
  return r;
}

void expectSameRecord(const Record& a, const Record& b) {
  EXPECT_EQ(a.gameVersion, b.gameVersion);
  EXPECT_EQ(a.start.worldSeed, b.start.worldSeed);
  EXPECT_EQ(a.start.worldDigest, b.start.worldDigest);
  EXPECT_EQ(a.start.runSeed, b.start.runSeed);
  EXPECT_EQ(a.start.heading, b.start.heading);
  EXPECT_EQ(a.start.len, b.start.len);
  EXPECT_EQ(a.start.sens, b.start.sens);
  EXPECT_EQ(a.start.classic, b.start.classic);
  EXPECT_EQ(a.start.scripted, b.start.scripted);
  // Stops on a length mismatch, because the loop indexes both lists by the size of the first.
  // ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(a.steps.size(), b.steps.size());
  for (size_t i = 0; i < a.steps.size(); ++i) {
    EXPECT_EQ(a.steps[i].input, b.steps[i].input) << i;
    EXPECT_EQ(a.steps[i].count, b.steps[i].count) << i;
  }
  EXPECT_EQ(a.stepCount, b.stepCount);
  EXPECT_EQ(a.summary, b.summary);
}

}  // namespace

TEST(ReplayRecord, EveryKindOfStepComesBackExactly) {
  Record r = handMade();
  expectSameRecord(decoded(encode(r)), r);
}

TEST(ReplayRecord, TheScriptedRunPlaysAgainToItsDigest) {
  const Played& p = scripted();
  Record r = decoded(p.bytes);
  EXPECT_EQ(r.summary, summarize(p.session->run()));
  EXPECT_EQ(r.summary.state, "over");
  EXPECT_EQ(r.summary.digest, p.session->digest());
  EXPECT_GT(r.stepCount, 1000u);
  Resimulated again = resimulate(r, *valley());
  EXPECT_EQ(again.error, "");
  EXPECT_TRUE(again.matches);
}

TEST(ReplayRecord, AnAutopilotRunOfAMinuteAndAHalfTakesAFewHundredBytes) {
  PageOptions page;
  page.autoMode = true;
  Session s(page, {});
  s.useWorld(valley());
  s.booted();
  s.start({.seed = 10}, {}, 0);
  // At most 90 * 60 = 5400 steps of 1/60 s, fewer if the run ends first.
  for (int i = 0; i < 90 * 60 && s.state != State::Over; ++i) s.step(1.0 / 60);
  std::string why;
  auto bytes = s.record(why);
  ASSERT_TRUE(bytes) << why;
  // Over the full 5400 steps this allows about 0.28 bytes per step, so a step cannot have a byte
  // of its own; equal inputs in a row have to share one entry with a count.
  EXPECT_LT(bytes->size(), 1500u);
  EXPECT_TRUE(resimulate(decoded(*bytes), *valley()).matches);
}

TEST(ReplayRecord, AChangedStepIsReportedAsNotMatching) {
  Record r = decoded(scripted().bytes);
  // Only the inputs change, not the counts, and the record is not encoded again. No checksum is
  // involved, so the difference has to show in the outcome of the replay.
  for (StepRun& run : r.steps) run.input.sprint = !run.input.sprint;
  Resimulated again = resimulate(r, *valley());
  EXPECT_FALSE(again.matches);
  EXPECT_NE(again.summary.digest, r.summary.digest);
}

TEST(ReplayRecord, AnotherValleyIsRefusedBeforeAnythingPlays) {
  auto other = std::make_shared<World>("another");
  other->build();
  // A refusal shows as text in error, with matches left false.
  Resimulated again = resimulate(decoded(scripted().bytes), *other);
  EXPECT_NE(again.error.find("another valley"), std::string::npos) << again.error;
  EXPECT_FALSE(again.matches);
}

TEST(ReplayRecord, ARunTouchedFromOutsideHasNoRecord) {
  Session s({.test = true}, {});
  s.useWorld(valley());
  s.booted();
  std::string why;
  EXPECT_FALSE(s.record(why));
  EXPECT_EQ(why, "no run has been played");
  s.start({.seed = 1}, {}, 0);
  s.step(1.0 / 60);
  // This reaches the session through a direct call and not through a step's input, so playing the
  // recorded steps again could not reproduce it. From here on the session must refuse to give a
  // record.
  ASSERT_TRUE(s.spawn(Kind::Sec, 10, 10));
  // Drops the text of the first refusal, so that what is checked below comes from the second call.
  why.clear();
  EXPECT_FALSE(s.record(why));
  EXPECT_NE(why.find("from outside"), std::string::npos);
}

TEST(ReplayRecord, DamagedOrHostileRecordsAreRefusedWithTheReason) {
  const std::vector<uint8_t> good = scripted().bytes;
  auto flipped = [&](size_t at) {
    auto b = good;
    // Flips a single bit, so the byte is certain to differ from the good one.
    b[at] ^= 0x10;
    return b;
  };
  // keep must not exceed good.size(), since the iterator range is not checked.
  auto cut = [&](size_t keep) { return std::vector<uint8_t>(good.begin(), good.begin() + keep); };
  // Changes the record before it is encoded, so the checksum fits the bad content and the decoder
  // gets past it to the check being tested. The flipped and cut cases change finished bytes
  // instead and stop at the checksum.
  auto made = [](auto change) {
    Record r = handMade();
    change(r);
    return encode(r);
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // Looked for inside the error text, so it needs only the part that tells this refusal from the
    // others.
    const char* reason;
  };
  // The reasons also fix the order of the checks: writing 2 into byte 4 changes finished bytes,
  // yet the version is reported and not the checksum. For the hand-made record's 4034 steps, a
  // claim of 4039 is malformed, while a claim of 4029 does not add up.
  const Case cases[] = {
      {"empty", {}, "not a replay record"},
      {"another format", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}, "not a replay record"},
      {"a flipped byte in the steps", flipped(good.size() / 2), "checksum does not match"},
      {"a flipped byte in the summary", flipped(good.size() - 12), "checksum does not match"},
      {"a flipped checksum", flipped(good.size() - 1), "checksum does not match"},
      {"cut short by a byte", cut(good.size() - 1), "checksum does not match"},
      {"cut in half", cut(good.size() / 2), "checksum does not match"},
      {"only the mark", cut(5), "cut short"},
      {"oversized", std::vector<uint8_t>(MAX_RECORD_BYTES + 1), "too large"},
      {"a later format", [&] { auto b = good; b[4] = 2; return b; }(), "format version 2"},
      {"another game version", made([](Record& r) { r.gameVersion = "0.0.1"; }), "game version 0.0.1"},
      {"an absurd step count", made([](Record& r) { r.stepCount = 1ull << 40; }), "claims 1099511627776 steps"},
      {"fewer steps than claimed", made([](Record& r) { r.stepCount += 5; }), "malformed"},
      {"more steps than claimed", made([](Record& r) { r.stepCount -= 5; }), "do not add up"},
      {"a zero dt", made([](Record& r) { r.steps[0].input.dt = 0; }), "dt is out of range"},
      {"a long dt", made([](Record& r) { r.steps[2].input.dt = 5; }), "dt is out of range"},
      {"a turn past full", made([](Record& r) { r.steps[2].input.turn = 3; }), "turn is out of range"},
      {"an aim past a turn", made([](Record& r) { r.steps[4].input.aim = 3 * AIM_STEPS; }), "aim is out of range"},
      {"a start length of none", made([](Record& r) { r.start.len = 0; }), "start length is out of range"},
      {"an endless seed", made([](Record& r) { r.start.worldSeed.assign(MAX_TEXT + 1, 'x'); }), "world seed is too long"},
      {"an undefined run time", made([](Record& r) { r.summary.time = NAN; }), "run time is not a finite number"},
  };
  for (const Case& c : cases) {
    Decoded d = decode(c.bytes, gameVersion());
    EXPECT_FALSE(d.record) << c.name;
    EXPECT_NE(d.error.find(c.reason), std::string::npos) << c.name << ": " << d.error;
  }
}
