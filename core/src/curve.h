// Smooth curves through control points, for any point type with +, − and × by a number.
#pragma once
#include <algorithm>
#include <vector>

namespace vz {

// The uniform Catmull-Rom point at t in [0, 1] of the span from p1 to p2.
template <class P>
P catmullRomAt(const P& p0, const P& p1, const P& p2, const P& p3, double t) {
  double t2 = t * t, t3 = t2 * t;
  return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) * 0.5;
}

// Uniform Catmull-Rom through open control points, the ends doubled as phantoms: `per` points per
// span from each control point on, then the last control point.
template <class P>
std::vector<P> catmullRom(const std::vector<P>& c, int per) {
  std::vector<P> out;
  const size_t n = c.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    const P p0 = c[i ? i - 1 : 0], p1 = c[i], p2 = c[i + 1], p3 = c[std::min(i + 2, n - 1)];
    for (int k = 0; k < per; ++k) out.push_back(catmullRomAt(p0, p1, p2, p3, double(k) / per));
  }
  if (n) out.push_back(c.back());
  return out;
}

}  // namespace vz
