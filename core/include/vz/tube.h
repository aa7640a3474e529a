// The snake's drawn body: a smooth tube round the body points with a travelling wiggle, its contact
// shadow, the tail cap, the head's placement and the glow. Looks only: the rules never read it.
// Every buffer is sized once for the longest snake; `build` rewrites them in place.
#pragma once

#include <array>
#include <vector>

#include "vz/rules.h"
#include "vz/sim.h"

namespace vz {

class ZivorTube {
 public:
  static constexpr int SUB = 3;                              // rings per body segment
  static constexpr int NR = 22;                              // sides round the tube (NR + 1 vertices a ring)
  static constexpr int MAXR = (TUNE.lenCap + 3) * SUB + 2;  // the most rings ever drawn
  static constexpr int RING_FLOATS = (NR + 1) * 3;

  ZivorTube();

  // `t`: the page's clock in seconds; `eating`: the eating pulse, 0..1.
  void build(const ZivorSim& sim, double t, bool overclock, double eating);

  int rings = 0;
  // MAXR rings of NR + 1 vertices (x, y, z), the first `rings` valid.
  std::vector<float> positions, normals;
  // MAXR rings of 2 vertices (x, y, z): the contact shadow strip.
  std::vector<float> shadow;
  // Radius of each ring as drawn (0.001 across a wrap break).
  std::vector<double> radius;

  std::array<double, 3> tipPos{};
  double tipScale = 0;
  std::array<double, 3> headPos{};
  double headYaw = 0;
  double headPitch = 0;  // about the head's x axis; negative looks up
  double headScale = 0;
  std::array<double, 3> emissive{};  // linear colour of the body's and skull's glow

 private:
  void centreLine(const ZivorSim& sim, int n);
  void sizeRings(double R);
  void shapeRings(double R, double t);
  void placeHead(const ZivorSim& sim, int n, double t, double eating);

  std::vector<double> centre_;  // ring centres (x, y, z), wiggled in place as the rings are built
  std::vector<char> gap_;       // the ring lies across a wrap break
  std::vector<double> shadowW_; // half-width of the contact shadow per ring
};

}  // namespace vz
