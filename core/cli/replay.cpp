// `vorna replay`: a run's record checked, played again through this core, and summed up as JSON.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "vz/replay.h"
#include "vz/world.h"
#include "world_commands.h"

namespace {

using json = nlohmann::ordered_json;

// Returns the exit status, so that a caller can report and leave in one statement; wrong usage
// exits with 2 instead.
int refuse(const std::string& why) {
  std::cerr << "vorna replay: " << why << "\n";
  return 1;
}

// The whole file, refused past the largest record before anything is read.
std::optional<std::vector<uint8_t>> readBounded(const std::string& path, std::string& why) {
  // With an error code the size query reports a missing file through ec instead of throwing.
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  // The comma expression stores the message first and then yields the empty optional that is
  // returned.
  if (ec) return why = "cannot read " + path + ": " + ec.message(), std::nullopt;
  if (size > vz::MAX_RECORD_BYTES)
    return why = "the record is too large (" + std::to_string(size) + " bytes; at most " +
                 std::to_string(vz::MAX_RECORD_BYTES) + ")",
           std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(size);
  // A read that comes up short sets the stream's fail state, so a file that shrank after it was
  // measured is refused rather than passed on with zeros at its end.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
    return why = "cannot read " + path, std::nullopt;
  return bytes;
}

// The valley as the record's run saw it: from its seed, with the props' sizes the page measured.
std::optional<std::shared_ptr<vz::World>> buildWorld(const std::string& seed, const std::string& propsPath,
                                                     std::string& why) {
  // Without a path the catalogue stays default-constructed, and the valley is built with that.
  vz::PropCatalog props;
  if (!propsPath.empty()) {
    std::ifstream in(propsPath);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto parsed = vz::PropCatalog::parse(text, why);
    if (!in || !parsed) return why = "props " + propsPath + ": " + (why.empty() ? "unreadable" : why), std::nullopt;
    props = *parsed;
  }
  auto world = std::make_shared<vz::World>(seed);
  world->build(props);
  return world;
}

}  // namespace

int replayCommand(const std::vector<std::string>& args) {
  // Only one or three arguments pass: FILE alone, or FILE --props CATALOG.json. Two, as when the
  // catalogue's name is left out, fail the even-count test.
  if (args.empty() || args.size() % 2 == 0 || (args.size() == 3 && args[1] != "--props") || args.size() > 3) {
    std::cerr << "usage: vorna replay FILE [--props CATALOG.json]\n"
                 "  CATALOG.json: the props' sizes the page built its valley with\n";
    return 2;
  }
  std::string why;
  auto bytes = readBounded(args[0], why);
  if (!bytes) return refuse(why);
  vz::Decoded decoded = vz::decode(*bytes, vz::gameVersion());
  if (!decoded.record) return refuse(decoded.error);
  // A reference into decoded, which therefore has to stay alive until the last message is
  // composed.
  const vz::Record& rec = *decoded.record;
  // The seed comes from the record itself, so the command needs no seed option.
  auto world = buildWorld(rec.start.worldSeed, args.size() == 3 ? args[2] : "", why);
  if (!world) return refuse(why);
  vz::Resimulated got = vz::resimulate(rec, **world);
  // An error here ends the command without a report. A digest that differs is handled further
  // down, after the JSON has been printed, so a caller gets the report and still sees exit status
  // 1.
  if (!got.error.empty()) return refuse(got.error);
  json out = vz::report(rec, got);
  out["bytes"] = bytes->size();
  std::cout << out.dump() << "\n";
  if (!got.matches)
    return refuse("the re-simulation ends in digest " + got.summary.digest + " (score " +
                  std::to_string(got.summary.score) + "), not the recorded " + rec.summary.digest + " (score " +
                  std::to_string(rec.summary.score) + ")");
  return 0;
}
