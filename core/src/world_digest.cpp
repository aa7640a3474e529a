/*
 * Reduces a world to one hex string by feeding its grids, lanes, network, decks, props and spots
 * through a single running Digest. The sequence of adds defines the result, so adding, dropping or
 * moving one can change the string of an unchanged world. The overload taking a seed constructs
 * the world and calls build() before digesting it, while the other digests the world as it stands.
 */
#include "vz/digest.h"
#include "vz/world.h"

namespace vz {

namespace {

template <class T>
void addGrid(Digest& d, std::span<const T> grid) {
  // Floats go in as floats; other element types are widened to uint64_t, so a uint8_t cell enters
  // as a number.
  for (T v : grid) d.add(static_cast<std::conditional_t<std::is_same_v<T, float>, float, uint64_t>>(v));
}

void addPoints(Digest& d, const std::vector<Vec2>& pts) {
  for (Vec2 p : pts) d.add(p.x), d.add(p.z);
}

void addList(Digest& d, const std::vector<double>& list) {
  for (double v : list) d.add(v);
}

}  // namespace

std::string gridDigest(std::span<const float> grid) {
  Digest d;
  addGrid(d, grid);
  return d.hex();
}

std::string gridDigest(std::span<const uint8_t> grid) {
  Digest d;
  addGrid(d, grid);
  return d.hex();
}

std::string worldDigest(const World& w) {
  Digest d;
  addGrid<float>(d, w.H);
  addGrid<uint8_t>(d, w.water);
  addGrid<float>(d, w.forest);
  addGrid<float>(d, w.laneD);
  for (const Lane& l : w.lanes) {
    d.add(l.name);
    addPoints(d, l.pts);
    addList(d, l.h);
    addList(d, l.sink);
    addList(d, l.ground);
  }
  for (const auto& s : w.streams) addPoints(d, s);
  d.add(w.plaza.y);
  for (const NetNode& n : w.roadNet.nodes) d.add(n.x), d.add(n.z), d.add(n.h), d.add(uint64_t(n.arms));
  for (const Junction& j : w.roadNet.junctions) addPoints(d, j.poly);
  for (const Deck& k : w.decks)
    for (double v : {k.x, k.z, k.ux, k.uz, k.len, k.wid, k.y, k.ex, k.ez, k.floor, double(k.lane), double(k.tunnel),
                     double(k.stream)})
      d.add(v);
  for (const DeckSample& s : w.deckPath)
    for (double v : {s.x, s.z, s.tx, s.tz, s.y}) d.add(v);
  for (const Collider& c : w.colliders)
    for (double v : {c.x, c.z, c.r, c.hx, c.hz, c.rot, c.top, double(c.shape)}) d.add(v);
  for (const PropGroup& g : w.propGroups) d.add(g.library + "/" + g.name), d.add(uint64_t(g.count));
  for (const Placement& p : w.placements)
    for (double v : {p.x, p.y, p.z, p.ry, p.s, double(p.occ)}) d.add(v);
  for (const Occluder& o : w.occluders)
    for (double v : {o.x, o.y, o.z, o.r, o.k, double(o.group), double(o.index)}) d.add(v);
  for (const CoinSpot& c : w.coinSpots) d.add(c.x), d.add(c.z), d.add(uint64_t(c.type));
  for (int lane : w.homes.banker) d.add(uint64_t(lane));
  for (const auto* list : {&w.homes.dig, &w.homes.printer, &w.homes.irs}) {
    // The length goes in first, so a spot moved from the end of one list to the start of the next
    // still alters what is fed.
    d.add(uint64_t(list->size()));
    for (const Spot& s : *list) d.add(s.x), d.add(s.z);
  }
  return d.hex();
}

std::string worldDigest(std::string_view seed) {
  World w(seed);
  w.build();
  return worldDigest(w);
}

}  // namespace vz
