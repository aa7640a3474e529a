/*
 * Reads a JSON object of libraries, each an object of props with a size [x, y, z], and looks sizes
 * up by library and prop name. Parsing is all or nothing: the first bad entry fills error and no
 * catalogue is returned.
 */
#include <cmath>
#include <nlohmann/json.hpp>

#include "vz/world.h"

namespace vz {

// The pointer leads into the catalogue itself, so it must not outlive it.
const PropSize* PropCatalog::find(const std::string& library, const std::string& name) const {
  auto lib = libraries.find(library);
  if (lib == libraries.end()) return nullptr;
  auto p = lib->second.find(name);
  return p == lib->second.end() ? nullptr : &p->second;
}

std::optional<PropCatalog> PropCatalog::parse(std::string_view text, std::string& error) {
  // With false as the last argument, bad JSON comes back as a discarded value instead of an
  // exception.
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "prop catalogue: not a JSON object";
    return std::nullopt;
  }
  PropCatalog cat;
  for (const auto& [library, props] : doc.items()) {
    if (!props.is_object()) {
      error = "prop catalogue: library \"" + library + "\" is not an object";
      return std::nullopt;
    }
    auto& lib = cat.libraries[library];
    for (const auto& [name, size] : props.items()) {
      bool ok = size.is_array() && size.size() == 3;
      // ok in the loop condition keeps a value that is not a three-element array from being
      // indexed.
      for (size_t i = 0; ok && i < 3; ++i) ok = size[i].is_number() && std::isfinite(size[i].get<double>());
      if (!ok) {
        error = "prop catalogue: " + library + "/" + name + " needs a size [x, y, z]";
        return std::nullopt;
      }
      lib[name] = {size[0].get<double>(), size[1].get<double>(), size[2].get<double>()};
    }
  }
  return cat;
}

}  // namespace vz
