// The embind surface: registration only. Adapters live beside it; the page's friendly calls in game/js/core.js.
#include <emscripten/bind.h>

#include "session_adapter.h"
#include "tables_adapter.h"
#include "vz/replay.h"

using namespace emscripten;

// The quoted names are what JavaScript calls, so changing one changes the page's interface, while
// renaming a C++ method does not. useWorld takes a WorldHandle, a class this block does not
// register: embind refuses the call unless the module also carries a registration for it, such as
// the one in world_bindings.cpp.
EMSCRIPTEN_BINDINGS(vorna_core) {
  function("tables", &tablesJson);
  // What a record's bytes say of themselves, not played again: its JSON, or {"error": why}.
  function("recordInfo", +[](const std::string& bytes) {
    // The span from recordBytes points into the argument, so it holds only while this lambda runs.
    vz::Decoded d = vz::decode(recordBytes(bytes), vz::gameVersion());
    // The record is tested before it is dereferenced; when it is empty, d.error becomes the text
    // under "error".
    return (d.record ? vz::recordJson(*d.record) : nlohmann::ordered_json{{"error", d.error}}).dump();
  });

  // The constructor's two strings are the options and the stored values, both JSON text. The
  // object lives on the wasm heap, so the page has to call delete() on it when done.
  class_<SessionHandle>("Session")
      .constructor<std::string, std::string>()
      .function("useWorld", &SessionHandle::useWorld)
      .function("booted", &SessionHandle::booted)
      .function("menu", &SessionHandle::menu)
      .function("start", &SessionHandle::start)
      .function("togglePause", &SessionHandle::togglePause)
      .function("cycleView", &SessionHandle::cycleView)
      .function("command", &SessionHandle::command)
      .function("zoomBy", &SessionHandle::zoomBy)
      .function("setZoom", &SessionHandle::setZoom)
      .function("musicBox", &SessionHandle::musicBox)
      .function("setCalm", &SessionHandle::setCalm)
      .function("setAspect", &SessionHandle::setAspect)
      .function("quit", &SessionHandle::quit)
      .function("setInput", &SessionHandle::setInput)
      .function("step", &SessionHandle::step)
      .function("frame", &SessionHandle::frame)
      .function("render", &SessionHandle::render)
      .function("useRigs", &SessionHandle::useRigs)
      .function("useGhost", &SessionHandle::useGhost)
      .function("spawn", &SessionHandle::spawn)
      .function("takeEvents", &SessionHandle::takeEvents)
      .function("snap", &SessionHandle::snap)
      .function("record", &SessionHandle::record)
      .function("watch", &SessionHandle::watch)
      .function("watchPause", &SessionHandle::watchPause)
      .function("watchSpeed", &SessionHandle::watchSpeed)
      .function("watchSeek", &SessionHandle::watchSeek)
      .function("layout", &SessionHandle::layout)
      .function("zoom", &SessionHandle::zoom);
}
