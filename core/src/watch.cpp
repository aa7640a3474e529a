/*
 * Replays a recorded run step by step, with pausing, speed changes and jumps in time. Opening
 * plays the whole record once, keeps snapshots along the way and returns an error text if the
 * final summary differs from the recorded one. Seeking restores the last snapshot at or before the
 * target and simulates forward from it, so run_ and cursor_ must move together.
 */
#include "vz/watch.h"

#include <algorithm>
#include <cmath>

namespace vz {

namespace {

// Snapshots every few seconds of run time, at most a few hundred of them for a very long run.
constexpr double kSnapshotEvery = 4;
constexpr double kMostSnapshots = 200;
constexpr double kSameTime = 1e-9;

}  // namespace

Watch::Watch(const Record& record, Run run, double interval)
    : record_(record), summary_(record.summary), run_(std::move(run)), interval_(interval) {}

std::variant<Watch, std::string> Watch::open(const Record& record, const World& world, const RigCatalog& rigs) {
  if (std::string other = otherValley(record, world); !other.empty()) return other;
  // Up to 800 s of record the spacing stays 4 s; a 2000 s record gets 2000 / 200 = 10 s.
  Watch w(record, startOf(record, world, rigs), std::max(kSnapshotEvery, record.summary.time / kMostSnapshots));
  const Viewpoint none;
  w.keepSnapshot();
  while (const StepInput* in = w.next()) {
    w.stepOnce(*in, none);
    w.run_.takeNotes();
    if (w.run_.t >= w.interval_ * static_cast<double>(w.snapshots_.size())) w.keepSnapshot();
  }
  w.run_.villains.sfxQueue.clear();
  if (RunSummary end = summarize(w.run_); end != record.summary) return mismatch(record, end);
  w.restore(w.snapshots_.front());
  return w;
}

const StepInput* Watch::next() const {
  return cursor_.run < record_.steps.size() ? &record_.steps[cursor_.run].input : nullptr;
}

void Watch::stepOnce(const StepInput& in, const Viewpoint& view) {
  run_.step(in, view);
  cursor_.step += 1;
  // A record entry is one input repeated count times, so cursor_.run moves on only after the last
  // repeat.
  if (++cursor_.within == record_.steps[cursor_.run].count) {
    cursor_.run += 1;
    cursor_.within = 0;
  }
}

void Watch::advance(double dt, const Viewpoint& view) {
  if (paused || atEnd()) {
    owed_ = 0;
    return;
  }
  // Time too short for a whole step is carried over: 0.016 s at speed 2 owes 0.032 s, which pays
  // for three 0.01 s steps and leaves 0.002 s.
  owed_ += dt * speed;
  while (const StepInput* in = next()) {
    if (in->dt > owed_ + kSameTime) break;
    owed_ -= in->dt;
    stepOnce(*in, view);
  }
}

void Watch::seek(double t) {
  t = std::clamp(t, 0.0, duration());
  auto after = std::upper_bound(snapshots_.begin(), snapshots_.end(), t,
                                [](double at, const Snapshot& s) { return at < s.run.t; });
  restore(*std::prev(after));
  seekSteps_ = 0;
  const Viewpoint none;
  while (const StepInput* in = next()) {
    if (run_.t + in->dt > t + kSameTime) break;
    stepOnce(*in, none);
    ++seekSteps_;
  }
  run_.takeNotes();
  run_.villains.sfxQueue.clear();
  owed_ = 0;
}

void Watch::setSpeed(double wanted) {
  if (!std::isfinite(wanted)) return;
  speed = *std::min_element(std::begin(WATCH_SPEEDS), std::end(WATCH_SPEEDS),
                            [&](double a, double b) { return std::fabs(a - wanted) < std::fabs(b - wanted); });
}

// A snapshot leaves the coin field's draw buffer (over a megabyte) with the run being shown.
void Watch::keepSnapshot() {
  std::vector<float> draw = std::exchange(run_.coins.matrices, {});
  snapshots_.push_back({cursor_, run_});
  run_.coins.matrices = std::move(draw);
}

void Watch::restore(const Snapshot& s) {
  // Snapshots hold an empty draw buffer, so the live one is set aside before the assignment would
  // replace it.
  std::vector<float> draw = std::move(run_.coins.matrices);
  run_ = s.run;
  run_.coins.matrices = std::move(draw);
  cursor_ = s.at;
  owed_ = 0;
}

}  // namespace vz
