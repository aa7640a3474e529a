// A record played again through a fresh run of this core.
#include "vz/replay.h"
#include "vz/world.h"

namespace vz {

// The digest is the session's own while the run plays, dies or is over.
RunSummary summarize(const Run& run) {
  // ended is asked first, so it wins if dying holds as well.
  const char* state = run.ended() ? "over" : run.dying() ? "dying" : "play";
  Digest d;
  // The state goes in ahead of the run, so the same run in another state gives another digest.
  d.add(state);
  run.digest(d);
  return {.state = state,
          .score = run.score.score,
          .mined = run.score.mined,
          .len = run.sim.len,
          .bestCombo = run.score.bestCombo,
          .kills = run.score.kills,
          .coils = run.score.coils,
          .cuts = run.cuts,
          .time = run.t,
          .cause = run.cause.value_or(""),
          .digest = d.hex()};
}

// An empty string means the valleys match; otherwise it is the message to show.
std::string otherValley(const Record& record, const World& world) {
  const std::string& recorded = record.start.worldDigest;
  if (std::string here = worldDigest(world); here != recorded)
    return "the record was played on another valley (world " + recorded + ", here " + here +
           "): its world seed or its props' sizes differ";
  return "";
}

// Builds the run from the record's start alone. The random stream is made anew from the world seed
// and run seed, so the same draws come again, and the rigs are set before start.
Run startOf(const Record& record, const World& world, const RigCatalog& rigs) {
  const RecordStart& s = record.start;
  Run run(&world, {.classic = s.classic, .scripted = s.scripted});
  run.useRigs(rigs);
  run.start({.rnd = runStream(s.worldSeed, s.runSeed), .x = s.x, .z = s.z, .heading = s.heading, .len = s.len, .sens = s.sens});
  return run;
}

std::string mismatch(const Record& record, const RunSummary& got) {
  return "the record does not match its run: played again it ends in " + got.digest + " with " +
         std::to_string(got.score) + " points, not in " + record.summary.digest;
}

// A non-empty error means the world did not match and no step was played, so summary and matches
// say nothing about the run then.
Resimulated resimulate(const Record& record, const World& world) {
  Resimulated out;
  out.error = otherValley(record, world);
  if (!out.error.empty()) return out;
  Run run = startOf(record, world);
  for (const StepRun& steps : record.steps) {
    // An entry with a count of 3 is played as three separate steps, just as it was recorded.
    for (uint32_t i = 0; i < steps.count; ++i) {
      run.step(steps.input);
      run.takeNotes();  // nobody listens
    }
  }
  out.summary = summarize(run);
  // The whole summary is compared, not the digest alone.
  out.matches = out.summary == record.summary;
  return out;
}

nlohmann::ordered_json summaryJson(const RunSummary& m) {
  return {{"state", m.state}, {"score", m.score}, {"mined", m.mined}, {"len", m.len}, {"bestCombo", m.bestCombo},
          {"kills", m.kills}, {"coils", m.coils}, {"cuts", m.cuts}, {"time", m.time}, {"cause", m.cause},
          {"digest", m.digest}};
}

// The ordered kind of JSON keeps the keys as inserted: seed, run and steps, then the summary's.
nlohmann::ordered_json recordJson(const Record& record) {
  nlohmann::ordered_json out = {{"seed", record.start.worldSeed}, {"run", record.start.runSeed}, {"steps", record.stepCount}};
  out.update(summaryJson(record.summary));
  return out;
}

nlohmann::ordered_json report(const Record& record, const Resimulated& got) {
  nlohmann::ordered_json out = recordJson(record);
  // update replaces the summary values under their existing keys, so digest is now the replayed
  // one and the recorded one needs its own key below.
  out.update(summaryJson(got.summary));  // where the run ended when played again
  out["recordedDigest"] = record.summary.digest;
  out["matches"] = got.matches;
  return out;
}

}  // namespace vz
