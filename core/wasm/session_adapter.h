// The session as the page sees it: JSON for rare calls and events, a frame layout of views for the
// per-frame numbers.
#pragma once

#include <emscripten/val.h>
#include <span>
#include <string>

#include "vz/session.h"
#include "world_adapter.h"

// Bytes the page handed over as a string.
inline std::span<const uint8_t> recordBytes(const std::string& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

class SessionHandle {
 public:
  SessionHandle(const std::string& optionsJson, const std::string& storedJson);

  void useWorld(const WorldHandle& world) { s_.useWorld(world.shared()); }
  void booted() { s_.booted(); }
  void menu() { s_.menu(); }
  void start(const std::string& optsJson, const std::string& choicesJson, double epochMs);
  void togglePause() { s_.togglePause(); }
  void cycleView() { s_.cycleView(); }
  std::string command(const std::string& name) { return std::string(s_.command(name)); }
  void zoomBy(double f) { s_.zoomBy(f); }
  void setZoom(double z) { s_.setZoom(z); }
  void musicBox(bool on) { s_.musicBox(on); }
  void setCalm(bool on) { s_.setCalm(on); }
  void setAspect(double aspect) { s_.setAspect(aspect); }
  void quit() { s_.quit(); }
  // mode: an index into STEER_MODES; a pointer coordinate that is not a number means no pointer.
  void setInput(double turn, bool sprint, int mode, double mouseX, double mouseY) {
    auto steer = mode >= 0 && mode < static_cast<int>(vz::STEER_MODES.size()) ? static_cast<vz::SteerMode>(mode)
                                                                               : vz::SteerMode::Keys;
    s_.input.set(turn, sprint, steer, mouseX, mouseY);
  }
  void step(double dt) { s_.step(dt); }
  void frame(double elapsed, double pageMs) { s_.frame(elapsed, pageMs); }
  void render(double dt, double pageMs) { s_.render(dt, pageMs); }

  // The best run on this valley as the ghost of every run from the next start on: {"best": score},
  // or {"error": why} and no ghost.
  std::string useGhost(const std::string& bytes);
  // "" or why the catalogue was refused.
  std::string useRigs(const std::string& catalogueJson);
  // {"index": i} or {"error": why}.
  std::string spawn(const std::string& kind, double x, double z);
  std::string takeEvents();
  std::string snap() const;
  // The current or last run's record as a Uint8Array, or why there is none as a string.
  emscripten::val record() const;
  // A record's bytes (a Uint8Array arrives as a string of bytes) to watch: its summary as JSON,
  // or {"error": why}.
  std::string watch(const std::string& bytes);
  void watchPause(bool paused) { s_.watchPause(paused); }
  void watchSpeed(double speed) { s_.watchSpeed(speed); }
  void watchSeek(double t) { s_.watchSeek(t); }
  // Where the frame's slots and arrays live in wasm memory; fixed once the world is in use.
  std::string layout() const { return s_.frameData.layout().dump(); }
  double zoom() const { return s_.zoom; }

 private:
  nlohmann::json villains() const;

  vz::Session s_;
};
