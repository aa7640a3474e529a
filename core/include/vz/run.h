// One run of the snake through the valley: the body, the run's random stream, score, power-ups,
// villains, coins and crates, and the step that moves them all. The session owns the run the player
// plays; a ghost or a replay is another Run on the same world, stepped with recorded input.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vz/coins.h"
#include "vz/crates.h"
#include "vz/digest.h"
#include "vz/events.h"
#include "vz/input.h"
#include "vz/rng.h"
#include "vz/rules.h"
#include "vz/sim.h"
#include "vz/vec3.h"
#include "vz/villains.h"
#include "vz/world.h"

namespace vz {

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

// The rules a run keeps from start to end.
struct RunRules {
  bool classic = false;    // every bite ends the run
  bool scripted = false;   // the automation steps it: a short dying time
  bool autopilot = false;  // the autopilot writes the input of every step
};

// A run's random stream, from the valley's seed and the run's.
Rng runStream(const std::string& worldSeed, double runSeed);

// Where a run starts; the session has brought every value into range.
struct RunStart {
  Rng rnd;  // the run's stream
  double x, z, heading;
  int len;
  double sens = 1;  // the player's steering sensitivity
};

// Where the player's camera stands: mouse steering turns relative to its heading (none: the head's),
// and the villains hide from its eye.
struct Viewpoint {
  std::optional<double> yaw;
  std::array<double, 3> eye{};
};

// What a run hands whoever watches it, in order: an event for the page, an achievement earned, the
// death beginning, a camera kick. A ghost's watcher may drop all of it.
struct Earned {
  std::string id;
};
struct DeathBegan {};
struct Kick {
  double strength;
};
using RunNote = std::variant<Event, Earned, DeathBegan, Kick>;

class Run {
 public:
  // The world outlives the run; none: flat open ground.
  explicit Run(const World* world = nullptr, RunRules rules = {});

  // The valley, once built; its home coins come with it.
  void useWorld(const World* world);
  // What the page's rigs hold; used by the next start's villains.
  void useRigs(const RigCatalog& rigs) { rigs_ = rigs; }
  const RigCatalog& rigs() const { return rigs_; }
  // The snake lies still at (x, z) facing `heading`, on the ground, outside any run (the menu's).
  void park(double x, double z, double heading);
  void start(const RunStart& s);

  // The one way a run moves: dt seconds (above 0, at most one frame's 0.05) with the player's input
  // and camera. With the autopilot on, it writes `input` first. Returns what the step consumed: a
  // replay repeats the run by handing those back in order.
  StepInput step(double dt, Input& input, const Viewpoint& view);
  // A recorded step, taken again; the view only places the villains' badges.
  void step(const StepInput& in, const Viewpoint& view = {});

  // Ends the run with `msg` (only while it plays); `v` is the villain whose touch ended it, if any.
  void die(const std::string& msg, Villain* v = nullptr);
  // A villain of that kind at (x, z): its index in the villain list, or nothing for a position that
  // is not finite or when no more could be drawn.
  std::optional<int> spawn(Kind kind, double x, double z);
  // The body point nearest (x, z) within r + 1.1 R, index >= minIdx, within 2.5 m of y when given; -1 if none.
  int bodyHit(double x, double z, double r, std::optional<double> y = std::nullopt, int minIdx = 0) const;
  // One event from the villains' update (also what a test hands in for an audit).
  void villainEvent(const VillainEvent& e);
  // Adds the run's state to a digest, for replays and the parity check.
  void digest(Digest& d) const;
  // What the run said since the last call, oldest first.
  std::vector<RunNote> takeNotes() { return std::exchange(notes_, {}); }

  bool dying() const { return dying_; }
  // The dying time has run out: the run is over.
  bool ended() const { return dying_ && deadT <= 0; }
  bool on(int k) const { return active[k] > 0; }
  // The combo as this step began, before its coins count: the one the coin chime sounds.
  int chimeCombo() const { return chimeCombo_; }

  // The run's state, read by the frame packer, the autopilot and the tests.
  double t = 0;  // seconds of run time
  ZivorSim sim;
  Rng rnd{1};
  Score score;
  std::array<double, PU.size()> active{};
  double burn = 0, deadT = 0;
  std::optional<std::string> cause;
  int cuts = 0;
  double laserT = 0, bullT = 0;
  int laserKills = 0;
  double eatFx = 0;                // the eating pulse, 1 on each coin
  std::optional<LoopFx> loopFx;    // rewritten every step
  std::vector<Vec3> laserTargets;  // empty: no beams
  std::vector<BodyCell> bodyGrid;  // sorted by cell, then index; rebuilt every step
  Villains villains{nullptr};
  CoinField coins;
  Crates crates;

 private:
  void note(RunNote n) { notes_.push_back(std::move(n)); }
  void banner(const std::string& text, int ms, const std::string& color = DEFAULT_BANNER);
  void sound(Sound name, std::vector<int> args = {});
  void toast(const std::string& text, double x, double y, double z, std::string_view color);
  void kick(double strength) { note(Kick{strength}); }
  void earn(const std::string& id) { note(Earned{id}); }

  // The step's passes. `tick` moves the clocks; false once dying, when nothing more is steered.
  bool tick(double dt);
  StepInput consume(double dt, const Input& input, const Viewpoint& view) const;
  void advance(const StepInput& in, const Viewpoint& view);
  void tickPowerUps(double dt);
  void steer(const StepInput& in);
  void turnToward(double want, double most);
  void burnLength(double dt, bool sprinting);
  void move(double dist, double dt);
  bool slide(double& px, double& pz, double stepLen);
  void pushFromPrinters(double& px, double& pz);
  void turnFromWall();
  void stepVillains(double dt, double speed, const Viewpoint& view);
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

  // What the step hands on.
  void eat(int coin);
  void spawnGold();
  void powerUp(int k);
  void puEnded(int k);

  // The world's queries, or flat open ground before the valley exists.
  Surface surface(double x, double z, double prevY) const;
  std::optional<Hit> solid(double x, double z, double r, double y) const;
  bool open(double x, double z) const;

  const World* world_;
  RunRules rules_;
  RigCatalog rigs_ = RigCatalog::complete();
  double sens_ = 1;
  int chimeCombo_ = 1;
  bool dying_ = false;
  std::vector<RunNote> notes_;
  std::vector<int> inside_, near_;  // reused by the step
  double stepSpeed_ = 0;            // this step's speed, for the villains' predictions
  double steerWay_ = 0;             // this step's steering: +1 left, -1 right, 0 straight on
  double wallWay_ = 0;              // the way a held head turns, kept until it moves again
  std::vector<BodyPoint> burst_;
  std::vector<std::pair<double, double>> poly_;
};

}  // namespace vz
