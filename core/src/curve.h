// Smooth curves through control points, for any point type with +, − and × by a number.
#pragma once
#include <algorithm>
#include <vector>

namespace vz {

// Uniform Catmull-Rom through open control points, the ends doubled as phantoms: `per` points per
// span from each control point on, then the last control point.
template <class P>
std::vector<P> catmullRom(const std::vector<P>& c, int per) {
  std::vector<P> out;
  const size_t n = c.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    const P p0 = c[i ? i - 1 : 0], p1 = c[i], p2 = c[i + 1], p3 = c[std::min(i + 2, n - 1)];
    for (int k = 0; k < per; ++k) {
      double t = double(k) / per, t2 = t * t, t3 = t2 * t;
      out.push_back((p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) * 0.5);
    }
  }
  if (n) out.push_back(c.back());
  return out;
}

}  // namespace vz
