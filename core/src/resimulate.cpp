// A record played again through a fresh session of this core.
#include "vz/replay.h"
#include "vz/session.h"
#include "vz/world.h"

namespace vz {

Resimulated resimulate(const Record& record, std::shared_ptr<World> world) {
  const RunStart& s = record.start;
  Resimulated out;
  if (std::string here = worldDigest(*world); here != s.worldDigest) {
    out.error = "the record was played on another valley (world " + s.worldDigest + ", here " + here +
                "): its world seed or its props' sizes differ";
    return out;
  }
  Session session({.seed = s.worldSeed, .test = s.scripted, .classic = s.classic}, {});
  session.useWorld(std::move(world));
  session.booted();
  session.start({.seed = s.runSeed, .x = s.x, .z = s.z, .heading = s.heading, .len = s.len}, {.sens = s.sens}, 0);
  for (const StepRun& run : record.steps) {
    for (uint32_t i = 0; i < run.count; ++i) session.replayStep(run.input);
    session.takeEvents();  // nobody listens; dropped as they come
  }
  out.summary = session.summary();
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
