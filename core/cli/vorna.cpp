// vorna: the core on the command line. Every command prints JSON.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "vz/digest.h"
#include "vz/rng.h"
#include "world_commands.h"

namespace {

using nlohmann::json;

// Writes to standard error and gives 2, so a command can return it directly as the exit status and
// standard output holds results only.
int usage() {
  std::cerr << "usage: vorna hash TEXT\n"
               "       vorna rng --seed S --count N\n"
               "       vorna digests\n"
               "       vorna world [--seed S] [--probe X,Z [X,Z ...]]\n"
               "       vorna map [--seed S] --out FILE.png\n"
               "       vorna run [--seed TEXT] --run N --seconds S [--dt 1/60] [--record FILE]\n"
               "       vorna stuck [--seed TEXT] --run N --seconds S [--dt 1/60]\n"
               "       vorna replay FILE [--props CATALOG.json]\n";
  return 2;
}

std::optional<double> number(const char* text) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  // Both tests are needed: end == text catches text with no number in it, empty text included, and
  // *end catches leftovers, so "12" passes and "12x" does not.
  if (end == text || *end) return std::nullopt;
  return v;
}

int hash(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage();
  std::cout << vz::hashStr(std::string_view(args[0])) << "\n";
  return 0;
}

int rng(const std::vector<std::string>& args) {
  std::optional<double> seed, count;
  // Reads flag and value in pairs. A last word without a partner is not looked at here; the odd
  // size fails the check below. A repeated flag keeps its last value.
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--seed") seed = number(args[i + 1].c_str());
    else if (args[i] == "--count") count = number(args[i + 1].c_str());
    else return usage();
  }
  if (args.size() % 2 || !seed || !count || *count < 0 || *count > 1e7) {
    std::cerr << "vorna rng: --seed takes a number, --count a whole number up to 10000000\n";
    return 2;
  }
  vz::Rng r(*seed);
  json out = json::array();
  // One generator makes all the draws, so the array's order is the draw order; a count of 0 prints
  // [].
  for (long i = 0; i < static_cast<long>(*count); ++i) out.push_back(r.next());
  std::cout << out.dump() << "\n";
  return 0;
}

// The parity digests, compared with the wasm build's by the parity test.
int digests(const std::vector<std::string>& args) {
  if (!args.empty()) return usage();
  json out = json::object();
  // This json type sorts an object's keys, so the output is ordered by name, not in the list's
  // order.
  for (const auto& [name, digest] : vz::parityDigests()) out[name] = digest;
  std::cout << out.dump() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string cmd = argv[1];
  // argc is at least 2 here; with a command and nothing after it the range is empty.
  std::vector<std::string> args(argv + 2, argv + argc);
  if (cmd == "hash") return hash(args);
  if (cmd == "rng") return rng(args);
  if (cmd == "digests") return digests(args);
  if (cmd == "world") return worldCommand(args);
  if (cmd == "map") return mapCommand(args);
  if (cmd == "run") return runCommand(args);
  if (cmd == "stuck") return stuckCommand(args);
  if (cmd == "replay") return replayCommand(args);
  return usage();
}
