// The regulators: their kinds, their records, the director that spawns them and the behaviours that
// move them. The run step reads `list`, asks `printers()`, and hands the returned events to the
// session; the page draws each record's looks (root pose, clip, marks and behaviour props).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vz/rng.h"
#include "vz/sim.h"
#include "vz/sounds.h"
#include "vz/world.h"

namespace vz {

enum class Kind : uint8_t { Banker, Sec, Irs, Fed };

struct KindInfo {
  std::string_view key, file;
  double speed;
  std::string_view msg, color;
  int pts;  // doubled for a coil
};
inline constexpr std::array<KindInfo, 4> KINDS{{
    {"banker", "assets/villains/banker.glb", 2.1, "💼 REGULATED!", "#cc2222", 50},
    {"sec", "assets/villains/sec.glb", 4.7, "📋 SUBPOENAED!", "#ff6633", 60},
    {"irs", "assets/villains/irs.glb", 1.9, "🧾 AUDITED!", "#3fcf6a", 50},
    {"fed", "assets/villains/fed.glb", 0, "🖨️ BRRR'D!", "#3eb46a", 80},
}};
inline const KindInfo& info(Kind k) { return KINDS[static_cast<size_t>(k)]; }
// The kind with this key, or nothing.
std::optional<Kind> kindNamed(std::string_view key);

constexpr double HEIGHT = 2.7;  // size basis of the bodies
constexpr double VR = 0.6;      // a villain's radius against props, water and the snake's body

// The looping clips every rig may carry; `Idle` is never played.
enum class Clip : int8_t { None = -1, Run, Walk, Idle, Clap, Happy, Sad };
inline constexpr std::array<std::string_view, 6> CLIPS = {"run", "walk", "idle", "clap", "happy", "sad"};

// Which clips each kind's rig holds, as the page loaded them.
struct RigCatalog {
  std::array<uint8_t, 4> clips{};  // bit i: CLIPS[i]
  bool has(Kind k, Clip c) const { return c != Clip::None && (clips[static_cast<size_t>(k)] >> static_cast<int>(c)) & 1; }
  // Every rig with all six clips: what the forge makes, and what headless runs assume.
  static RigCatalog complete();
  // From JSON text {"banker": ["run", ...], ...}; unknown clip names are ignored. Nothing and a
  // message when malformed.
  static std::optional<RigCatalog> parse(std::string_view json, std::string& error);
};

enum class VillainState : uint8_t { Walk, Warn, Chase, Burrow, Windup, Throw, Digup, Print, Sink };
inline constexpr std::array<std::string_view, 9> VILLAIN_STATES = {"walk",   "warn",  "chase", "burrow", "windup",
                                                                   "throw", "digup", "print", "sink"};

// An Auditor's clipboard in flight.
struct Flight {
  double x0, z0, y0, x1, z1, y1, t, T;
};

struct Villain {
  int id = 0;  // unique within a run; the page refers to villains by it
  Kind kind = Kind::Banker;
  double x = 0, y = 0, z = 0, heading = 0;
  VillainState state = VillainState::Walk;
  double t = 0;         // seconds left in the current timed state
  bool alive = true;
  bool visible = true;  // false while still underground
  double dying = 0;     // seconds left of the death squash
  double dazed = 0;     // seconds of stun left
  double cool = 0;      // seconds until an Auditor may throw again
  double close = 0;     // close-call cooldown, set by the session, counted down by the manager
  Clip anim = Clip::None;
  double fade = 0;  // cross-fade of the last clip switch
  bool wasFrozen = false;

  // The body as drawn: the root's pose (held still while dazed), its rocking, squash and badge size.
  double rootX = 0, rootY = 0, rootZ = 0, rootYaw = 0, roll = 0;
  double scaleXZ = 1.6, scaleY = 1, badge = 0.75;
  // Seconds of clip the body has to play since its looks were last written: none while frozen or
  // squashing, 1.15 times the time while walking.
  double clipAdvance = 0;

