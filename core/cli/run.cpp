// `vorna run`: an autopilot run played headless in the native core, summed up as JSON.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sys/resource.h>

#include "vz/session.h"
#include "world_commands.h"

namespace {

using json = nlohmann::ordered_json;

constexpr double kMaxSeconds = 24 * 3600;

int runUsage(const std::string& problem) {
  std::cerr << "vorna run: " << problem
            << "\nusage: vorna run [--seed TEXT] --run N --seconds S [--dt 1/60] [--start X,Z,HEADING] [--record FILE]\n"
               "  --run a number, --seconds above 0 and up to 86400, --dt above 0 and up to 0.05 (a/b or decimal),\n"
               "  --start the head's start point and heading (default: the run's own start),\n"
               "  --record the run's replay record, written to FILE\n";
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
  const auto& sim = s.sim;
  auto all = [](std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
  };
  if (!all({sim.x, sim.y, sim.z, sim.heading, sim.girth})) return false;
  for (const vz::Villain& v : s.villains.list)
    if (!all({v.x, v.y, v.z, v.heading, v.t, v.dazed, v.printerY, v.boardY, v.badge})) return false;
  for (const vz::Coin& c : s.coins.coins)
    if (!all({c.x, c.y, c.z})) return false;
  return true;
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

}  // namespace

int runCommand(const std::vector<std::string>& args) {
  std::string seed = "genesis";
  std::optional<double> run, seconds, dt = 1.0 / 60;
  vz::StartOptions start;
  std::string recordTo;
  if (args.size() % 2) return runUsage("every option takes a value");
  for (size_t i = 0; i < args.size(); i += 2) {
    const std::string& key = args[i];
    const std::string& value = args[i + 1];
    if (key == "--seed") seed = value;
    else if (key == "--run") run = number(value);
    else if (key == "--seconds") seconds = number(value);
    else if (key == "--dt") dt = fraction(value);
    else if (key == "--record") recordTo = value;
    else if (key == "--start") {
      auto at = startAt(value);
      if (!at) return runUsage("--start takes X,Z,HEADING");
      start.x = (*at)[0], start.z = (*at)[1], start.heading = (*at)[2];
    } else return runUsage("unknown option " + key);
  }
  if (!run) return runUsage("--run needs a number");
  if (!seconds || *seconds <= 0 || *seconds > kMaxSeconds) return runUsage("--seconds is out of range");
  if (!dt || *dt <= 0 || *dt > 0.05) return runUsage("--dt is out of range");

  auto world = std::make_shared<vz::World>(seed);
  world->build();
  vz::PageOptions page;
  page.seed = seed;
  page.autoMode = true;
  vz::Session s(page, {});
  s.useWorld(world);
  s.booted();
  start.seed = *run;
  s.start(start, {}, 0);

  long steps = std::lround(*seconds / *dt), done = 0, events = 0;
  bool ok = true;
  for (; done < steps && s.state != vz::State::Over; ++done) {
    s.step(*dt);
    events += static_cast<long>(s.takeEvents().size());
    if (!(ok = finite(s))) break;
  }

  json out = {{"seed", seed},
              {"run", *run},
              {"dt", *dt},
              {"steps", done},
              {"time", s.t},
              {"state", vz::stateName(s.state)},
              {"score", s.score.score},
              {"len", s.sim.len},
              {"girth", s.sim.girth},
              {"mined", s.score.mined},
              {"cuts", s.cuts},
              {"combo", s.score.combo},
              {"bestCombo", s.score.bestCombo},
              {"kills", s.score.kills},
              {"coils", s.score.coils},
              {"events", events},
              {"coins", s.coins.coins.size()},
              {"finite", ok},
              {"peakRssKiB", peakRssKiB()},
              {"digest", s.digest()}};
  std::cout << out.dump() << "\n";
  if (!recordTo.empty() && !writeRecord(s, recordTo)) return 1;
  return ok ? 0 : 1;
}
