// The session: the state machine, the run the player plays, statistics, achievements, settings and
// the frame clock. The page hands it stored settings, input and time; it answers with a frame
// description and events.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vz/camera.h"
#include "vz/events.h"
#include "vz/frame.h"
#include "vz/ghost.h"
#include "vz/input.h"
#include "vz/profile.h"
#include "vz/replay.h"
#include "vz/run.h"
#include "vz/watch.h"
#include "vz/world.h"

namespace vz {

enum class State { Loading, Menu, Play, Pause, Dying, Over, Watch };
inline constexpr std::array<std::string_view, 7> STATES = {"loading", "menu", "play", "pause", "dying", "over", "watch"};
inline const char* stateName(State s) { return STATES[static_cast<size_t>(s)].data(); }

// What the page's keys and buttons ask of the session; which key asks what is the page's business.
// pause: pause or resume a run. play: the same, or start one from the menu or game-over card.
// start: start from the menu or game-over card. again: start from the game-over card.
inline constexpr std::array<std::string_view, 8> COMMANDS = {"pause",  "play",    "start",   "again",
                                                             "camera", "zoomIn", "zoomOut", "fps"};

// The page query options the core acts on.
struct PageOptions {
  std::string seed = "genesis";  // world seed
  bool test = false;             // scripted mode
  bool classic = false;
  bool autoMode = false;         // the autopilot steers (the page's `auto` option)
};

// What the player set in the menu when a run starts.
struct MenuChoices {
  double sens = 1;
  bool music = true, sound = true, ghost = true;
  std::string gfx = "auto";
};

struct StartOptions {
  std::optional<double> seed{}, x{}, z{}, heading{};
  std::optional<int> len{};
};

class Session {
 public:
  Session(PageOptions options, const StoredValues& stored);

  // The valley, generated and built by the page's boot; the camera rig comes with it. Until then the
  // ground is flat at height 0 and the camera a plain chase view.
  void useWorld(std::shared_ptr<World> world);
  // Boot finished: the menu shows over the snake parked by the plaza.
  void booted();
  void menu();
  // Refused while loading. Options out of range are brought in: a length into 1..lenCap, a start
  // point that is not finite to the default, one past the firewall to the firewall.
  void start(const StartOptions& opts, const MenuChoices& choices, double wallMs);
  void togglePause();
  // The pause card's MENU: the music pause clears, the run is abandoned.
  void quit();
  void earn(const std::string& id);
  // The camera's next view; stored and announced. Only in play.
  void cycleView();
  // What a command (one of COMMANDS, whatever key or button the player bound to it) does in the
  // current state: pause, view and zoom act at once; "start" and "fps" are returned for the page to
  // carry out (they need its menu and its meter); otherwise "", also for a name that is no command.
  std::string_view command(std::string_view name);
  // The camera zoom, clamped to its limits and stored; ignored before the camera rig exists.
  void setZoom(double z);
  void zoomBy(double f) { setZoom(zoom * f); }
  // The menu's Music box changed: stored at once.
  void musicBox(bool on);
  // Reduced motion: no camera shake and calmer lens changes, from now on.
  void setCalm(bool on);
  void setAspect(double aspect);
  // Ends the run (only in play).
  void die(const std::string& msg);
  // Advances the run by dt seconds (at most 10) in equal steps of at most a frame's 0.05 s; a dt
  // that is not a positive number does nothing.
  void step(double dt);
  // What the page's rigs hold, from its catalogue; used by the next run's villains.
  void useRigs(const RigCatalog& rigs) { run_.useRigs(rigs); }
  // A villain of that kind at (x, z) in the run: its index in the villain list, or nothing outside
  // a run, for a position that is not finite, or when the page could draw no more.
  std::optional<int> spawn(Kind kind, double x, double z);
  // The best run on this valley, to play alongside every run from the next start on: its score, or
  // nothing and why (a damaged record, one of another valley or version, or no valley yet). A refused
  // record leaves no ghost.
  std::optional<int> useGhost(std::span<const uint8_t> bytes, std::string& why);
  // The ghost's run while one plays alongside (the option is on and a best run is known).
  const Run* ghost() const { return ghost_ && profile.ghost ? &ghost_->run() : nullptr; }
  // A digest of the run's state, for replays and the parity check.
  std::string digest() const;
  // The current or last run's replay record, or nothing and why.
  std::optional<std::vector<uint8_t>> record(std::string& why) const;
  // Watching a record: played through once and checked first, then shown from its start in the
  // watch state. Refused while loading; nothing, and why, for a record that is damaged, of another
  // valley or that ends elsewhere than it says. Whatever the watched run does, the player's
  // statistics, bests and achievements stay as they are. Leaving: menu().
  std::optional<RunSummary> watch(std::span<const uint8_t> bytes, std::string& why);
  void watchPause(bool paused);
  void watchSpeed(double speed);
  void watchSeek(double t);
  const Watch* watching() const { return state == State::Watch ? &*watch_ : nullptr; }
  // One display refresh: clamps the frame time, steps (unless scripted), draws, meters the frame rate.
  void frame(double elapsed, double wallMs);
  // The per-frame drawing state: camera, longest length.
  void render(double dt, double wallMs);

  // Events since the last call, oldest first.
  std::vector<Event> takeEvents();
  // The run in play (or the last one, or the snake parked for the menu). Its state is its own: the
  // session reads it for the frame, the automation and tests read it and may set it up.
  const Run& run() const { return run_; }
  Run& run() { return run_; }

  State state = State::Loading;
  Profile profile;
  std::string level;  // graphics level in force: high, medium or low
  Input input;
  double zoom;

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
  void banner(const std::string& text, int ms, const std::string& color = DEFAULT_BANNER);
  void sound(Sound name);
  void over();
  void meterFrameRate(double dt);
  // One run step of at most a frame's time, and what the run said in it.
  void stepOnce(double dt);
  void hear(std::vector<RunNote> notes);
  void hearWatched();
  // The villains' sounds of this frame; dropped when not `audible`.
  void voice(Run& run, bool audible);
  void announceWatch();
  Viewpoint viewpoint() const;
  void packHud(const Run& run);

  PageOptions options_;
  std::shared_ptr<World> world_;
  Run run_;
  std::optional<Ghost> ghost_;
  Recorder recorder_;
  std::optional<Watch> watch_;
  std::string worldDigest_;  // of the valley in use, for the records
  double steadyDt_ = 0;      // the frame time held while frames keep close to it
  std::vector<std::string> runAchs_;  // earned in this run, for the game-over card
  int maxLen_ = 0;                    // the longest the body was in a drawn frame of this run
  std::string storedView_;
  bool calm_ = false;
  std::vector<Event> events_;
  double fpsTime_ = 0;
  int fpsFrames_ = 0, slowWindows_ = 0;
  // What the HUD shows, as numbers: texts are made only for the values that changed.
  struct HudValues {
    long long score, best;
    int len, girthPercent, mined, combo;  // girthPercent -1: no excess girth to show
    bool speedmine, halving;
    unsigned powerUps;  // bit i: PU[i] is on
    std::optional<long long> ghostLead;  // the score less the ghost's at the same run time
    bool operator==(const HudValues&) const = default;
  };
  std::optional<HudValues> lastHud_;  // the values last handed over
};

}  // namespace vz
