/*
 * Lays a body along the path its head has travelled and answers geometric questions about it.
 * advance appends the head's new place to a trail measured by travelled distance, and resample
 * reads that trail back at equal spacing to rebuild body. selfContact, loopPoly and nearestLoop
 * read body, so their answers are as fresh as the last resample; grow changes the length without
 * one. The free functions for cuts, audits, polygons and angles keep no state.
 */
#include "vz/sim.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vz/fmath.h"
#include "vz/rules.h"

namespace vz {

namespace {
constexpr double kThin = 0.15;  // trail points closer than this in travel are merged
constexpr double kLevel = 2.2;  // body points more than this many radii above or below are another level
// Far beyond the firewall: a position past this is a fault, and its squared distances would overflow.
constexpr double kFar = 1e6;

bool placeable(double v) { return std::isfinite(v) && std::fabs(v) <= kFar; }
double placed(double v) { return placeable(v) ? v : 0; }
}  // namespace

ZivorSim::ZivorSim(const SimStart& s)
    : x(placed(s.x)),
      y(placed(s.y)),
      z(placed(s.z)),
      heading(wrapAngle(s.heading)),
      len(s.len < 0 ? TUNE.startLen : std::min(s.len, TUNE.lenCap)) {
  // The starting trail runs straight back from the head, two segments longer than the body, oldest
  // point first, with distances rising to 0 at the head.
  int n = static_cast<int>(std::ceil((len + 2) * TUNE.segLen / 0.2));
  double sh = fm::sin(heading), ch = fm::cos(heading);
  for (int i = n; i >= 0; --i) {
    double back = 0.2 * i;
    trail.push_back({x - back * sh, y, z - back * ch, -back, false});
  }
  resample();
}

double ZivorSim::R() const { return TUNE.R * girth; }

void ZivorSim::advance(double nx, double ny, double nz, bool wrapped) {
  // One bad coordinate drops the whole step, leaving position, trail and body as they were.
  if (!placeable(nx) || !placeable(ny) || !placeable(nz)) return;
  const TrailPoint& newest = trail.back();
  // A wrap jumps without travelling, so its point shares the distance of the one before and the
  // jump uses up none of the body's length. Height never counts as travel.
  double step = wrapped ? 0 : std::sqrt((nx - newest.x) * (nx - newest.x) + (nz - newest.z) * (nz - newest.z));
  dist += step;
  x = nx, y = ny, z = nz;
  trail.push_back({nx, ny, nz, dist, wrapped});
  if (!wrapped && trail.size() >= 3) {
    // The point before the newest goes if it lies too near its own predecessor: at distances 0,
    // 0.1 and 0.2 the middle one is erased. A wrap point stays, since it marks the break.
    auto prev = trail.end() - 2;
    if (!prev->gap && prev->d - (prev - 1)->d < kThin) trail.erase(prev);
  }
  // The oldest point is dropped only while the next one already lies beyond the need, so the tail
  // keeps a point on each side to interpolate between.
  double need = (len + 2) * TUNE.segLen;
  while (trail.size() > 2 && dist - trail[1].d > need) trail.pop_front();
  resample();
}

void ZivorSim::resample() {
  body.clear();
  body.push_back({x, y, z, false});
  auto walk = static_cast<long>(trail.size()) - 1;  // newest
  bool pending = false;
  for (int k = 1; k <= len; ++k) {
    double target = dist - k * TUNE.segLen;
    // Targets only recede, so walk carries on from the previous body point and the trail is passed
    // over once. It stops when trail[walk - 1] is no longer ahead of the target.
    while (walk > 0 && trail[walk - 1].d > target) {
      --walk;
      if (trail[walk].gap) pending = true;
    }
    const TrailPoint& a = trail[walk];
    const TrailPoint& b = walk > 0 ? trail[walk - 1] : a;
    if (b.gap) pending = true;
    double span = a.d - b.d;
    if (span == 0) span = 1;
    double t = std::clamp((a.d - target) / span, 0.0, 1.0);
    body.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, pending});
    pending = false;
  }
}

int ZivorSim::grow(int n) {
  n = std::max(0, n);
  // Coins lengthen first and the rest thicken: two below the cap, 5 coins give 2 to length and 3
  // girth steps.
  int longer = std::clamp(TUNE.lenCap - len, 0, n);
  len += longer;
  int girthSteps = n - longer;
  // Added one step at a time, as coins come, so the girth is the same to the bit; past the cap
  // the remaining steps change nothing.
  for (int i = 0; i < girthSteps && girth < TUNE.girthMax; ++i) girth = std::min(TUNE.girthMax, girth + TUNE.girthPerCoin);
  return girthSteps;
}

