// Replay records: what a run consumed step by step, kept compact, read back as outside input, and
// re-simulated through the same core to prove its score.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vz/input.h"
#include "vz/run.h"

namespace vz {

// Everything besides its steps that decides a run.
struct RecordStart {
  std::string worldSeed;
  std::string worldDigest;  // the valley as built (its props' sizes shape it too), 16 hex digits
  double runSeed = 0;
  double x = 0, z = 0, heading = 0;
  int len = 0;
  double sens = 1;
  bool classic = false;
  bool scripted = false;  // the automation's run: a shorter dying time
};

// How a run stood when its record was written (or where a re-simulation ended).
struct RunSummary {
  std::string state;  // "play", "dying" or "over"
  int score = 0, mined = 0, len = 0, bestCombo = 1, kills = 0, coils = 0, cuts = 0;
  double time = 0;
  std::string cause;   // the death message; empty while the run goes on
  std::string digest;  // the run's state digest, 16 hex digits
  bool operator==(const RunSummary&) const = default;
};
RunSummary summarize(const Run& run);


// Consecutive steps that consumed the same input.
struct StepRun {
  StepInput input;
  uint32_t count = 1;
};

struct Record {
  std::string gameVersion;
  RecordStart start;
  std::vector<StepRun> steps;
  uint64_t stepCount = 0;
  RunSummary summary;
};

// The limits a record must keep to be written or read.
inline constexpr size_t MAX_RECORD_BYTES = 8u << 20;
inline constexpr uint64_t MAX_STEPS = 1u << 22;  // about 19 hours at 60 steps a second
inline constexpr size_t MAX_TEXT = 256;          // world seed, version, cause
inline constexpr double MAX_STEP_DT = 1;

// Collects a run's steps as it plays; runs of equal input cost one entry, so a step costs no
// allocation beyond the list's amortised growth.
class Recorder {
 public:
  void begin(const std::string& gameVersion, const RecordStart& start);
  void add(const StepInput& in);
  // Something from outside the steps changed the run (a villain placed by the automation).
  void taint(const std::string& why) { problem_ = why; }
  bool started() const { return started_; }
  // The record so far with `summary`, or why there is none.
  std::optional<std::vector<uint8_t>> write(const RunSummary& summary, std::string& why) const;

 private:
  Record record_;
  bool started_ = false;
  std::string problem_;
};

// The record's bytes; the record must keep the limits above.
std::vector<uint8_t> encode(const Record& record);

struct Decoded {
  std::optional<Record> record;
  std::string error;  // one line, when there is no record
};
// Reads outside bytes: every size and count is bounded before anything is allocated.
Decoded decode(std::span<const uint8_t> bytes, const std::string& gameVersion);

struct Resimulated {
  std::string error;  // the valley is not the record's: nothing was played
  RunSummary summary;
  bool matches = false;  // ended in the recorded digest and summary
};
// Why the record cannot be played on `world` (built otherwise than the record's), or "".
std::string otherValley(const Record& record, const World& world);
// A fresh run at the record's start on `world`.
Run startOf(const Record& record, const World& world, const RigCatalog& rigs = RigCatalog::complete());
// What to say of a record whose re-simulation ended in `got` instead of its summary.
std::string mismatch(const Record& record, const RunSummary& got);
// Steps a fresh run of the same core through the record on `world`, built as the record's was.
Resimulated resimulate(const Record& record, const World& world);
nlohmann::ordered_json summaryJson(const RunSummary& summary);
// What a record says of itself: its seeds, steps and summary, not yet played again.
nlohmann::ordered_json recordJson(const Record& record);
// A re-simulation as JSON: the record's seeds and steps, the summary it ended in, the recorded
// digest and whether they match.
nlohmann::ordered_json report(const Record& record, const Resimulated& got);

// The game version the core was built as.
const char* gameVersion();

}  // namespace vz
