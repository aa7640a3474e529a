// VIZUZED ADIDUZ: the valley's layout and terrain, its crossings, the queries everything that moves
// asks of it, and the gameplay half of building it (colliders, prop placements, coin spots, homes).
// Grids, lanes, decks and placements are contiguous arrays of small structs so that the page can
// read them through typed-array views on wasm memory.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vz/props.h"
#include "vz/rng.h"
#include "vz/roadnet.h"
#include "vz/vec3.h"

namespace vz {

constexpr double HALF = 300;    // half-size of the valley floor
constexpr double EDGE = 288;    // the firewall
constexpr double WATER_Y = 0.3; // every water surface

enum class LaneKind : uint8_t { Road, Path, Express };
const char* laneKindName(LaneKind k);

struct Lane {
  std::string name;
  LaneKind kind;
  std::vector<Vec2> pts;  // about 2 m apart; a closed lane does not repeat its first point
  double w;
  bool closed;
  std::vector<double> h;       // surface height per point
  std::vector<double> sink;    // expressway only: 1 = sunk to the full trench depth
  std::vector<double> ground;  // expressway only: smoothed ground line before sinking
};

struct Lake {
  double x, z, rx, rz;
};

struct Plaza {
  double x, z, r, y;
};

// A sample along a road bridge: position, the lane's unit tangent and the deck's top height.
struct DeckSample {
  double x, z, tx, tz, y;
};

// A bridge deck or the tunnel lid. Road bridges own the samples [pathBegin, pathBegin + pathCount)
// of World::deckPath; the tunnel has none and is a flat rectangle.
struct Deck {
  double x, z, ux, uz, len, wid, y;
  double ex, ez, floor;
  double box[4];  // minX, minZ, maxX, maxZ of the samples grown by wid; road bridges only
  int lane;       // index into World::lanes
  uint32_t pathBegin, pathCount;
  bool tunnel, stream;
};

struct DeckProjection {
  double off, y;
};

enum class SurfaceKind : uint8_t { Ground, Water, Deck };
const char* surfaceKindName(SurfaceKind k);

// The highest a deck edge may stand above a crawling body for the body to climb onto it; a deck
// higher above it is overhead, and the body passes under.
constexpr double DECK_CLIMB = 0.5;

struct Surface {
  double y;
  SurfaceKind kind;
  int deck;  // the deck covering the spot, or -1; set also when the body is below it
};

enum class ColliderShape : uint8_t { Circle, Box };

// A solid circle or yawed box; `top` is +inf for a solid without a top.
struct Collider {
  double x, z;
  double r;       // circle
  double hx, hz;  // box half-extents along its local x and z
  double rot;     // box yaw: local z points along (sin rot, cos rot)
  double top = std::numeric_limits<double>::infinity();
  ColliderShape shape;

  static Collider circle(double x, double z, double r, double top = std::numeric_limits<double>::infinity()) {
    return {x, z, r, 0, 0, 0, top, ColliderShape::Circle};
  }
  static Collider box(double x, double z, double hx, double hz, double rot,
                      double top = std::numeric_limits<double>::infinity()) {
    return {x, z, 0, hx, hz, rot, top, ColliderShape::Box};
  }
};

struct Hit {
  double nx, nz, pen;
  int collider;
};

struct Wrapped {
  double x, z;
  bool wrapped;
};

// A tall prop the camera must see through. `group`/`index` name its instance (-1 when its model
// is missing: it then never fades); `k` is its current scale factor, 1 when fully grown.
struct Occluder {
  double x, y, z, r, k;
  int group, index;
};

struct Placement {
  double x, y, z, ry, s;
  int occ;  // index into World::occluders, or -1
};

// The placements [first, first + count) of one library-and-prop pair; `present` when that prop's
// model is loaded (absent props are not drawn, but keep their colliders and occluders).
struct PropGroup {
  std::string library, name;
  uint32_t first, count;
  bool present;
};

struct CoinSpot {
  double x, z;
  int type;  // index into COINS
};

struct Spot {
  double x, z;
};

// One end of a trench wall panel: its face stands at `inner` from `foot` to `top`, its grassy cap
// reaches out to `outer` along the unit `out`. The top is the field's, before a deck trims it.
struct TrenchWallEnd {
  Vec2 out, inner, outer;
  double foot, top;
};

struct Homes {
  std::vector<int> banker;  // lane indices of every road
  std::vector<Spot> dig, printer, irs;
};

// What the loaded prop libraries hold: library -> prop name -> bounding size.
struct PropSize {
  double x, y, z;
};
struct PropCatalog {
  std::map<std::string, std::map<std::string, PropSize>> libraries;
  const PropSize* find(const std::string& library, const std::string& name) const;
  const PropSize* find(Prop p) const {
    return find(std::string(libraryName(propName(p).library)), std::string(propName(p).name));
  }
  // From JSON text {"library": {"prop": [x, y, z], ...}, ...}; nothing and a message when malformed.
  static std::optional<PropCatalog> parse(std::string_view json, std::string& error);
};

class World {
 public:
  static constexpr double PAD = 72, CELL = 2, ORG = -372;
  static constexpr int N = 373;
  static constexpr double TRENCH = 4.6, EXPRESS_W = 11, ROAD_W = 8, PATH_W = 4.2, TRENCH_HALF = 6.2;

