#include "vz/tube.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "curve.h"
#include "mesh_builder.h"
#include "vz/fmath.h"
#include "vz/rng.h"

namespace vz {
namespace {

constexpr double TAU = 2 * std::numbers::pi;
constexpr int MAX_POINTS = (ZivorTube::MAXR - 1) / ZivorTube::SUB + 1;

double smoothstep(double e0, double e1, double x) { return smooth(clamp((x - e0) / (e1 - e0), 0, 1)); }

// How far behind the head ring i lies.
double ringDist(int i) { return double(i) / ZivorTube::SUB * TUNE.segLen; }

// Per-ring factors that depend only on the ring's distance behind the head, computed once: the neck
// pinch times the beading, and the wiggle's phase scaled by its ramp. Round a ring, the ellipse's
// offsets per unit radius along (side, up) and its unit normal in the same frame, which the radius
// cancels out of.
struct RingTables {
  std::array<double, ZivorTube::MAXR> shape, wiggleSin, wiggleCos;
  std::array<double, ZivorTube::NR + 1> offSide, offUp, normSide, normUp;

  RingTables() {
    for (int i = 0; i < ZivorTube::MAXR; ++i) {
      double d = ringDist(i), neck = d - 1.2;
      shape[i] = (1 - 0.14 * fm::exp(-neck * neck / 0.4)) * (1 + 0.022 * fm::cos(TAU * d / TUNE.segLen));
      double ramp = smoothstep(0.6, 2.4, d);
      wiggleSin[i] = fm::sin(1.25 * d) * ramp;
      wiggleCos[i] = fm::cos(1.25 * d) * ramp;
    }
    for (int j = 0; j <= ZivorTube::NR; ++j) {
      double a = TAU * j / ZivorTube::NR, c = fm::cos(a), s = fm::sin(a);
      double w = 1.12, h = s < 0 ? 0.8 : 0.95;  // half-width; half-height below and above
      double nw = c / w, nh = s / h, l = std::sqrt(nw * nw + nh * nh);
      offSide[j] = c * w, offUp[j] = s * h;
      normSide[j] = nw / l, normUp[j] = nh / l;
    }
  }
};

const RingTables& tables() {
  static const RingTables t;
  return t;
}

Vec3 at(const std::vector<double>& v, int i) { return {v[3 * i], v[3 * i + 1], v[3 * i + 2]}; }

void put(std::vector<double>& v, int i, Vec3 p) {
  v[3 * i] = p.x, v[3 * i + 1] = p.y, v[3 * i + 2] = p.z;
}

void put(std::vector<float>& v, size_t k, Vec3 p) {
  v[k] = float(p.x), v[k + 1] = float(p.y), v[k + 2] = float(p.z);
}

Vec3 point(const BodyPoint& b) { return {b.x, b.y, b.z}; }

}  // namespace

ZivorTube::ZivorTube()
    : positions(size_t(MAXR) * RING_FLOATS),
      normals(size_t(MAXR) * RING_FLOATS),
      shadow(size_t(MAXR) * 2 * 3),
      radius(MAXR),
      centre_(size_t(MAXR) * 3),
      gap_(MAXR),
      shadowW_(MAXR) {
  tables();
}

void ZivorTube::build(const ZivorSim& sim, double t, bool overclock, double eating) {
  const int n = std::min<int>(int(sim.body.size()), MAX_POINTS);
  rings = n ? (n - 1) * SUB + 1 : 0;
  if (!rings) return;
  const double R = sim.R();
  centreLine(sim, n);
  sizeRings(R);
  shapeRings(R, t);
  placeHead(sim, n, t, eating);

  const double bright = (sim.girth - 1) / (TUNE.girthMax - 1);
  const double oc = overclock ? 0.55 + 0.25 * fm::sin(20 * t) : 0;
  emissive = {0.25 * bright + oc, 0.2 * bright + 0.8 * oc, 0.05 * bright};
}

// Catmull-Rom through the body points; straight and flat across a wrap break.
void ZivorTube::centreLine(const ZivorSim& sim, int n) {
  const auto& b = sim.body;
  for (int k = 0; k + 1 < n; ++k) {
    const Vec3 p0 = point(b[std::max(k - 1, 0)]), p1 = point(b[k]), p2 = point(b[k + 1]),
               p3 = point(b[std::min(k + 2, n - 1)]);
    const bool gap = b[k + 1].gap;
    for (int s = 0; s < SUB; ++s) {
      const int i = k * SUB + s;
      const double u = double(s) / SUB;
      gap_[i] = gap;
      put(centre_, i, gap ? Vec3{p1.x + (p2.x - p1.x) * u, p1.y, p1.z + (p2.z - p1.z) * u}
                          : catmullRomAt(p0, p1, p2, p3, u));
    }
  }
  gap_[rings - 1] = false;
  put(centre_, rings - 1, point(b[n - 1]));
}

// A slight neck, a short round taper over the last 30%, beads at the body points; closed to nothing
// across a wrap break.
void ZivorTube::sizeRings(double R) {
  const RingTables& tab = tables();
  const double last = std::max(1, rings - 1);
  for (int i = 0; i < rings; ++i) {
    const double taper = smoothstep(0.7, 1, i / last);
    const double r = 1.1 * R * tab.shape[i] * (1 - 0.7 * (taper > 0 ? fm::pow(taper, 1.2) : 0));
    const bool closed = gap_[i] || (i % SUB == 0 && i > 0 && gap_[i - 1]);
    radius[i] = closed ? 0.001 : r;
    shadowW_[i] = gap_[i] ? 0 : 1.5 * r;
  }
}

// Frames along the centre line, the travelling wiggle, then the elliptic rings and the shadow strip.
void ZivorTube::shapeRings(double R, double t) {
  const RingTables& tab = tables();
  const double waveS = fm::sin(7.5 * t), waveC = fm::cos(7.5 * t);
  for (int i = 0; i < rings; ++i) {
    Vec3 T = at(centre_, std::min(i + 1, rings - 1)) - at(centre_, std::max(i - 1, 0));
    const double tl = T.x * T.x + T.y * T.y + T.z * T.z;
    T = tl < 1e-8 ? Vec3{0, 0, 1} : T * (1 / std::sqrt(tl));
    const double sl = T.x * T.x + T.z * T.z;
    const Vec3 side = sl < 1e-6 ? Vec3{1, 0, 0} : Vec3{-T.z, 0, T.x} * (1 / std::sqrt(sl));
    const Vec3 N = normalized(crossV(side, T));

    // sin(1.25·d − 7.5·t), ramped in from the head
    const double wiggle = (tab.wiggleSin[i] * waveC - tab.wiggleCos[i] * waveS) * 0.32 * R;
    const Vec3 c = at(centre_, i) + side * wiggle;
    put(centre_, i, c);

    const double r = radius[i];
    const Vec3 mid = c + Vec3{0, 0.86 * r, 0};
    size_t k = size_t(i) * RING_FLOATS;
    for (int j = 0; j <= NR; ++j, k += 3) {
      put(positions, k, mid + side * (tab.offSide[j] * r) + N * (tab.offUp[j] * r));
      put(normals, k, side * tab.normSide[j] + N * tab.normUp[j]);
    }

    const Vec3 across = side * shadowW_[i], floor = c + Vec3{0, 0.05, 0};
    put(shadow, 6 * size_t(i), floor + across);
    put(shadow, 6 * size_t(i) + 3, floor - across);
  }

  const int last = rings - 1;
  tipScale = 1.15 * std::max(0.05, radius[last]);
  const Vec3 tip = at(centre_, last);
  tipPos = {tip.x, tip.y + 0.86 * tipScale, tip.z};
}

// On the first body point, facing the heading, looking up or down the slope, swelling as it eats.
void ZivorTube::placeHead(const ZivorSim& sim, int n, double t, double eating) {
  const BodyPoint &h0 = sim.body[0], &h1 = sim.body[std::min(2, n - 1)];
  headPos = {h0.x, h0.y + 0.95 * sim.R() + 0.06, h0.z};
  headYaw = sim.heading;
  const double run = std::sqrt((h0.x - h1.x) * (h0.x - h1.x) + (h0.z - h1.z) * (h0.z - h1.z));
  headPitch = -0.8 * fm::atan2(h0.y - h1.y, std::max(0.3, run));
  headScale = 1.3 * (0.75 + 0.25 * sim.girth) * (1 + 0.04 * fm::sin(9 * t) * eating);
}

}  // namespace vz
