/*
 * Builds a valley from a text seed and prints a JSON description of it. The arguments are read to
 * the end first, so bad input returns 2 before a world is built. The finished world is then summed
 * up as counts, short lists and grid digests, and the same world is sampled at each point asked
 * for. The ordered JSON type keeps keys in the order they are set, so the order of statements is
 * the order of the output.
 */
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "vz/world.h"
#include "world_commands.h"

namespace {

using json = nlohmann::ordered_json;

int worldUsage(const std::string& problem) {
  std::cerr << "vorna world: " << problem << "\nusage: vorna world [--seed S] [--probe X,Z [X,Z ...]]\n";
  return 2;
}

// Splits at the first comma: "12,-3.5" gives x 12 and z -3.5, while "1,2,3" leaves "2,3" for z and
// is refused.
std::optional<vz::Vec2> point(const std::string& text) {
  auto comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  std::string xs = text.substr(0, comma), zs = text.substr(comma + 1);
  char *ex = nullptr, *ez = nullptr;
  double x = std::strtod(xs.c_str(), &ex), z = std::strtod(zs.c_str(), &ez);
  // strtod reads an empty part as 0 with nothing left over, so ",5" needs the empty() tests; it
  // also accepts "inf" and "nan", which isfinite turns away.
  if (xs.empty() || zs.empty() || *ex || *ez || !std::isfinite(x) || !std::isfinite(z)) return std::nullopt;
  return vz::Vec2{x, z};
}

json probe(const vz::World& w, vz::Vec2 p) {
  vz::Surface s = w.surface(p.x, p.z);
  // A deck index below 0 means the surface is not a deck, and lane is then null.
  return {{"x", p.x},
          {"z", p.z},
          {"height", w.height(p.x, p.z)},
          {"laneDist", w.laneDist(p.x, p.z)},
          {"isWater", w.isWater(p.x, p.z)},
          {"forest", w.sample(w.forest, p.x, p.z)},
          {"surface",
           {{"y", s.y},
            {"kind", vz::surfaceKindName(s.kind)},
            {"lane", s.deck >= 0 ? json(w.lanes[w.decks[s.deck].lane].name) : json(nullptr)}}}};
}

json summary(const vz::World& w) {
  json out = {{"seed", w.seed}};
  for (const auto& l : w.lanes)
    out["lanes"].push_back({{"name", l.name}, {"kind", vz::laneKindName(l.kind)}, {"points", l.pts.size()}});
  for (const auto& s : w.streams) out["streams"].push_back(s.size());
  // Set before the loop so that the key is there even with no junctions; lanes, streams and decks
  // get their key with their first entry.
  out["junctions"] = json::array();
  for (const auto& j : w.roadNet.junctions)
    out["junctions"].push_back({{"x", j.x}, {"z", j.z}, {"h", j.h}, {"arms", j.arms.size()}});
  for (const auto& d : w.decks)
    out["decks"].push_back({{"x", d.x}, {"z", d.z}, {"lane", w.lanes[d.lane].name}, {"len", d.len}, {"wid", d.wid},
                            {"y", d.y}, {"tunnel", d.tunnel}, {"stream", d.stream}});
  out["issues"] = json::array();
  for (const auto& i : w.roadNet.issues)
    out["issues"].push_back({{"type", i.type}, {"msg", i.msg}, {"at", {i.at.x, i.at.z}}});
  out["colliders"] = w.colliders.size();
  out["occluders"] = w.occluders.size();
  out["coinSpots"] = w.coinSpots.size();
  out["homes"] = {{"banker", w.homes.banker.size()},
                  {"dig", w.homes.dig.size()},
                  {"printer", w.homes.printer.size()},
                  {"irs", w.homes.irs.size()}};
  out["placements"] = json::array();
  for (const auto& g : w.propGroups)
    out["placements"].push_back({{"library", g.library}, {"name", g.name}, {"count", g.count}});
  // One digest stands for a whole grid, which keeps the output short yet comparable between
  // builds.
  out["grids"] = {{"H", vz::gridDigest(std::span<const float>(w.H))},
                  {"water", vz::gridDigest(std::span<const uint8_t>(w.water))},
                  {"forest", vz::gridDigest(std::span<const float>(w.forest))},
                  {"laneD", vz::gridDigest(std::span<const float>(w.laneD))}};
  return out;
}

}  // namespace

int worldCommand(const std::vector<std::string>& args) {
  std::string seed = "genesis";
  std::vector<vz::Vec2> probes;
  bool probing = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--seed") {
      if (i + 1 >= args.size()) return worldUsage("--seed takes a text");
      seed = args[++i];
      // A seed ends the list of points: a point after it needs a new --probe, which adds to those
      // already read.
      probing = false;
    } else if (args[i] == "--probe") {
      probing = true;
    } else if (probing) {
      auto p = point(args[i]);
      if (!p) return worldUsage("a probe is X,Z with two finite numbers, not \"" + args[i] + "\"");
      probes.push_back(*p);
    } else {
      return worldUsage("unknown argument \"" + args[i] + "\"");
    }
  }
  vz::World w(seed);
  w.build();
  json out = summary(w);
  if (!probes.empty()) {
    out["probes"] = json::array();
    for (vz::Vec2 p : probes) out["probes"].push_back(probe(w, p));
  }
  // The seed is raw command-line text and may not be valid UTF-8; with replace, dump puts a
  // substitute character where it would otherwise throw.
  std::cout << out.dump(1, ' ', false, json::error_handler_t::replace) << "\n";
  return 0;
}
