// Procedural textures shared by the libraries. Tiling ones wrap seamlessly; cards have alpha.
#pragma once
#include <cstdint>

#include "image.h"

namespace forge {

Image barkTexture(uint32_t seed, uint32_t light, uint32_t dark);
Image foliageTexture(uint32_t seed, uint32_t base);
Image needleTexture(uint32_t seed);
Image rockTexture(uint32_t seed, uint32_t base);
// Grass blades on a transparent card; `wispy` draws fewer, thinner, taller blades.
Image grassCard(uint32_t seed, bool wispy);
Image fernCard(uint32_t seed);
// Two flower heads side by side: a daisy (left half) and a five-petal bloom (right half).
Image flowerCard(uint32_t bloom);
Image spotsTexture(uint32_t seed, uint32_t base, uint32_t spot);
Image concreteTexture(uint32_t seed, uint32_t base);
Image pavingTexture(uint32_t seed);
Image brushedMetalTexture(uint32_t seed);
// Fills r with repeats of a tiling picture, one repeat starting `phase` texels in from r's corner.
void tileInto(Image& img, Rect r, const Image& picture, int phase = 0);

}  // namespace forge
