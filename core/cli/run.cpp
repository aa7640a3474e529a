// `vorna run`: an autopilot run played headless in the native core, summed up as JSON.
// `vorna stuck`: autopilot runs one after another for a stretch of play, with every time the head was
// held in place and the key, if any, that a player could have freed it with.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sys/resource.h>

#include "vz/escape.h"
#include "vz/input.h"
#include "vz/session.h"
#include "world_commands.h"

namespace {

using json = nlohmann::ordered_json;

constexpr double kMaxSeconds = 24 * 3600;
// A head that stays within kHoldReach of where it is for kHoldSeconds is held; the next hold counts
// only once the head has got ESCAPE_DISTANCE away from this one.
constexpr double kHoldReach = 0.5, kHoldSeconds = 3, kEscapeSeconds = 8;

int runUsage(const std::string& command, const std::string& problem) {
  std::cerr << "vorna " << command << ": " << problem << "\nusage: vorna " << command
            << " [--seed TEXT] --run N --seconds S [--dt 1/60] [--start X,Z,HEADING]"
            << (command == "run" ? " [--record FILE]\n" : "\n")
            << "  --run a number, --seconds above 0 and up to 86400, --dt above 0 and up to 0.05 (a/b or decimal),\n"
               "  --start the head's start point and heading (default: the run's own start)\n";
  if (command == "run") std::cerr << "  --record the run's replay record, written to FILE\n";
  return 2;
}

std::optional<double> number(const std::string& text) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "1/60" or "0.0166".
std::optional<double> fraction(const std::string& text) {
  auto slash = text.find('/');
  if (slash == std::string::npos) return number(text);
  auto a = number(text.substr(0, slash)), b = number(text.substr(slash + 1));
  if (!a || !b || *b == 0) return std::nullopt;
  return *a / *b;
}

long peakRssKiB() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return use.ru_maxrss;
}

// "x,z,heading", all finite.
std::optional<std::array<double, 3>> startAt(const std::string& text) {
  std::array<double, 3> v{};
  size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    size_t comma = i < 2 ? text.find(',', from) : text.size();
    if (comma == std::string::npos) return std::nullopt;
    auto n = number(text.substr(from, comma - from));
    if (!n) return std::nullopt;
    v[i] = *n;
    from = comma + 1;
  }
  return v;
}

bool finite(const vz::Session& s) {
  const auto& sim = s.run().sim;
  auto all = [](std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
  };
  if (!all({sim.x, sim.y, sim.z, sim.heading, sim.girth})) return false;
  for (const vz::Villain& v : s.run().villains.list)
    if (!all({v.x, v.y, v.z, v.heading, v.t, v.dazed, v.printerY, v.boardY, v.badge})) return false;
  for (const vz::Coin& c : s.run().coins.coins)
    if (!all({c.x, c.y, c.z})) return false;
  return true;
}

struct RunPlan {
  std::string seed = "genesis";
  double run = 0, seconds = 0, dt = 1.0 / 60;
  vz::StartOptions start;
  std::string recordTo;
};

// The options both commands take; what is wrong with them, if anything.
std::optional<std::string> parsePlan(const std::vector<std::string>& args, RunPlan& plan) {
  std::optional<double> run, seconds, dt = plan.dt;
  if (args.size() % 2) return "every option takes a value";
  for (size_t i = 0; i < args.size(); i += 2) {
    const std::string& key = args[i];
    const std::string& value = args[i + 1];
    if (key == "--seed") plan.seed = value;
    else if (key == "--run") run = number(value);
    else if (key == "--seconds") seconds = number(value);
    else if (key == "--dt") dt = fraction(value);
    else if (key == "--record") plan.recordTo = value;
    else if (key == "--start") {
      auto at = startAt(value);
      if (!at) return "--start takes X,Z,HEADING";
      plan.start.x = (*at)[0], plan.start.z = (*at)[1], plan.start.heading = (*at)[2];
    } else return "unknown option " + key;
  }
  if (!run) return "--run needs a number";
  if (!seconds || *seconds <= 0 || *seconds > kMaxSeconds) return "--seconds is out of range";
  if (!dt || *dt <= 0 || *dt > 0.05) return "--dt is out of range";
  plan.run = *run, plan.seconds = *seconds, plan.dt = *dt;
  plan.start.seed = *run;
  return std::nullopt;
}

