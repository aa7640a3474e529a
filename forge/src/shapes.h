// Compound shapes several models share: leafy canopies, crossed cards, petals, wheels.
#pragma once
#include <vector>

#include "mesh.h"
#include "noise.h"

namespace forge {

// A soft canopy of `blobs` lumpy spheres inside the ellipsoid at `centre` with half-sizes `radii`.
Mesh canopy(Seeded& rng, Vec3 centre, Vec3 radii, int blobs, int seg = 12);
// n vertical w x h cards crossing on the y axis, standing on y = 0 (grass, ferns).
Mesh crossedCards(float w, float h, int n, float lean = 0);
// A card lying nearly flat at `at`, facing up, tilted by `tilt` (flower heads, lily pads).
Mesh flatCard(Vec3 at, float size, float tilt, float yaw);
// A path of n + 1 points from a to b bowed sideways by `bow` along `side`.
std::vector<Vec3> bowedPath(Vec3 a, Vec3 b, Vec3 side, float bow, int n);
// An arching leaf strip from the origin outward along +z; `taper` narrows it toward the tip.
// uv: u across (0..1), v from the tip (0) to the base (1), so a card texture stands upright.
Mesh frond(float len, float w, float taper);
// A car wheel lying with its axle along x, centred on the origin: tyre and hub.
Mesh tyre(float r, float width);
Mesh hubcap(float r, float width);

}  // namespace forge
