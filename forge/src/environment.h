// The scene's environment light, prefiltered here once rather than on the GPU at every boot: the sky
// dome over a grass-green floor, in the cube-UV layout three.js's PBR materials read (six faces a
// level, 256 texels a side down to 16, then six blurrier levels at 16), sRGB-encoded.
#pragma once
#include "image.h"

namespace forge {

// The prefiltered map, 768 × 1024, row 0 the layout's top; each level blurred from the one before as
// three.js's generator does (the sharpest by a Gaussian of 0.04 radians, the rest by GGX lobes of
// rising roughness), so materials light as they did when the page made it.
Image environmentLight();

}  // namespace forge
