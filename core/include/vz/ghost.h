// The ghost: the best run on this valley played again beside the player's, a snake that touches
// nothing. It is a Run of its own on the same world, stepped with its record's steps up to the
// player's run time; what it says is dropped and it is never recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vz/replay.h"
#include "vz/run.h"
#include "vz/world.h"

namespace vz {

class Ghost {
 public:
  // A ghost of `record` on `world`, or nothing and why (a record made on another valley). The rigs
  // are those the player's run uses: the ghost's villains must act as the recorded ones did.
  static std::optional<Ghost> of(const Record& record, const World& world, const RigCatalog& rigs, std::string& why);

  // Steps the ghost until it is within half a step of `t` seconds of run time or its record ends.
  void follow(double t);
  // Back to the record's start, for the player's next run.
  void restart();
  // Its record has no steps left: the run stands as it ended.
  bool done() const { return entry_ == record_.steps.size(); }
  const Run& run() const { return run_; }
  // The score the record ended with (the best on this valley).
  int best() const { return record_.summary.score; }

 private:
  Ghost(const Record& record, const World& world, const RigCatalog& rigs);

  Record record_;
  Run run_;
  size_t entry_ = 0;   // the step entry being played
  uint32_t taken_ = 0;  // steps of that entry already played
};

}  // namespace vz
