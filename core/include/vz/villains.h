// The regulators: their records, the director that spawns them and the behaviours that move them.
// The run step reads `list`, asks `printers()`, and hands the returned events to the session.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vz/rng.h"
#include "vz/sim.h"
#include "vz/world.h"

namespace vz {

enum class Kind : uint8_t { Banker, Sec, Irs, Fed };

struct Villain {
  int id = 0;  // unique within a run; the page refers to villains by it
  Kind kind = Kind::Banker;
  double x = 0, y = 0, z = 0, heading = 0;
  bool alive = true;
  bool visible = true;  // false while still underground
  double dazed = 0;     // seconds of stun left
  double close = 0;     // close-call cooldown, set by the session, counted down by the manager
};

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
};

class Villains {
 public:
  explicit Villains(const World* world);

  void director(double dt, const ZivorSim& sim, int mined, Rng& rnd);
  std::vector<VillainEvent> update(double dt, const VillainContext& ctx);
  void kill(Villain& v);
  std::vector<Printer> printers() const;

  std::vector<Villain> list;
  std::vector<std::string> sfxQueue;  // sound names the villains want played, oldest first

 private:
  const World* world_;
};

}  // namespace vz