  // Generates the whole layout and terrain; any seed text works.
  explicit World(std::string_view seed = "genesis");
  // Colliders of the structures, then props, coin spots and homes; a second build replaces the first.
  void build(const PropCatalog& props = {});

  // The raw rolling ground height.
  double base(double x, double z) const;
  // The meadows' small bumps, added where no lane flattens the ground.
  double relief(double x, double z) const;
  // How wooded a spot is: the forest grid before sampling.
  double woodland(double x, double z) const;

  std::array<double, 2> idx(double x, double z) const;
  double sample(const std::vector<float>& grid, double x, double z) const;
  double height(double x, double z) const { return sample(H, x, z); }
  double laneDist(double x, double z) const { return sample(laneD, x, z); }
  bool isWater(double x, double z) const;
  int deckAt(double x, double z) const;  // index into decks, or -1
  std::optional<DeckProjection> deckProject(const Deck& d, double x, double z) const;
  double deckY(const Deck& d, double x, double z) const;
  Surface surface(double x, double z, double prevY = std::numeric_limits<double>::infinity(), double step = 1.1) const;
  void addCollider(const Collider& c);
  std::optional<Hit> solid(double x, double z, double r, std::optional<double> y = std::nullopt) const;
  static Wrapped wrap(double x, double z);
  bool open(double x, double z, double clearLane = 6) const;
  // Sinks the hidden occluders and regrows the rest; the indices whose k changed go to `faded`.
  void fadeOccluders(std::span<const uint32_t> hidden, double dt);

  // Whether the expressway between its points k and k + 1 is sunk deep enough to have walls.
  bool trenchWalled(size_t k) const;
  // The wall's end at expressway point i on one side (-1 or 1).
  TrenchWallEnd trenchWallEnd(size_t i, double side) const;
  // How far along the segment from a to b, heading out of the trench, it first comes within
  // `clearance` of a wall's face, as a fraction; nothing when it stays clear (over a top is clear).
  std::optional<double> trenchWallCrossing(const Vec3& a, const Vec3& b, double clearance) const;

  std::span<const DeckSample> path(const Deck& d) const { return {deckPath.data() + d.pathBegin, d.pathCount}; }
  // Pier positions in deck-local coordinates [across the lane, along it].
  std::vector<std::array<double, 2>> pierSpots(const Deck& d, double gap) const;
  const Lane& express() const { return lanes[expressIndex]; }

  std::string seed;
  Noise2 noise;
  std::vector<Lane> lanes;
  int expressIndex = -1;
  Lake lake{-168, 2, 28, 40};
  std::vector<std::vector<Vec2>> streams;
  Plaza plaza{0, 0, 31, 0};
  Network roadNet;
  std::vector<Deck> decks;
  std::vector<DeckSample> deckPath;

  std::vector<float> H, forest, laneD;  // N * N, index j * N + i
  std::vector<uint8_t> water;

  std::vector<Collider> colliders;
  std::unordered_map<int64_t, std::vector<uint32_t>> colGrid;
  std::vector<Placement> placements;
  std::vector<PropGroup> propGroups;
  std::vector<Occluder> occluders;
  std::vector<CoinSpot> coinSpots;
  Homes homes;
  std::vector<uint32_t> faded;

 private:
  void generate();
  void makeDecks();
  void indexDecks();
  void pierColliders();
  void trenchWallColliders();
  void placeProps(const PropCatalog& props);
  void placeCoins();
  void placeHomes();

  std::vector<std::array<double, 2>> colTurn;  // cos and sin of each collider's yaw
  // For deckAt: the decks whose box meets each coarse cell of the valley, in deck order, cell c
  // holding deckCells[deckCellStart[c]] up to deckCells[deckCellStart[c + 1]].
  std::vector<uint32_t> deckCellStart, deckCells;
};

// Digests of what a world holds, for parity checks and the CLI.
std::string gridDigest(std::span<const float> grid);
std::string gridDigest(std::span<const uint8_t> grid);
std::string worldDigest(const World& w);
// The digest of the world a seed generates and builds without prop libraries.
std::string worldDigest(std::string_view seed);

}  // namespace vz
