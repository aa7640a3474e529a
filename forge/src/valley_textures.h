// The valley's own textures, painted here once rather than on canvases at every boot: the terrain's
// grass, the asphalt, the water's ripple normals and the trench wall. Each draws with the page's
// seeded scribble stream, so its strokes land where the page's painting put them.
#pragma once
#include <cstdint>
#include <vector>

#include "image.h"

namespace forge {

Image valleyGrass();
Image valleyAsphalt();
// Ripple directions from seven waves, as a normal map (data, not colour).
Image valleyWaterNormal();
// A grassy cap above texture height grassV, concrete boards below.
Image valleyWall(double grassV);

// Lossless WebP, for pictures that are data rather than colour.
std::vector<uint8_t> encodeWebpLossless(const Image& img);

}  // namespace forge