  // Banker: its road lane, point index, direction along it and sidewalk.
  int route = -1, k = 0, dir = 1, side = 1;
  // SEC Agent: its dirt ring.
  bool ring = false;
  double ringX = 0, ringY = 0, ringZ = 0, ringScale = 1;
  // IRS Auditor: home, wander target, the clipboard's flight and its tumble, the target ring.
  Spot home{};
  std::optional<Spot> wander;
  bool throwing = false;
  Flight flight{};
  double boardX = 0, boardY = 0, boardZ = 0, boardRx = 0, boardRy = 0, markOpacity = 0;
  // The Fed: its money printer (2.4 m along +x) and banknote swarm.
  bool printer = false, bills = false;
  double printerY = 0, printerYaw = 0, wheel = 0;
};

// One drawn villain's looks as the page reads them, a float per field, in this order. Flags are 0 or 1;
// clip and state are indices into CLIPS (-1: none) and the villain states.
#define VZ_VILLAIN_FIELDS(X)                                                          \
  X(id) X(kind) X(state) X(alive) X(visible)                                          \
  X(x) X(y) X(z) X(yaw) X(roll) X(scaleXZ) X(scaleY) X(badge)                         \
  X(clip) X(fade) X(clipAdvance) X(tint)                                              \
  X(ring) X(ringX) X(ringY) X(ringZ) X(ringScale)                                     \
  X(board) X(boardX) X(boardY) X(boardZ) X(boardRx) X(boardRy)                        \
  X(markX) X(markY) X(markZ) X(markOpacity)                                           \
  X(printer) X(printerX) X(printerY) X(printerZ) X(printerYaw) X(wheel) X(bills)

enum VillainField : int {
#define VZ_VILLAIN_FIELD_ENUM(name) vf_##name,
  VZ_VILLAIN_FIELDS(VZ_VILLAIN_FIELD_ENUM)
#undef VZ_VILLAIN_FIELD_ENUM
      villainStride
};
// The field names in order, for the page's layout.
std::vector<std::string_view> villainFieldNames();

// A Fed whose printer is rising or printing.
struct Printer {
  int villain;  // index into Villains::list
  double x, y, z;
  bool printing;  // state `print` (rising printers push but do not slow)
};

struct VillainEvent {
  enum Type { Burst, Audit, Printer, Bump } type;
  int villain;  // index into Villains::list
  int j = -1;   // audit: the body index hit
  double x = 0, z = 0;
};

// What the villains may ask of the run during their update.
struct VillainContext {
  const ZivorSim& sim;
  // The nearest body point within r + 1.1 R of (x, z), index >= minIdx, within 2.5 m of y when given; -1 if none.
  std::function<int(double x, double z, double r, std::optional<double> y, int minIdx)> bodyHit;
  bool frozen;
  Rng& rnd;
  // The head's position tau seconds ahead on a straight line.
  std::function<std::pair<double, double>(double tau)> predict;
  std::array<double, 3> cam{};  // the camera's position, for the badges' size
};

class Villains {
 public:
  static constexpr int CAP = 12;       // most live villains
  static constexpr double FAR = 150;   // removed beyond this from the head
  static constexpr int DRAWN = 32;     // most villains the page draws at once (scripted spawns included)

  // Without a world the director spawns nobody and the ground is flat and open.
  // `firstId`: ids go on from the previous run's, so the page never mistakes one villain for another.
  explicit Villains(const World* world, RigCatalog rigs = RigCatalog::complete(), int firstId = 1);

  // Spawning and far removal; once per run step, before `update`.
  void director(double dt, const ZivorSim& sim, int mined, Rng& rnd);
  std::vector<VillainEvent> update(double dt, const VillainContext& ctx);
  // A new villain at (x, z), drawing from `rnd`; nothing for a Banker in a world without roads.
  Villain* spawn(Kind kind, double x, double z, Rng& rnd);
  void play(Villain& v, Clip clip, double fade = 0.2);
  // Downs a live villain with the death squash; a villain that is not alive is left alone.
  void kill(Villain& v);
  // Takes a villain out at once, its props with it; it leaves `list` at the next `director`.
  void remove(Villain& v);
  std::vector<Printer> printers() const;
  int live() const;
  int nextId() const { return nextId_; }
  // Clips play on while the run stands still (dying): time for the clips of the live villains only.
  void animate(double dt);
  // The looks of every villain in the scene (alive or squashing), `villainStride` floats apiece, as
  // many as fit; returns how many were written. Each written clip advance starts again from 0.
  int writeLooks(std::span<float> out);

  std::vector<Villain> list;           // spawn order, including those still squashing
  std::vector<Sound> sfxQueue;   // sounds the villains want played, oldest first
  double t = 0;                        // the manager's clock
  double spawnT = 2.5;                 // seconds to the next spawn attempt

 private:
  void attempt(const ZivorSim& sim, int mined, Rng& rnd);
  void takeRoute(Villain& v, Rng& rnd);
  Spot routePoint(const Villain& v, int k) const;
  // Each kind's behaviour: where it wants to head and how fast.
  struct Steer {
    double want, speed;
  };
  using Events = std::vector<VillainEvent>;
  Steer banker(Villain& v);
  Steer sec(Villain& v, int index, double dt, const VillainContext& ctx, Events& events);
  Steer irs(Villain& v, int index, double dt, const VillainContext& ctx, Events& events);
  Steer fed(Villain& v, int index, double dt, const VillainContext& ctx, Events& events);
  void walk(Villain& v, int index, Steer steer, double dt, const VillainContext& ctx, Events& events);
  void place(Villain& v, const VillainContext& ctx);
  // The world's answers, or flat open ground before a valley exists.
  double ground(double x, double z, double prevY) const;
  bool blocked(double x, double z, double r) const;

  const World* world_;
  RigCatalog rigs_;
  int nextId_ = 1;
};

}  // namespace vz
