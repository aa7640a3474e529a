#include "environment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

using namespace forge;

namespace {

// A texel's colour as 0xRRGGBB, the image's row 0 at the top.
uint32_t texel(const Image& img, int x, int yUp) {
  const uint8_t* p = &img.rgba()[(size_t(img.height() - 1 - yUp) * img.width() + x) * 4];
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

bool near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {16, 8, 0})
    if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > tolerance) return false;
  return true;
}

}  // namespace

// The sharpest level shows the sky's top straight up and the grass straight down, each at the middle
// of its face (the sky's blue channel held at 0.97 of full, as the dome's shader holds it); the
// blurriest mixes them.
TEST(EnvironmentLight, HoldsTheSkyAndTheFloorInTheCubeUvLayout) {
  Image map = environmentLight();
  ASSERT_EQ(map.width(), 768);
  ASSERT_EQ(map.height(), 1024);
  // level 0: faces +x +y +z in the bottom row, -x -y -z above them, 256 texels a side
  EXPECT_TRUE(near(texel(map, 256 + 128, 128), 0x5aa8fc, 1)) << std::hex << texel(map, 256 + 128, 128);
  EXPECT_TRUE(near(texel(map, 256 + 128, 256 + 128), 0x8fc46e, 1)) << std::hex << texel(map, 256 + 128, 256 + 128);
  // the last extra level: 16 texels a side at x 288, y 960
  uint32_t up = texel(map, 288 + 16 + 8, 960 + 8), down = texel(map, 288 + 16 + 8, 960 + 16 + 8);
  EXPECT_FALSE(near(up, 0x5aa8ff, 8)) << std::hex << up;
  EXPECT_FALSE(near(down, 0x8fc46e, 8)) << std::hex << down;
}