bool writeRecord(const vz::Session& s, const std::string& path) {
  std::string why;
  auto bytes = s.record(why);
  if (!bytes) {
    std::cerr << "vorna run: no record: " << why << "\n";
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  if (!out.flush()) {
    std::cerr << "vorna run: could not write the record to " << path << "\n";
    return false;
  }
  return true;
}

// A session on the plan's valley, in play from the plan's start; without the autopilot, a held run
// can be tried by keys.
vz::Session playing(const RunPlan& plan, bool autopilot) {
  auto world = std::make_shared<vz::World>(plan.seed);
  world->build();
  vz::PageOptions page;
  page.seed = plan.seed;
  page.autoMode = autopilot;
  vz::Session s(page, {});
  s.useWorld(world);
  s.booted();
  s.start(plan.start, {}, 0);
  return s;
}

// Watches the head for holds.
class HoldWatch {
 public:
  explicit HoldWatch(double dt) : window_(std::lround(kHoldSeconds / dt)) {}

  // The head's new place; true when it makes a new hold.
  bool held(double x, double z) {
    if (hold_) {
      if (std::hypot(x - hold_->x, z - hold_->z) < vz::ESCAPE_DISTANCE) return false;
      hold_.reset();
    }
    recent_.push_back({x, z});
    if (static_cast<long>(recent_.size()) > window_) recent_.pop_front();
    if (static_cast<long>(recent_.size()) < window_) return false;
    for (vz::Vec2 p : recent_)
      if (std::hypot(p.x - x, p.z - z) > kHoldReach) return false;
    hold_ = vz::Vec2{x, z};
    recent_.clear();
    return true;
  }

  // A new run: the last one's places say nothing about it.
  void restart() {
    recent_.clear();
    hold_.reset();
  }

 private:
  long window_;
  std::deque<vz::Vec2> recent_;
  std::optional<vz::Vec2> hold_;
};

}  // namespace

int runCommand(const std::vector<std::string>& args) {
  RunPlan plan;
  if (auto problem = parsePlan(args, plan)) return runUsage("run", *problem);
  vz::Session s = playing(plan, true);

  long steps = std::lround(plan.seconds / plan.dt), done = 0, events = 0;
  bool ok = true;
  for (; done < steps && s.state != vz::State::Over; ++done) {
    s.step(plan.dt);
    events += static_cast<long>(s.takeEvents().size());
    if (!(ok = finite(s))) break;
  }

  json out = {{"seed", plan.seed},
              {"run", plan.run},
              {"dt", plan.dt},
              {"steps", done},
              {"time", s.run().t},
              {"state", vz::stateName(s.state)},
              {"score", s.run().score.score},
              {"len", s.run().sim.len},
              {"girth", s.run().sim.girth},
              {"mined", s.run().score.mined},
              {"cuts", s.run().cuts},
              {"combo", s.run().score.combo},
              {"bestCombo", s.run().score.bestCombo},
              {"kills", s.run().score.kills},
              {"coils", s.run().score.coils},
              {"events", events},
              {"coins", s.run().coins.coins.size()},
              {"finite", ok},
              {"peakRssKiB", peakRssKiB()},
              {"digest", s.digest()}};
  std::cout << out.dump() << "\n";
  if (!plan.recordTo.empty() && !writeRecord(s, plan.recordTo)) return 1;
  return ok ? 0 : 1;
}

// Runs the autopilot for the plan's seconds of play; a run that ends is followed by the next (run
// number + 1) from the plan's start. Each hold is tried with what a player would press.
int stuckCommand(const std::vector<std::string>& args) {
  RunPlan plan;
  if (auto problem = parsePlan(args, plan)) return runUsage("stuck", *problem);
  if (!plan.recordTo.empty()) return runUsage("stuck", "unknown option --record");
  vz::Session s = playing(plan, false);
  const vz::Run& run = s.run();

  std::vector<int> scratch;
  HoldWatch watch(plan.dt);
  json holds = json::array();
  int runs = 1, heldForGood = 0;
  for (long i = 0, steps = std::lround(plan.seconds / plan.dt); i < steps; ++i) {
    if (s.state == vz::State::Over) {
      vz::StartOptions next = plan.start;
      next.seed = plan.run + runs++;
      s.start(next, {}, 0);
      watch.restart();
    }
    vz::autopilot(s.input, run.sim, run.coins, run.villains.list, run.t, scratch);
    s.step(plan.dt);
    s.takeEvents();
    if (!finite(s)) {
      std::cerr << "vorna stuck: the run's state is no longer finite\n";
      return 1;
    }
    if (s.state != vz::State::Play || !watch.held(run.sim.x, run.sim.z)) continue;
    auto freedBy = vz::escape(run, kEscapeSeconds, plan.dt);
    heldForGood += !freedBy;
    holds.push_back({{"run", plan.run + runs - 1},
                     {"t", run.t},
                     {"x", run.sim.x},
                     {"y", run.sim.y},
                     {"z", run.sim.z},
                     {"heading", run.sim.heading},
                     {"freedBy", freedBy ? json(freedBy->name) : json(nullptr)}});
  }
  json out = {{"seed", plan.seed},
              {"run", plan.run},
              {"seconds", plan.seconds},
              {"runs", runs},
              {"holds", holds},
              {"heldForGood", heldForGood}};
  std::cout << out.dump() << "\n";
  return 0;
}
