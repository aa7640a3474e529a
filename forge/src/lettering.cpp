#include "lettering.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace forge {

namespace {

// The one face every label is lettered in (LABEL_FONT: the font file the build found).
class Face {
 public:
  Face() {
    if (FT_Init_FreeType(&library_)) throw std::runtime_error("cannot start FreeType");
    if (FT_New_Face(library_, LABEL_FONT, 0, &face_)) {
      FT_Done_FreeType(library_);
      throw std::runtime_error(std::string("cannot open the label font ") + LABEL_FONT);
    }
  }
  ~Face() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  // Renders character c at px pixels to the em; the glyph slot holds its bitmap and advance.
  FT_GlyphSlot glyph(char c, int px) {
    if (FT_Set_Pixel_Sizes(face_, 0, FT_UInt(px)) || FT_Load_Char(face_, FT_ULong(static_cast<unsigned char>(c)), FT_LOAD_RENDER))
      throw std::runtime_error(std::string("cannot letter '") + c + "'");
    return face_->glyph;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

Face& face() {
  static Face f;
  return f;
}

// Each glyph's bitmap at its place along a baseline through y = 0 starting at x = 0.
template <typename Visit>
void layOut(const std::string& text, int px, Visit visit) {
  long pen = 0;  // 26.6 fixed point
  for (char c : text) {
    FT_GlyphSlot g = face().glyph(c, px);
    visit(g->bitmap, int(pen >> 6) + g->bitmap_left, -g->bitmap_top);
    pen += g->advance.x;
  }
}

}  // namespace

void letter(Image& img, const std::string& text, Vec2 at, int px, Color c, Anchor anchor) {
  int x0 = 0, y0 = 0;
  if (anchor == Anchor::Centre) {
    int left = 1 << 20, top = 1 << 20, right = -(1 << 20), bottom = -(1 << 20);
    layOut(text, px, [&](const FT_Bitmap& b, int x, int y) {
      if (b.width == 0) return;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x + int(b.width));
      bottom = std::max(bottom, y + int(b.rows));
    });
    x0 = int(std::lround(at.x - float(left + right) / 2));
    y0 = int(std::lround(at.y - float(top + bottom) / 2));
  } else {
    x0 = int(std::lround(at.x));
    y0 = int(std::lround(at.y));
  }
  layOut(text, px, [&](const FT_Bitmap& b, int x, int y) {
    for (unsigned row = 0; row < b.rows; ++row)
      for (unsigned col = 0; col < b.width; ++col) {
        uint8_t coverage = b.buffer[int(row) * b.pitch + int(col)];
        if (coverage) img.blend(x0 + x + int(col), y0 + y + int(row), c, float(coverage) / 255);
      }
  });
}

}  // namespace forge