void ZivorSim::shrinkTo(int newLen) {
  len = std::clamp(newLen, 1, std::max(len, 1));
  resample();
}

std::optional<Contact> ZivorSim::selfContact() const {
  const BodyPoint& h = body[0];
  double hitD = TUNE.biteR * 2 * R();
  double hx = fm::sin(heading), hz = fm::cos(heading);
  double grazeCos = fm::cos(TUNE.grazeAngle);
  std::optional<Contact> best;
  for (int j = TUNE.safeNeck + 1; j < static_cast<int>(body.size()) - TUNE.safeTail; ++j) {
    const BodyPoint& p = body[j];
    if (std::fabs(p.y - h.y) > kLevel * R()) continue;
    double dx = p.x - h.x, dz = p.z - h.z;
    double d = std::sqrt(dx * dx + dz * dz);
    if (d >= hitD) continue;
    const BodyPoint& q = body[j - 1];
    double tx = q.x - p.x, tz = q.z - p.z;
    double tl = std::sqrt(tx * tx + tz * tz);
    if (tl > 0) tx /= tl, tz /= tl;
    else tx = tz = 0;
    double along = std::fabs(hx * tx + hz * tz);
    if (!best || d < best->d) best = Contact{along > grazeCos ? Contact::Graze : Contact::Bite, j, d, tx, tz};
  }
  return best;
}

std::optional<std::vector<std::pair<double, double>>> ZivorSim::loopPoly(int j) const {
  std::vector<std::pair<double, double>> poly;
  if (!loopPoly(j, poly)) return std::nullopt;
  return poly;
}

bool ZivorSim::loopPoly(int j, std::vector<std::pair<double, double>>& out) const {
  // On false, out holds just the points up to the break and is no closed loop.
  out.clear();
  for (int k = 0; k <= j && k < static_cast<int>(body.size()); ++k) {
    if (k > 0 && body[k].gap) return false;
    out.emplace_back(body[k].x, body[k].z);
  }
  return true;
}

std::optional<LoopHit> nearestLoop(const ZivorSim& sim, double reach) {
  const BodyPoint& h = sim.body[0];
  std::optional<LoopHit> best;
  for (int j = TUNE.safeNeck + 4; j < static_cast<int>(sim.body.size()); ++j) {
    const BodyPoint& p = sim.body[j];
    if (std::fabs(p.y - h.y) > kLevel * sim.R()) continue;
    double d = std::sqrt((p.x - h.x) * (p.x - h.x) + (p.z - h.z) * (p.z - h.z));
    if (d < reach && (!best || d < best->d)) best = LoopHit{j, d};
  }
  return best;
}

Cut cutAt(int len, int j, bool classic, bool shield) {
  if (shield) return {len, 0, false, true};
  if (classic) return {len, 0, true, false};
  // A bitten index past the tail is the tail.
  int keep = std::max(0, std::clamp(j, 0, std::max(len, 0)) - 1);
  // With len 20 and j 12, 11 segments stay and 9 are lost. Fewer than minLen left sets the third
  // value, as the classic rule does.
  if (keep < TUNE.minLen) return {len, 0, true, false};
  return {keep, len - keep, false, false};
}

int auditLoss(int len) {
  int share = static_cast<int>(std::ceil(len * TUNE.auditCap));
  return std::max(0, std::min(share, len - TUNE.minLen));
}

bool inPoly(double x, double z, const std::vector<std::pair<double, double>>& poly) {
  bool inside = false;
  size_t n = poly.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    auto [xi, zi] = poly[i];
    auto [xj, zj] = poly[j];
    // The two z tests differ only when the edge crosses this z, so horizontal edges are skipped
    // and the division never meets zero. An odd number of crossings on the +x side means inside.
    if ((zi > z) != (zj > z) && x < (xj - xi) * (z - zi) / (zj - zi) + xi) inside = !inside;
  }
  return inside;
}

double wrapAngle(double a) {
  constexpr double pi = std::numbers::pi;
  // An infinite or undefined angle has no direction; a huge one is reduced in one exact step
  // instead of billions of subtractions.
  if (!std::isfinite(a)) return 0;
  // Up to 64 pi the loops below need at most 32 rounds.
  if (std::fabs(a) > 64 * pi) a = std::fmod(a, 2 * pi);
  while (a > pi) a -= 2 * pi;
  while (a < -pi) a += 2 * pi;
  return a;
}

}  // namespace vz
