// The embind surface: registration only. Adapters live beside it; the page's friendly calls in game/js/core.js.
#include <emscripten/bind.h>

#include "session_adapter.h"
#include "tables_adapter.h"
#include "vz/rng.h"

using namespace emscripten;

EMSCRIPTEN_BINDINGS(vorna_core) {
  function("hashStr", +[](const std::string& s) { return vz::hashStr(std::string_view(s)); });
  function("parityDigests", &parityDigestsJson);
  function("tables", &tablesJson);

  class_<SessionHandle>("Session")
      .constructor<std::string, std::string>()
      .function("useWorld", &SessionHandle::useWorld)
      .function("booted", &SessionHandle::booted)
      .function("menu", &SessionHandle::menu)
      .function("start", &SessionHandle::start)
      .function("togglePause", &SessionHandle::togglePause)
      .function("cycleView", &SessionHandle::cycleView)
      .function("setAspect", &SessionHandle::setAspect)
      .function("fadesPtr", &SessionHandle::fadesPtr)
      .function("fadeCount", &SessionHandle::fadeCount)
      .function("quit", &SessionHandle::quit)
      .function("setInput", &SessionHandle::setInput)
      .function("step", &SessionHandle::step)
      .function("frame", &SessionHandle::frame)
      .function("render", &SessionHandle::render)
      .function("takeEvents", &SessionHandle::takeEvents)
      .function("hud", &SessionHandle::hud)
      .function("snap", &SessionHandle::snap)
      .function("state", &SessionHandle::state)
      .function("zoom", &SessionHandle::zoom)
      .function("bodyPtr", &SessionHandle::bodyPtr)
      .function("bodyCount", &SessionHandle::bodyCount)
      .function("cameraPtr", &SessionHandle::cameraPtr);
}
