// A recorded run played again for the player to watch: a Run of its own stepped from the record,
// with copies of it kept along the way so that a jump anywhere on the timeline re-simulates only
// a few seconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vz/replay.h"
#include "vz/run.h"
#include "vz/villains.h"
#include "vz/world.h"

namespace vz {

inline constexpr double WATCH_SPEEDS[] = {0.25, 0.5, 1, 2, 4};

class Watch {
 public:
  // Plays the whole record through once, keeping snapshots, and checks that it ends where it says.
  // The reason when the record is not of this valley or does not match.
  static std::variant<Watch, std::string> open(const Record& record, const World& world, const RigCatalog& rigs);

  // Moves on by `dt` seconds of page time at the chosen speed, unless paused or at the end. What
  // the steps said waits in run().takeNotes().
  void advance(double dt, const Viewpoint& view);
  // Jumps to run time `t` (brought into the run's length); what the steps on the way said is dropped.
  void seek(double t);
  // Speeds outside WATCH_SPEEDS take the nearest one.
  void setSpeed(double speed);

  Run& run() { return run_; }
  const Run& run() const { return run_; }
  double duration() const { return summary_.time; }
  const RunSummary& summary() const { return summary_; }
  const RecordStart& start() const { return record_.start; }
  bool atEnd() const { return cursor_.step == record_.stepCount; }
  // Steps re-simulated by the last seek: what it cost.
  uint64_t lastSeekSteps() const { return seekSteps_; }

  bool paused = false;
  double speed = 1;

 private:
  // Where in the record's runs of equal steps the next step is.
  struct Cursor {
    uint64_t step = 0;
    size_t run = 0;
    uint32_t within = 0;
  };
  struct Snapshot {
    Cursor at;
    Run run;  // without its draw buffers
  };
  Watch(const Record& record, Run run, double interval);
  const StepInput* next() const;
  void stepOnce(const StepInput& in, const Viewpoint& view);
  void keepSnapshot();
  void restore(const Snapshot& s);

  Record record_;
  RunSummary summary_;
  Run run_;
  Cursor cursor_;
  double owed_ = 0;  // page time not yet spent on a whole step
  std::vector<Snapshot> snapshots_;
  double interval_;  // run time between snapshots
  uint64_t seekSteps_ = 0;
};

}  // namespace vz
