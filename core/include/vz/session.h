// The session: state machine, runs, statistics, achievements, settings and the frame clock.
// The page hands it stored settings, input and time; it answers with a frame description and events.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vz/camera.h"
#include "vz/frame.h"
#include "vz/rng.h"
#include "vz/rules.h"
#include "vz/sim.h"
#include "vz/world.h"

namespace vz {

enum class State { Loading, Menu, Play, Pause, Dying, Over };
inline constexpr std::array<std::string_view, 6> STATES = {"loading", "menu", "play", "pause", "dying", "over"};
inline const char* stateName(State s) { return STATES[static_cast<size_t>(s)].data(); }

// The short keys of the values kept in the page's storage under "vn3d.".
inline constexpr std::array<std::string_view, 8> STORED_KEYS = {"gfx",   "zoom", "sens", "music",
                                                                "sound", "stats", "achs", "view"};

// The page query options the core acts on.
struct PageOptions {
  std::string seed = "genesis";  // world seed
  bool test = false;             // scripted mode
  bool classic = false;
};

// Raw texts of the stored "vn3d.*" values, by short key; a key is absent when nothing (readable) is stored.
using StoredValues = std::map<std::string, std::string>;

// The player's settings, statistics and achievements, parsed from storage with defaults for anything
// missing or malformed.
struct Profile {
  struct Stats {
    double games = 0, totalCoins = 0, bestScore = 0, longest = 0, bestCombo = 1, kills = 0, coils = 0, time = 0;
  };
  std::string gfx = "auto";
  double zoom = 1, sens = 1;
  bool music = true, sound = true;
  Stats stats;
  std::vector<std::string> achs;

  static Profile parse(const StoredValues& stored);
};

// What the player set in the menu when a run starts.
struct MenuChoices {
  double sens = 1;
  bool music = true, sound = true;
  std::string gfx = "auto";
};

struct StartOptions {
  std::optional<double> seed{}, x{}, z{}, heading{};
  std::optional<int> len{};
};

// The input record.
struct Input {
  double turn = 0;  // +1 left, −1 right
  bool sprint = false;
};

// One thing for the page to do, in order: {"kind": ..., ...}.
using Event = nlohmann::json;

class Session {
 public:
  Session(PageOptions options, const StoredValues& stored);

  // The valley, generated and built by the page's boot; the camera rig comes with it. Until then the
  // ground is flat at height 0 and the camera a plain chase view.
  void useWorld(std::shared_ptr<World> world);
  // Boot finished: the menu shows over the parked placeholder snake.
  void booted();
  void menu();
  void start(const StartOptions& opts, const MenuChoices& choices, double wallMs);
  void togglePause();
  // The pause card's MENU: the music pause clears, the run is abandoned.
  void quit();
  void earn(const std::string& id);
  // The camera's next view; stored and announced. Only in play.
  void cycleView();
  // What a command key (a key code, or a gamepad button as PadStart, PadView, PadZoomIn, PadZoomOut)
  // does in the current state: pause, view and zoom act at once; "start" and "fps" are returned for
  // the page to carry out (they need its menu and its meter); otherwise "".
  std::string_view key(std::string_view code);
  // The camera zoom, clamped to its limits and stored; ignored before the camera rig exists.
  void setZoom(double z);
  void zoomBy(double f) { setZoom(zoom * f); }
  // The menu's Music box changed: stored at once.
  void musicBox(bool on);
  void setAspect(double aspect);
  void die(const std::string& msg);
  void step(double dt);
  // One display refresh: clamps the frame time, steps (unless scripted), draws, meters the frame rate.
  void frame(double elapsed, double wallMs);
  // The per-frame drawing state: camera, longest length.
  void render(double dt, double wallMs);

  // Events since the last call, oldest first.
  std::vector<Event> takeEvents();

  State state = State::Loading;
  double t = 0;
  Profile profile;
  std::string level;  // graphics level in force: high, medium or low
  Input input;
  double zoom;

  // Run fields.
  ZivorSim sim;
  Rng rnd{1};
  Score score;
  std::array<double, PU.size()> active{};
  double burn = 0, deadT = 0;
  std::optional<std::string> cause;
  std::vector<std::string> runAchs;
  int cuts = 0, maxLen = 0;

  std::optional<CameraRig> rig;
  // Camera pose for this frame.
  std::array<double, 3> camPos{}, camTarget{};
  double fov = 60;
  // What the page reads after each frame; rewritten by render.
  Frame frameData;

 private:
  void emit(Event e);
  void setState(State s);
  void store(const std::string& key, const nlohmann::json& value);
  void storeText(const std::string& key, const std::string& text);
  void banner(const std::string& text, int ms, const std::string& color = "#ffe36b");
  void sound(const std::string& name);
  void over();
  void meterFrameRate(double dt);
  void moveStandIn(double dt);
  double ground(double x, double z, double prevY) const;
  void pack();
  // The snake's drawn body and its power-up looks; `looksT`: the page's clock in seconds.
  void packSnake(double looksT);
  void packHud();

  PageOptions options_;
  std::shared_ptr<World> world_;
  std::string storedView_;
  std::vector<Event> events_;
  double fpsTime_ = 0;
  int fpsFrames_ = 0, slowWindows_ = 0;
  std::optional<Event> lastHud_;  // the HUD texts last handed over
};

}  // namespace vz
