// The coin field: the valley's home coins, drops, floods and the gold coin, filed in a 4 m grid,
// and the instance data that draws them (one instanced mesh per type).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "vz/rng.h"
#include "vz/sim.h"
#include "vz/world.h"

namespace vz {

struct Coin {
  double x, y, z;
  double baseY;  // the height it was made at; a respawning home coin returns to it
  int type;      // index into the field's types: COINS, then GOLD
  bool alive;
  bool home;     // one of the world's fixed coins
  double respawn, drop, flood;
  double vx, vz, vy;
  double spin;   // looks only: turning and bobbing phase
  int64_t k;     // the grid cell it is filed under
  double grace;  // a drop: seconds before the head can eat it
};

struct CoinOptions {
  std::optional<double> y{};  // none: the highest surface at (x, z)
  double drop = 0, vx = 0, vz = 0, vy = 0, flood = 0, grace = 0;
};

// The gold coin's column of light, placed by render().
struct Beacon {
  bool visible = false;
  double x = 0, y = 0, z = 0, opacity = 0;
};

class CoinField {
 public:
  static constexpr int TYPES = 7, GOLD_I = 6;
  static constexpr int CAP = 2600;       // instances per type drawn in one frame
  static constexpr double CR = 0.46;     // the coin's radius
  static constexpr double HOVER = 1.0;   // float above the resting height, times the distance scale
  static constexpr double DRAW_RANGE = 170;

  // One home coin per coin spot of the world; no world: an empty field on flat ground.
  explicit CoinField(const World* world = nullptr);

  // Indices of the live coins filed in the cells overlapping the square of half-size r round (x, z):
  // cells by increasing x then z, each in filing order. No distance test. `out` is overwritten.
  void near(double x, double z, double r, std::vector<int>& out) const;
  int add(double x, double z, int type, const CoinOptions& o = {});
  // Advances the field by dt with the head at (hx, hy, hz) of body radius R; the coins eaten, in order
  // (valid until the next update).
  const std::vector<int>& update(double dt, double hx, double hy, double hz, double R, bool magnet);
  void kill(int i);
  // One drop from each point, four draws each; none of them can be eaten for `grace` seconds.
  void spill(std::span<const BodyPoint> points, Rng& rnd, double grace = 0);
  void flood(double x, double z, int n, double life, Rng& rnd);
  int spawnGold(double x, double z);
  // Drops the dead non-home coins once the list has grown past 1800 records.
  void compact();
  // A new run: home coins alive at their base height, every other coin dead, then compact.
  void reset();
  // Writes the instances of the live coins within 170 m of the camera, and places the beacon.
  void render(double camX, double camZ);

  std::vector<Coin> coins;  // creation order
  int gold = -1;            // the live gold coin, or -1
  double t = 0;             // the field's clock: it drives all coin motion on screen

  // Draw data, allocated once: per type CAP column-major 4x4 matrices, the drawn counts, the beacon.
  std::vector<float> matrices;
  std::array<int, TYPES> counts{};
  Beacon beacon;

  float* instances(int type) { return matrices.data() + static_cast<size_t>(type) * CAP * 16; }

 private:
  double ground(double x, double z, double fromY) const;
  void file(int i);
  void unfile(int i);
  void refile(int i);

  // Coins that act in an update (dead home coins, live drops and floods), in list order: the rest of
  // the list, which grows with every spill until the next run, is not visited.
  bool busy(const Coin& c) const { return c.alive ? c.drop != 0 || c.flood != 0 : c.home; }

  const World* world_;
  std::unordered_map<int64_t, std::vector<int>> grid_;  // cells are kept once made, so refiling rarely allocates
  std::vector<int> busy_, eaten_, near_, visit_;
  uint32_t made_ = 0;  // coins ever made: the looks-only spin hashes it
};

}  // namespace vz
