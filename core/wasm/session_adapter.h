// The session as the page sees it: JSON for rare calls and events, raw views for bulk data.
#pragma once

#include <string>
#include <vector>

#include "vz/session.h"
#include "world_adapter.h"

class SessionHandle {
 public:
  SessionHandle(const std::string& optionsJson, const std::string& storedJson);

  void useWorld(const WorldHandle& world) {
    world_ = world.shared();
    s_.useWorld(world_);
  }
  void booted() { s_.booted(); pack(); }
  void menu() { s_.menu(); }
  void start(const std::string& optsJson, const std::string& choicesJson, double epochMs);
  void togglePause() { s_.togglePause(); }
  void cycleView() { s_.cycleView(); }
  void setAspect(double aspect) { s_.setAspect(aspect); }
  void quit() { s_.quit(); }
  void setInput(double turn, bool sprint) { s_.input = {turn, sprint}; }
  void step(double dt) { s_.step(dt); }
  void frame(double elapsed, double pageMs) { s_.frame(elapsed, pageMs); pack(); }
  void render(double dt, double pageMs) { s_.render(dt, pageMs); pack(); }

  std::string takeEvents();
  std::string hud() const { return s_.hud().dump(); }
  std::string snap() const;
  std::string state() const { return vz::stateName(s_.state); }
  double zoom() const { return s_.zoom; }

  // Views on wasm memory, valid until the next frame or render: body points as (x, y, z, gap) floats,
  // the camera as (position xyz, target xyz, fov) doubles.
  uintptr_t bodyPtr() const { return reinterpret_cast<uintptr_t>(body_.data()); }
  int bodyCount() const { return static_cast<int>(body_.size() / 4); }
  uintptr_t cameraPtr() const { return reinterpret_cast<uintptr_t>(camera_.data()); }
  // The occluders whose fading changed this frame, as (occluder index, scale) floats.
  uintptr_t fadesPtr() const { return reinterpret_cast<uintptr_t>(fades_.data()); }
  int fadeCount() const { return static_cast<int>(fades_.size() / 2); }

 private:
  void pack();

  vz::Session s_;
  std::vector<float> body_;
  std::vector<double> camera_ = std::vector<double>(7);
  std::vector<float> fades_;
  std::shared_ptr<vz::World> world_;
};
