// The gameplay half of building the valley, in order: pier colliders deck by deck, trench-wall
// colliders, then props, coin spots and villain homes, each from its own seeded stream.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>
#include <unordered_map>

#include "vz/fmath.h"
#include "vz/props.h"
#include "vz/world.h"

namespace vz {

namespace {

constexpr double kPi = std::numbers::pi;

// puff0 and puff1 fill two of the eight slots, so a pick lands on them more often than on the
// others. Repeats in the lists below weight their picks in the same way.
constexpr std::array<Prop, 8> kRoundTrees = {Prop::puff0, Prop::puff1, Prop::puff2, Prop::puff3,
                                              Prop::puff4, Prop::puff5, Prop::puff0, Prop::puff1};
constexpr std::array<Prop, 5> kCommonTrees = {Prop::CommonTree_1, Prop::CommonTree_2, Prop::CommonTree_3,
                                              Prop::CommonTree_4, Prop::CommonTree_5};
// The first two are bushes, the last three rocks.
constexpr std::array<Prop, 12> kUndergrowth = {
    Prop::Bush_Common,      Prop::Bush_Common_Flowers, Prop::Flower_3_Group,  Prop::Flower_4_Group,
    Prop::Grass_Common_Tall, Prop::Grass_Wispy_Tall,   Prop::Clover_1,        Prop::Fern_1,
    Prop::Mushroom_Common,  Prop::Rock_Medium_1,       Prop::Rock_Medium_2,   Prop::Rock_Medium_3};
constexpr std::array<Prop, 6> kScatter = {Prop::Grass_Common_Tall, Prop::Grass_Wispy_Tall, Prop::Grass_Common_Tall,
                                          Prop::Flower_3_Group,    Prop::Flower_4_Group,   Prop::Clover_1};
constexpr std::array<Prop, 6> kCars = {Prop::Car_06, Prop::Car_13, Prop::Car_16,
                                       Prop::Car_19, Prop::Futuristic_Car_1, Prop::Van};
constexpr std::array<Prop, 5> kAnimals = {Prop::deer, Prop::horse, Prop::chicken, Prop::chicken, Prop::dog};
constexpr std::array<Prop, 4> kSkyline = {Prop::Eco_Building_Slope, Prop::Eco_Building_Terrace,
                                          Prop::Eco_Building_Grid, Prop::Regular_Building_TwistedTower_Large};

template <size_t K>
Prop pick(Rng& R, const std::array<Prop, K>& list) {
  return list[R.pickIndex(K)];
}

Vec2 polar(double r, double a) { return {r * fm::cos(a), r * fm::sin(a)}; }

// Halves go up for negative values too: -2.5 becomes -2, where std::round would give -3.
long long roundHalfUp(double v) { return static_cast<long long>(std::floor(v + 0.5)); }

// Collects placements grouped by library and prop name in first-use order.
class PropPlacer {
 public:
  PropPlacer(World& w, const PropCatalog& cat) : w_(w), cat_(cat) {}

  // The puff trees are always there; every other prop is in the catalogue the page loaded.
  bool present(std::string_view lib, std::string_view name) const {
    return lib == libraryName(PropLibrary::puff) || lib == libraryName(PropLibrary::puffFar) ||
           cat_.find(std::string(lib), std::string(name));
  }
  bool present(Prop p) const { return present(libraryName(propName(p).library), propName(p).name); }

  // Returns an index, not a pointer, because the vector may still grow. The caller hands it to
  // place(), and finish() replaces the -1 group and index once the instance's position is known.
  int occluder(double x, double y, double z, double r) {
    w_.occluders.push_back({x, y, z, r, 1, -1, -1});
    return static_cast<int>(w_.occluders.size()) - 1;
  }

  // `p` from its own library, or from `from` (the lighter puff trees of the rim).
  void place(Prop p, double x, double y, double z, double ry, double s, int occ = -1) {
    place(propName(p).library, p, x, y, z, ry, s, occ);
  }
  void place(PropLibrary from, Prop p, double x, double y, double z, double ry, double s, int occ = -1) {
    std::string_view lib = libraryName(from), name = propName(p).name;
    // The library is part of the key, so puff0 in the woods and puff0 from puffFar on the rim form
    // two groups.
    key_.assign(lib).append(1, '/').append(name);
    // The new group's number is the current size of groups_, which holds only while index_,
    // groups_ and byGroup_ grow together.
    auto [it, fresh] = index_.try_emplace(key_, static_cast<int>(groups_.size()));
    if (fresh) {
      std::string library(lib), prop(name);
      bool shown = present(library, prop);
      groups_.push_back({std::move(library), std::move(prop), 0, 0, shown});
      byGroup_.emplace_back();
    }
    byGroup_[it->second].push_back({x, y, z, ry, s, occ});
  }

