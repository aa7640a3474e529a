// Labels lettered at build time in a heavy sans-serif through FreeType, so that every machine shows
// the same letters (a font named on a page canvas falls back to whatever each system has).
#pragma once
#include <string>

#include "image.h"
#include "vecmath.h"

namespace forge {

enum class Anchor {
  Baseline,  // `at` is the left end of the baseline
  Centre,    // `at` is the centre of the letters' ink
};

// Letters `text` (ASCII) `px` pixels to the em onto the image.
void letter(Image& img, const std::string& text, Vec2 at, int px, Color c, Anchor anchor = Anchor::Centre);

}  // namespace forge
