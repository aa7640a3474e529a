// A record played again through a fresh run of this core.
#include "vz/replay.h"
#include "vz/world.h"

namespace vz {

// The digest is the session's own while the run plays, dies or is over.
RunSummary summarize(const Run& run) {
  const char* state = run.ended() ? "over" : run.dying() ? "dying" : "play";
  Digest d;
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

Resimulated resimulate(const Record& record, const World& world) {
  const RecordStart& s = record.start;
  Resimulated out;
  if (std::string here = worldDigest(world); here != s.worldDigest) {
    out.error = "the record was played on another valley (world " + s.worldDigest + ", here " + here +
                "): its world seed or its props' sizes differ";
    return out;
  }
  Run run(&world, {.classic = s.classic, .scripted = s.scripted});
  run.start({.rnd = runStream(s.worldSeed, s.runSeed), .x = s.x, .z = s.z, .heading = s.heading, .len = s.len, .sens = s.sens});
  for (const StepRun& steps : record.steps) {
    for (uint32_t i = 0; i < steps.count; ++i) {
      run.step(steps.input);
      run.takeNotes();  // nobody listens
    }
  }
  out.summary = summarize(run);
  out.matches = out.summary == record.summary;
  return out;
}

nlohmann::ordered_json report(const Record& record, const Resimulated& got) {
  const RunSummary& m = got.summary;
  return {{"seed", record.start.worldSeed}, {"run", record.start.runSeed}, {"steps", record.stepCount},
          {"state", m.state}, {"score", m.score}, {"mined", m.mined}, {"len", m.len}, {"bestCombo", m.bestCombo},
          {"kills", m.kills}, {"coils", m.coils}, {"cuts", m.cuts}, {"time", m.time}, {"cause", m.cause},
          {"digest", m.digest}, {"recordedDigest", record.summary.digest}, {"matches", got.matches}};
}

}  // namespace vz