  // Flattens the groups into the world and ties each drawn occluder to its instance.
  void finish() {
    size_t total = 0;
    for (const auto& list : byGroup_) total += list.size();
    w_.placements.reserve(total);
    for (size_t g = 0; g < groups_.size(); ++g) {
      PropGroup& group = groups_[g];
      // Each group becomes one contiguous range of the world's placements: groups of 3 and 5
      // instances get first 0 and 3.
      group.first = static_cast<uint32_t>(w_.placements.size());
      group.count = static_cast<uint32_t>(byGroup_[g].size());
      for (size_t i = 0; i < byGroup_[g].size(); ++i) {
        const Placement& p = byGroup_[g][i];
        w_.placements.push_back(p);
        // An occluder whose prop is not in the catalogue keeps group -1, so it points at no
        // instance.
        if (group.present && p.occ >= 0) {
          // The index stored here counts within the group, not within the whole placements list.
          Occluder& o = w_.occluders[p.occ];
          o.group = static_cast<int>(g);
          o.index = static_cast<int>(i);
          o.k = 1;
        }
      }
      // The group is moved out, so finish() can run only once, after the last place().
      w_.propGroups.push_back(std::move(group));
    }
  }

 private:
  World& w_;
  const PropCatalog& cat_;
  std::vector<PropGroup> groups_;
  std::vector<std::vector<Placement>> byGroup_;
  std::unordered_map<std::string, int> index_;
  std::string key_;
};

}  // namespace

// Everything derived is emptied first, so building again does not pile up on the previous result.
// The order of the steps matters: props are tested against pier and wall colliders, and coins and
// homes against the props as well.
void World::build(const PropCatalog& props) {
  colliders.clear();
  colTurn.clear();
  colGrid.clear();
  placements.clear();
  propGroups.clear();
  occluders.clear();
  coinSpots.clear();
  // This reset has to come before placeProps(), which already adds the irs homes beside bus stops;
  // placeHomes() then fills in the rest without clearing.
  homes = {};
  faded.clear();
  pierColliders();
  trenchWallColliders();
  placeProps(props);
  placeCoins();
  placeHomes();
}

void World::pierColliders() {
  for (const Deck& d : decks) {
    if (!d.pathCount) continue;
    auto P = path(d);
    const int count = static_cast<int>(P.size());
    // Steps o sideways from path point k, at right angles to its tangent (tx, tz); the sign of o
    // chooses the side.
    auto side = [&](int k, double o) { return Vec2{P[k].x + P[k].tz * o, P[k].z - P[k].tx * o}; };
    const double roadway = d.wid - 1.2;
    if (d.stream)
      for (int k = 6; k < count - 6; k += 12) {
        // Posts are skipped where the deck stands less than 1.4 above the ground, or above a level
        // 0.6 under the water if that is lower.
        double top = P[k].y, below = std::min(height(P[k].x, P[k].z), WATER_Y - 0.6);
        if (top - below < 1.4) continue;
        for (int s : {-1, 1}) {
          Vec2 p = side(k, s * (roadway / 2 - 0.6));
          // The collider ends 1.2 below the deck, so the post blocks what passes underneath and
          // not what is on the deck.
          addCollider(Collider::circle(p.x, p.z, 0.7, top - 1.2));
        }
      }
    for (auto [lx, lz] : pierSpots(d, d.stream ? 5.6 : TRENCH_HALF + 0.4)) {
      // Turns a distance along the deck, measured from its middle, into the nearest path point.
      // With len 40 and 21 points, lz = 10 gives 30 / 40 * 20 = 15. The clamp keeps spots beyond
      // either end on the path.
      int k = static_cast<int>(clamp(roundHalfUp((lz + d.len / 2) / d.len * (count - 1)), 0, count - 1));
      Vec2 p = side(k, lx);
      addCollider(Collider::circle(p.x, p.z, 0.75, P[k].y - 1.2));
    }
  }
}

void World::trenchWallColliders() {
  for (double s : {-1.0, 1.0})
    for (size_t k = 0; k + 1 < express().pts.size(); k += 2) {
      if (!trenchWalled(k)) continue;
      TrenchWallEnd e[2] = {trenchWallEnd(k, s), trenchWallEnd(k + 1, s)};
      Vec2 c = (e[0].inner + e[1].inner + e[0].outer + e[1].outer) * 0.25;
      if (deckAt(c.x, c.z) >= 0) continue;
      Vec2 run = e[1].inner - e[0].inner;
      // Box sizes are half extents, so one box reaches half a segment past both of its ends and
      // covers the segment that the step of two skips. With 3 m segments the half length is 3.3
      // and centres lie 6 m apart, leaving a 0.6 m overlap. The yaw turns the box's z axis along
      // the wall.
      addCollider(Collider::box(c.x, c.z, 2.1, length(run) + 0.3, fm::atan2(run.x, run.z), std::max(e[0].top, e[1].top)));
    }
}

void World::placeProps(const PropCatalog& props) {
  // All random choices below share this one stream, so adding, removing or moving a draw changes
  // everything placed after it.
  Rng R(hashStr("props:" + seed));
  PropPlacer P(*this, props);
  auto circle = [&](double x, double z, double r) { addCollider(Collider::circle(x, z, r)); };

  // Plaza
  const double py = plaza.y;
  // The fountain's collider depends on the model being in the catalogue. The other props here get
  // their colliders without that check.
  if (P.present(Prop::Fountain_03)) {
    P.place(Prop::Fountain_03, 0, py + 0.05, 0, 0, 1.25);
    circle(0, 0, 4.4);
  }
  for (int i = 0; i < 10; ++i) {
    double a = 2 * kPi * i / 10 + 0.3;
    Vec2 p = polar(26, a);
    double t = height(p.x, p.z);
    P.place(Prop::Palm_03, p.x, t, p.z, a, 0.55, P.occluder(p.x, t + 6, p.z, 3));
    circle(p.x, p.z, 0.7);
  }
  for (auto [x, z, yaw] : {std::array<double, 3>{-22, -10, 1.2}, std::array<double, 3>{22, -12, -1.2}}) {
    P.place(Prop::ATM_01, x, py, z, yaw, 1.3);
    circle(x, z, 0.8);
  }
  P.place(Prop::SafeBox_01, -24, py, -4, 1.4, 1.6);
  circle(-24, -4, 0.9);
  for (int i = 0; i < 8; ++i) {
    double a = 2 * kPi * i / 8 + kPi / 8;
    Vec2 p = polar(16, a);
    P.place(Prop::Flower_03, p.x, py, p.z, a, 1.3);
    circle(p.x, p.z, 1.0);
  }

  // Street furniture: lamps on alternating sides, now and then a bus stop or a parked car.
  for (const Lane& L : lanes) {
    if (L.kind != LaneKind::Road) continue;
    const size_t n = L.pts.size();
    for (size_t k = 0; k < n; k += 17) {
      Vec2 a = L.pts[k], t = L.pts[std::min(k + 1, n - 1)] - a;
      double tl = length(t);
      if (tl == 0) tl = 1;
      // Lamps are 17 points apart, so the parity of k / 17 flips the side from one to the next.
      Vec2 across = ccw(t) * (1 / tl), nrm = across * ((k / 17) % 2 == 0 ? -1.0 : 1.0);
      Vec2 lamp = a + nrm * (L.w / 2 + 1.6);
      if (deckAt(lamp.x, lamp.z) >= 0 || isWater(lamp.x, lamp.z) || std::fabs(lamp.x) > EDGE - 4 ||
          std::fabs(lamp.z) > EDGE - 4)
        continue;
      // A stop or car stands 2 m from its own lamp: tested against its lamp, neither would ever fit.
      Vec2 b = a + nrm * (L.w / 2 + 3.6), c = a + nrm * (L.w / 2 + 3.4);
      bool stopFits = laneDist(b.x, b.z) > 3 && !solid(b.x, b.z, 2);
      bool carFits = laneDist(c.x, c.z) > 3 && !solid(c.x, c.z, 2.5) && !isWater(c.x, c.z);
      P.place(Prop::Spotlight_02, lamp.x, height(lamp.x, lamp.z), lamp.z, fm::atan2(-nrm.x, -nrm.z), 0.9);
      circle(lamp.x, lamp.z, 0.35);
      // The second chance is drawn only when the first fails, so a car is tried at 0.88 * 0.1, or
      // 8.8%, of the lamps.
      if (R.chance(0.12)) {
        if (stopFits) {
          double yaw = fm::atan2(nrm.x, nrm.z);
          P.place(Prop::Bus_Stop_02, b.x, height(b.x, b.z), b.z, yaw, 1);
          addCollider(Collider::box(b.x, b.z, 2.4, 1.0, yaw));
          Vec2 irs = b + nrm * 2;
          homes.irs.push_back({irs.x, irs.z});
          // The bin stands along the lane from the stop. The stop's box reaches 2.4 that way and
          // the bin's circle 0.6, so 3.4 leaves a gap of 0.4.
          Vec2 bin = b + across * 3.4;
          P.place(Prop::Trash_Can_06, bin.x, height(bin.x, bin.z), bin.z, 0, 1);
          circle(bin.x, bin.z, 0.6);
        }
      } else if (R.chance(0.1)) {
        // The model is drawn before the fit is checked, so a blocked spot uses up as much of the
        // stream as a free one.
        Prop model = pick(R, kCars);
        if (carFits) {
          double yaw = fm::atan2(t.x, t.z);
          P.place(model, c.x, height(c.x, c.z), c.z, yaw, 0.85);
          addCollider(Collider::box(c.x, c.z, 1.0, 2.1, yaw));
        }
      }
    }
  }

  // Billboards
  struct Fixed {
    Prop prop;
    double x, z, yaw;
  };
  for (const Fixed& b :
       {Fixed{Prop::Billboard_2x1_03, -120, 172, 0.6}, Fixed{Prop::Billboard_2x1_05, 118, -18, -2.5},
        Fixed{Prop::Billboard_4x1_03, -30, 98, 0.4}, Fixed{Prop::Billboard_4x1_04, 60, 60, -0.8}}) {
    if (!open(b.x, b.z, 4)) continue;
    P.place(b.prop, b.x, height(b.x, b.z), b.z, b.yaw, 0.9);
    circle(b.x, b.z, 1.2);
  }

  // City corner: collider boxes sized from the models (20 x 40 x 20 where a model is missing).
  for (const Fixed& b : {Fixed{Prop::Eco_Building_Slope, 245, -248, 0.2},
                         Fixed{Prop::Eco_Building_Terrace, 212, -262, -0.1},
                         Fixed{Prop::Eco_Building_Grid, 262, -205, 1.4}}) {
    double t = height(b.x, b.z);
    P.place(b.prop, b.x, t - 0.5, b.z, b.yaw, 0.55, P.occluder(b.x, t + 12, b.z, 14));
    const PropSize* found = props.find(b.prop);
    PropSize size = found ? *found : PropSize{20, 40, 20};
    // 0.55 is the scale the model is placed at, and halving gives half extents: the 20 wide
    // fallback becomes 5.5.
    addCollider(Collider::box(b.x, b.z, size.x * 0.55 / 2, size.z * 0.55 / 2, b.yaw));
  }

  // Skyline outside the firewall: a square ring of buildings, no colliders.
  for (int i = 0; i < 26; ++i) {
    double a = 2 * kPi * i / 26 + R.range(-0.08, 0.08);
    double c = fm::cos(a), s = fm::sin(a);
    // Dividing by the larger of |cos| and |sin| stretches the circle into a square. The larger
    // coordinate always ends up between 318 * 0.92 = 292.6 and 350 * 0.92 = 322, at the corners as
    // well as at the sides.
    double r = R.range(318, 350) / std::max(std::fabs(c), std::fabs(s)) * 0.92;
    double scale = R.range(1.0, 1.4);
    double x = clamp(r * c, -350, 350), z = clamp(r * s, -350, 350);
    P.place(kSkyline[i % 4], x, height(x, z) - 1, z, kPi / 2 - a, scale);
  }

  // Wooded rim, out of reach.
  for (int i = 0; i < 900; ++i) {
    double a = R.range(0, 2 * kPi), c = fm::cos(a), s = fm::sin(a);
    double r = R.range(298, 364) / std::max(std::fabs(c), std::fabs(s));
    Prop tree = pick(R, kRoundTrees);
    // Separate declarators are evaluated from left to right. As arguments of one call, the draws
    // could happen in a different order from one compiler to another, and so could the layout.
    double yaw = R.range(0, 6.28), scale = R.range(1.4, 2.0);
    double x = clamp(r * c, -368, 368), z = clamp(r * s, -368, 368);
    P.place(PropLibrary::puffFar, tree, x, height(x, z) - 0.2, z, yaw, scale);
  }

  // Woods and meadows on a jittered 6.5 m grid.
  for (double z = -284; z < 284; z += 6.5)
    for (double x = -284; x < 284; x += 6.5) {
      // The jitter is at most 2.6 each way, so neighbours in a row stay at least 6.5 - 5.2 = 1.3
      // apart along it. It is drawn before the cell is tested, so rejected cells use up these two
      // draws too.
      double jx = x + R.range(-2.6, 2.6), jz = z + R.range(-2.6, 2.6);
      double f = sample(forest, jx, jz), t = height(jx, jz);
      if (laneDist(jx, jz) < 11 || isWater(jx, jz) || t < WATER_Y + 0.4 || std::sqrt(jx * jx + jz * jz) < 62 ||
          deckAt(jx, jz) >= 0)
        continue;
      // Denser forest gives more trees: f = 0.3 gives 0.14 * 3.2, about 0.45. Just above 0.16 the
      // chance is held at 0.15, and from about 0.43 upwards at 0.85.
      if (f > 0.16 && R.chance(clamp((f - 0.16) * 3.2, 0.15, 0.85))) {
        bool round = R.chance(0.65);
        double s = R.range(0.75, 1.15);
        Prop tree = round ? pick(R, kRoundTrees) : pick(R, kCommonTrees);
        double yaw = R.range(0, 6.28);
        int occ = P.occluder(jx, t + 5 * s, jz, 2.6 * s);
        // Round trees are drawn 1.35 times larger, but the occluder and the trunk's circle follow
        // s alone for both kinds.
        P.place(tree, jx, t - 0.1, jz, yaw, round ? 1.35 * s : s, occ);
        circle(jx, jz, 0.55 * s);
      } else if (f < 0.05 && R.chance(0.15)) {
        size_t kind = R.pickIndex(kUndergrowth.size());
        // These limits follow the order of kUndergrowth and must change with it: 0 and 1 are
        // bushes, 9 to 11 rocks. The kinds between get no collider and can be walked through.
        bool rock = kind >= 9, bush = kind < 2;
        double s = rock ? R.range(0.5, 0.9) : R.range(0.8, 1.3);
        double yaw = R.range(0, 6.28);
        P.place(kUndergrowth[kind], jx, t - (rock ? 0.3 : 0.05), jz, yaw, s);
        // The rock's collider has a top, 1.6 * s above the ground, unlike the bush's circle.
        if (rock) addCollider(Collider::circle(jx, jz, 1.2 * s, t + 1.6 * s));
        else if (bush) circle(jx, jz, 0.75 * s);
      }
    }

  // Meadow scatter: snakes slither through it.
  for (double z = -285; z < 285; z += 3.3)
    for (double x = -285; x < 285; x += 3.3) {
      // Drawing first spares the costlier tests for most cells: of 173 * 173 = 29929, about 3600
      // go on.
      if (!R.chance(0.12)) continue;
      double jx = x + R.range(-1.4, 1.4), jz = z + R.range(-1.4, 1.4);
      if (laneDist(jx, jz) < 5 || isWater(jx, jz) || std::sqrt(jx * jx + jz * jz) < 34 ||
          sample(forest, jx, jz) > 0.12 || deckAt(jx, jz) >= 0)
        continue;
      Prop plant = pick(R, kScatter);
      double yaw = R.range(0, 6.28), s = R.range(0.6, 1.0);
      P.place(plant, jx, height(jx, jz) - 0.05, jz, yaw, s);
    }

  // Animals, solid and harmless.
  for (int i = 0; i < 26; ++i) {
    double x = R.range(-268, 268), z = R.range(-268, 268);
    // The 26 are attempts, not a promised number: an unsuitable spot is dropped without another
    // try.
    if (!open(x, z, 12) || sample(forest, x, z) > 0.1) continue;
    Prop animal = pick(R, kAnimals);
    double yaw = R.range(0, 6.28);
    bool chicken = animal == Prop::chicken;
    P.place(animal, x, height(x, z), z, yaw, chicken ? 1.6 : 1.2);
    circle(x, z, chicken ? 0.4 : 0.9);
  }

  P.finish();
}

void World::placeCoins() {
  Rng R(hashStr("coins:" + seed));
  auto add = [&](double x, double z, int type) {
    // Unsuitable spots are dropped silently, so veins, rings and clusters may have gaps. Since
    // solid() sees the props' colliders, coins have to come after placeProps().
    if (std::fabs(x) <= EDGE - 3 && std::fabs(z) <= EDGE - 3 && !solid(x, z, 0.8)) coinSpots.push_back({x, z, type});
  };
  // Veins along every lane, about a coin every 4 m.
  for (const Lane& L : lanes) {
    const int n = static_cast<int>(L.pts.size());
    // Paths are richer than other lanes: 200 points give 5 veins on a path and 200 / 55, rounded
    // to 4, elsewhere.
    long long runs = roundHalfUp(n / (L.kind == LaneKind::Path ? 40.0 : 55.0));
    for (long long r = 0; r < runs; ++r) {
      int k0 = R.integer(0, n - 1), count = R.integer(10, 24);
      double off = R.range(-1.4, 1.4);
      int type = R.integer(0, 5);
      for (int i = 0; i < count; ++i) {
        int k = k0 + 2 * i;
        // Closed lanes wrap around, while open ones cut the vein short: with n = 100, k0 = 90 and
        // count = 20, only points 90 to 98 get coins, five in all.
        if (L.closed) k %= n;
        else if (k > n - 1) break;
        // A fifth of the coins draw their type afresh, and that may turn out to be the vein's own
        // type again.
        int t = R.chance(0.8) ? type : R.integer(0, 5);
        add(L.pts[k].x + 0.3 * off, L.pts[k].z + 0.3 * off, t);
      }
    }
  }
  // Plaza rings
  for (auto [count, radius] : {std::pair{14, 9.0}, std::pair{24, 17.0}})
    for (int i = 0; i < count; ++i) {
      // The counts keep both rings at a similar spacing: about 4.0 along the inner circle and 4.5
      // along the outer.
      Vec2 p = polar(radius, 2 * kPi * i / count);
      add(p.x, p.z, i % 6);
    }
  // Meadow clusters for coil practice
  for (int i = 0; i < 70; ++i) {
    double cx = R.range(-268, 268), cz = R.range(-268, 268);
    // The spot must be open for 8 around, well beyond the largest cluster radius of 4.5.
    if (!open(cx, cz, 8)) continue;
    int count = R.integer(6, 10);
    double radius = R.range(2.5, 4.5);
    int type = R.integer(0, 5);
    for (int c = 0; c < count; ++c) {
      Vec2 p = polar(radius, 2 * kPi * c / count);
      add(cx + p.x, cz + p.z, type);
    }
  }
}

void World::placeHomes() {
  Rng R(hashStr("homes:" + seed));
  // Banker homes are indexes into lanes, so they hold only while the lanes keep their order.
  for (size_t i = 0; i < lanes.size(); ++i)
    if (lanes[i].kind == LaneKind::Road) homes.banker.push_back(static_cast<int>(i));
  // The cap on tries guarantees an end even in a crowded valley, so there may be fewer than 260
  // dig spots.
  for (int i = 0; i < 600 && homes.dig.size() < 260; ++i) {
    double x = R.range(-278, 278), z = R.range(-278, 278);
    if (open(x, z, 5) && sample(forest, x, z) < 0.14) homes.dig.push_back({x, z});
  }
  homes.printer = {{-16, -18}, {18, -20}, {-18, 18}};
  // The three fixed spots count towards the 40, so at most 37 are added here.
  for (int i = 0; i < 400 && homes.printer.size() < 40; ++i) {
    double x = R.range(-268, 268), z = R.range(-268, 268);
    if (open(x, z, 7) && sample(forest, x, z) < 0.05) homes.printer.push_back({x, z});
  }
}

}  // namespace vz
