// The embind surface: registration only. Adapters live beside it; the page's friendly calls in game/js/core.js.
#include <emscripten/bind.h>

#include "vz/rng.h"

using namespace emscripten;

EMSCRIPTEN_BINDINGS(vorna_core) {
  function("hashStr", +[](const std::string& s) { return vz::hashStr(std::string_view(s)); });
}
