// The session: state machine, runs, statistics, achievements, settings and the frame clock.
// The page hands it stored settings, input and time; it answers with a frame description and events.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vz/camera.h"
#include "vz/coins.h"
#include "vz/crates.h"
#include "vz/input.h"
#include "vz/frame.h"
#include "vz/replay.h"
#include "vz/rng.h"
#include "vz/rules.h"
#include "vz/sim.h"
#include "vz/villains.h"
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
  bool autoMode = false;         // the autopilot steers (the page's `auto` option)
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

// The coil glow for the snake view: the loop's centre and radius, and how close it is to closing (0..1).
struct LoopFx {
  double x, y, z, r, k;
};

// A body point filed in the body's 2 m grid.
struct BodyCell {
  int64_t key;
  int index;
  auto operator<=>(const BodyCell&) const = default;
};

// One thing for the page to do, in order: {"kind": ..., ...}.
using Event = nlohmann::json;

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
  // Ends the run (only in play); `v` is the villain whose touch ended it, if any.
  void die(const std::string& msg, Villain* v = nullptr);
  // Advances the run by dt seconds (at most 10) in equal steps of at most a frame's 0.05 s; a dt
  // that is not a positive number does nothing.
  void step(double dt);
  // One step of a record: the recorded dt and input instead of the input record.
  void replayStep(const StepInput& in);
  // The run as it stands, for its record.
  RunSummary summary() const;
  // The current or last run's record, or nothing and why.
  std::optional<std::vector<uint8_t>> record(std::string& why) const;
  // In auto mode the autopilot fills the input record; otherwise the page has filled it.
  void readInput();
  // What the page's rigs hold, from its catalogue; used by the next run's villains.
  void useRigs(const RigCatalog& rigs) { rigs_ = rigs; }
  // A villain of that kind at (x, z) in the run: its index in the villain list, or nothing outside
  // a run, for a position that is not finite, or when the page could draw no more.
  std::optional<int> spawn(Kind kind, double x, double z);
  // One event from the villains' update.
  void villainEvent(const VillainEvent& e);
  // The body point nearest (x, z) within r + 1.1 R, index >= minIdx, within 2.5 m of y when given; -1 if none.
  int bodyHit(double x, double z, double r, std::optional<double> y = std::nullopt, int minIdx = 0) const;
  // A digest of the run's state, for replays and the parity check.
  std::string digest() const;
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
  double laserT = 0, bullT = 0;
  int laserKills = 0;
  double eatFx = 0;                   // the eating pulse, 1 on each coin
  std::optional<LoopFx> loopFx;       // rewritten every step
  std::vector<Vec3> laserTargets;   // empty: no beams
  std::vector<BodyCell> bodyGrid;     // sorted by cell, then index; rebuilt every step
  Villains villains{nullptr};
  CoinField coins;
  Crates crates;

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
  void sound(const std::string& name, nlohmann::json args = nlohmann::json::array());
  void toast(const std::string& text, double x, double y, double z, std::string_view color);
  void kick(double strength);
  void over();
  void meterFrameRate(double dt);

  // The run step's passes; dt is at most one frame's time. `recorded`: a record's step, taken in
  // place of the input record.
  void stepOnce(double dt, const StepInput* recorded = nullptr);
  void tickPowerUps(double dt);
  // What this step takes from the input record: mouse steering becomes an aim.
  StepInput consumeInput(double dt) const;
  void steer(const StepInput& in);
  void turnToward(double want, double most);
  void burnLength(double dt, bool sprinting);
  void move(double dist, double dt);
  void slide(double& px, double& pz, double stepLen);
  void pushFromPrinters(double& px, double& pz);
  void turnFromWall();
  void stepVillains(double dt, double speed);
  void audit();
  void contacts();
  void lasers(double dt);
  void zap(Villain& v, int pts, const std::string& text);
  void smashPrinter(Villain& v, const Printer& p);
  bool selfCheck();
  void coilCheck();
  void liquidate(const std::vector<int>& inside);
  bool anyCatchable() const;
  void villainsInside(const std::vector<std::pair<double, double>>& poly);
  void hashBody();

  // The run's events.
  void eat(int coin);
  void spawnGold();
  void powerUp(int k);
  void puEnded(int k);
  bool on(int k) const { return active[k] > 0; }

  // The world's queries, or flat open ground before the valley exists.
  Surface surface(double x, double z, double prevY) const;
  std::optional<Hit> solid(double x, double z, double r, double y) const;
  bool open(double x, double z) const;
  void pack();
  // The snake's drawn body and its power-up looks; `looksT`: the page's clock in seconds.
  void packSnake(double looksT);
  // The coins' drawn counts and the gold beacon, the crates.
  void packField();
  void packHud();

  PageOptions options_;
  std::shared_ptr<World> world_;
  Recorder recorder_;
  std::string worldDigest_;  // of the valley in use, for the records
  double steadyDt_ = 0;  // the frame time held while frames keep close to it
  RigCatalog rigs_ = RigCatalog::complete();
  std::string storedView_;
  std::vector<Event> events_;
  std::vector<int> inside_, near_;  // reused by the step
  double stepSpeed_ = 0;            // this step's speed, for the villains' predictions
  std::vector<BodyPoint> burst_;
  std::vector<std::pair<double, double>> poly_;
  double fpsTime_ = 0;
  int fpsFrames_ = 0, slowWindows_ = 0;
  // What the HUD shows, as numbers: texts are made only for the values that changed.
  struct HudValues {
    long long score, best;
    int len, girthPercent, mined, combo;  // girthPercent -1: no excess girth to show
    bool speedmine, halving;
    unsigned powerUps;  // bit i: PU[i] is on
    bool operator==(const HudValues&) const = default;
  };
  std::optional<HudValues> lastHud_;  // the values last handed over
};

}  // namespace vz
