/*
 * Replays a recorded run by seeding a run from the record and feeding it the stored inputs until
 * its clock catches up with the requested time. It moves only forward, so going back takes a
 * restart, which resets the run and the place in the record together.
 */
#include "vz/ghost.h"

namespace vz {

std::optional<Ghost> Ghost::of(const Record& record, const World& world, const RigCatalog& rigs, std::string& why) {
  if (std::string here = worldDigest(world); here != record.start.worldDigest) {
    why = "the best run was played on another valley (world " + record.start.worldDigest + ", here " + here + ")";
    return std::nullopt;
  }
  return Ghost(record, world, rigs);
}

Ghost::Ghost(const Record& record, const World& world, const RigCatalog& rigs)
    : record_(record), run_(&world, {.classic = record.start.classic, .scripted = record.start.scripted}) {
  run_.useRigs(rigs);
  restart();
}

void Ghost::restart() {
  const RecordStart& s = record_.start;
  run_.start({.rnd = runStream(s.worldSeed, s.runSeed), .x = s.x, .z = s.z, .heading = s.heading, .len = s.len, .sens = s.sens});
  run_.takeNotes();
  entry_ = 0;
  taken_ = 0;
}

void Ghost::follow(double t) {
  while (!done()) {
    const StepRun& steps = record_.steps[entry_];
    // Stops at the step boundary nearest to t: at 1.00 with a dt of 0.02, the next step waits
    // until t reaches 1.01.
    if (run_.t + steps.input.dt / 2 > t) break;
    run_.step(steps.input);
    if (++taken_ == steps.count) ++entry_, taken_ = 0;
  }
  run_.takeNotes();  // nobody listens
  run_.villains.sfxQueue.clear();
}

}  // namespace vz
