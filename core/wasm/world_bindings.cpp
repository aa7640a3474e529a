// The valley for the page: registration only; the adapter is in world_adapter.h.
#include <emscripten/bind.h>

#include "world_adapter.h"

using namespace emscripten;

EMSCRIPTEN_BINDINGS(vorna_world) {
  class_<WorldHandle>("World")
      .constructor<std::string>()
      .function("build", &WorldHandle::build);
}
