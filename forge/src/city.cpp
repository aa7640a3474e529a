// The city library: billboards, cars, buildings, road and paving tiles, street furniture, a fountain
// and a palm. Sixteen materials, each shared by many props, as a city kit's atlas materials are.
#include "library.h"
#include "models.h"
#include "shapes.h"
#include "textures.h"

namespace forge {

namespace {

// --- textures -------------------------------------------------------------------------------

// The boards' lamps light up with the boards, so their colour lives on the adverts' sheet; so do
// the colours of their steel, frame and catwalk, which the glow map leaves dark, so that a board
// but its ticker draws once.
constexpr int ADS = 512;
constexpr Rect BOARD_LAMPS{0, 384, 64, 64};
// A flat colour on the adverts' sheet: where it lies in pixels and what it is.
struct BoardCell {
  Rect area;
  uint32_t rgb;
};
constexpr BoardCell BOARD_STEEL{{64, 384, 64, 64}, 0x8c939e}, BOARD_FRAME{{128, 384, 64, 64}, 0x2f3446},
    BOARD_CATWALK{{192, 384, 64, 64}, 0x6b7080};
// Both the colour sheet and the glow map loop over this table: one paints the cells, the other
// blackens them. A new colour that should stay dark has to be listed here, or it will shine.
constexpr BoardCell BOARD_UNLIT[] = {BOARD_STEEL, BOARD_FRAME, BOARD_CATWALK};

// Four adverts: two 2:1 (top row) and two 4:1 (the rows below), and the boards' own colours.
Image adsTexture() {
  Image img(ADS, ADS, Color::hex(0xffffff));
  auto panel = [&](Rect r, uint32_t bg, uint32_t bg2) {
    img.shade(r, [&](float, float v) { return Color::hex(bg).mix(Color::hex(bg2), v); });
  };
  panel({0, 0, 256, 128}, 0xffb627, 0xff7a2f);
  img.disc(58, 64, 42, Color::hex(0xffe9a0));
  img.textCentred("B", 58, 64, 8, Color::hex(0xe07a10));
  img.textCentred("HODL", 168, 50, 7, Color::hex(0x3a1d5c));
  img.textCentred("TO THE MOON", 168, 96, 2.6f, Color::hex(0xffffff));
  panel({256, 0, 256, 128}, 0x2d6cdf, 0x5b3fd1);
  img.roundRect(280, 38, 360, 92, 8, Color::hex(0xffd54a));
  img.roundRect(290, 46, 350, 60, 4, Color::hex(0xffe58a));
  img.textCentred("BUY", 430, 46, 6, Color::hex(0xffffff));
  img.textCentred("GOLD", 430, 92, 6, Color::hex(0xffd54a));
  panel({0, 128, 512, 128}, 0x1fbf8f, 0x139a7a);
  img.textCentred("CRYPTO BANK", 256, 178, 7, Color::hex(0xffffff));
  img.textCentred("OPEN 24/7", 256, 226, 3.5f, Color::hex(0xfff3a0));
  panel({0, 256, 512, 128}, 0xe83f6f, 0xb5306b);
  for (int i = 0; i < 5; ++i) img.disc(50 + float(i) * 22, 320 - float(i) * 4, 14, Color::hex(0xffd84a));
  img.textCentred("MOON COIN", 320, 302, 6, Color::hex(0xffffff));
  img.textCentred("+1000%", 320, 350, 4, Color::hex(0xfff3a0));
  // The ground of the whole bottom row goes first, since the lamps' cell and the unlit cells lie
  // inside it and would be painted over.
  img.fill({0, 384, 512, 128}, Color::hex(0x26233a));
  img.fill(BOARD_LAMPS, Color::hex(0xfff2c8));
  for (const BoardCell& c : BOARD_UNLIT) img.fill(c.area, Color::hex(c.rgb));
  return img;
}

// Takes the sheet by value, so the blackening happens on a copy and the caller's colours survive.
// What is not blackened, the adverts and the lamps' cell, glows in its own colours.
Image adsGlow(Image ads) {
  for (const BoardCell& c : BOARD_UNLIT) ads.fill(c.area, Color::hex(0x000000));
  return ads;
}

Image tickerTexture() {
  Image img(512, 64, Color::hex(0x14121c));
  const char* items[] = {"BTC +4.2%", "ETH -1.3%", "DOGE +9%"};
  const uint32_t colours[] = {0x7cf08a, 0xff6a6a, 0x7cf08a};
  float x = 10;
  for (int i = 0; i < 3; ++i) {
    img.text(items[i], x, 14, 5, Color::hex(colours[i]));
    // Each entry starts 28 px after the end of the one before, measured at the same text size 5 it
    // is drawn with; the two sizes have to change together.
    x += Image::textWidth(items[i], 5) + 28;
  }
  return img;
}

// Seven road tiles of 256 x 256 in a 1024 x 512 sheet.
Image roadsTexture() {
  Image img(1024, 512);
  Color asphalt = Color::hex(0x4a4d57), line = Color::hex(0xf4f1e6), yellow = Color::hex(0xffcf3a);
  Seeded rng(31);
  // Asphalt covers the whole sheet before any marking. The noise runs over 64 x 32 units, square
  // cells of 16 px, and the lines drawn afterwards stay clean.
  img.shade({0, 0, 1024, 512}, [&](float u, float v) {
    return asphalt.times(0.9f + 0.18f * fbm(u * 64, v * 32, 0, 31, 3, 64, 32));
  });
  // Top left corner of tile i, four to a row: tile 5 starts at (256, 256). roads() finds its uv by
  // the same rule.
  auto cell = [](int i) { return std::pair{float(i % 4) * 256, float(i / 4) * 256}; };
  auto dashes = [&](float x0, float y0, float x1, float y1) {
    float len = std::hypot(x1 - x0, y1 - y0);
    // A dash of 26 px every 48 px, the last one cut at the end of the line. On a straight tile,
    // 244 px long, the sixth dash starts at 240 and is only 4 px. With a length of zero the loop
    // does not run, so nothing is divided by it.
    for (float t = 0; t < len; t += 48) {
      float a = t / len, b = std::min((t + 26) / len, 1.f);
      img.line(x0 + (x1 - x0) * a, y0 + (y1 - y0) * a, x0 + (x1 - x0) * b, y0 + (y1 - y0) * b, 6, yellow);
    }
  };
  auto edges = [&](float x, float y, bool vertical) {
    if (vertical) {
      // The lines lie 22 px in from both sides, at 22 and 234, so that tiles placed next to each
      // other continue them. The corner's arcs and the junction's line use the same distances.
      img.line(x + 22, y, x + 22, y + 256, 5, line);
      img.line(x + 234, y, x + 234, y + 256, 5, line);
    } else {
      img.line(x, y + 22, x + 256, y + 22, 5, line);
      img.line(x, y + 234, x + 256, y + 234, 5, line);
    }
  };
  {  // 0 straight
    auto [x, y] = cell(0);
    edges(x, y, true);
    dashes(x + 128, y + 12, x + 128, y + 256);
  }
  {  // 1 crosswalk
    auto [x, y] = cell(1);
    edges(x, y, true);
    // Seven stripes from x = 30 to 222, which fits between the edge lines at 22 and 234.
    for (int i = 0; i < 7; ++i) img.roundRect(x + 30 + float(i) * 29, y + 90, x + 48 + float(i) * 29, y + 166, 3, line);
  }
  {  // 2 corner: quarter circles
    auto [x, y] = cell(2);
    // The arcs are centred on the tile's top left corner, and their radii equal the places of the
    // edge and centre lines on a straight tile, so the markings meet where a corner joins one.
    for (float r : {22.f, 128.f, 234.f}) {
      for (int k = 0; k < 40; ++k) {
        float a0 = PI / 2 * float(k) / 40, a1 = PI / 2 * float(k + 1) / 40;
        bool dash = r == 128.f;
        // Leaves out every third of the 40 chords of the centre line. A chord is about 5 px long
        // at this radius, so dashes of 10 px alternate with gaps of 5.
        if (dash && k % 3 == 2) continue;
        img.line(x + r * std::cos(a0), y + r * std::sin(a0), x + r * std::cos(a1), y + r * std::sin(a1), dash ? 6 : 5,
                 dash ? yellow : line);
      }
    }
  }
  {  // 3 T junction
    auto [x, y] = cell(3);
    img.line(x + 22, y, x + 22, y + 256, 5, line);
    dashes(x + 128, y + 12, x + 128, y + 256);
    img.line(x + 150, y + 100, x + 150, y + 156, 6, line);
  }
  {  // 4 crossroads: stop lines only
    auto [x, y] = cell(4);
    for (int i = 0; i < 4; ++i) {
      float o = float(i) * 6;
      img.line(x + 40 + o, y + 40, x + 40 + o, y + 120, 3, line);
    }
    img.line(x + 136, y + 236, x + 216, y + 236, 6, line);
    img.line(x + 40, y + 136, x + 40, y + 216, 6, line);
  }
  {  // 5 dead end with an arrow
    auto [x, y] = cell(5);
    edges(x, y, true);
    img.line(x + 128, y + 200, x + 128, y + 90, 12, line);
    img.line(x + 128, y + 80, x + 100, y + 120, 12, line);
    img.line(x + 128, y + 80, x + 156, y + 120, 12, line);
  }
  // 6 plain
  return img;
}

// Graffiti art (top half) and the "OPEN" light box (bottom half).
Image graffitiTexture() {
  Image img(512, 512, Color::hex(0xd9d4cc));
  img.shade({0, 0, 512, 256}, [](float u, float v) {
    return Color::hex(0xbfb8ae).times(0.92f + 0.12f * fbm(u * 16, v * 8, 0, 41, 3, 16, 8));
  });
  Seeded rng(42);
  const uint32_t splash[] = {0xff4f8b, 0x3fd0ff, 0xffd23f, 0x7cf05a, 0xa65bff};
  for (int i = 0; i < 14; ++i)
    img.disc(rng.range(20, 492), rng.range(20, 236), rng.range(10, 34), Color::hex(splash[i % 5], 0.85f));
  // The dark copy, shifted by 6 px, goes down first so that the pink letters on top of it leave a
  // shadow.
  img.text("HODL", 256 - Image::textWidth("HODL", 19) / 2 + 6, 70, 19, Color::hex(0x1b1530));
  img.text("HODL", 256 - Image::textWidth("HODL", 19) / 2, 64, 19, Color::hex(0xff5fa2));
  img.text("HODL", 256 - Image::textWidth("HODL", 19) / 2 + 4, 68, 12, Color::hex(0xffe35a));
  // This box is what the signboard cuts out with its uv region, so its pixels and that region have
  // to move together.
  img.fill({128, 256, 256, 128}, Color::hex(0x20304a));
  img.textCentred("OPEN", 256, 300, 9, Color::hex(0xfff07a));
  img.textCentred("24H", 256, 352, 5, Color::hex(0x7ce8ff));
  return img;
}

// The bus stop's pictures, painted into blocks of the colour atlas (128 x 128 and 128 x 256) so
// that the whole shelter but its glass wears one material, its light's.
void busSign(Image& img, Rect r) {
  // The centre is taken as 64 px from the corner, so the rectangle has to be 128 x 128, as
  // reserved in the constructor.
  float cx = float(r.x) + 64, cy = float(r.y) + 64;
  img.fill(r, Color::hex(0xffffff));
  img.disc(cx, cy, 58, Color::hex(0x2b6fd6));
  img.disc(cx, cy, 48, Color::hex(0xffffff));
  img.textCentred("BUS", cx, cy, 6, Color::hex(0x2b6fd6));
}

// Needs a block 128 px wide and 256 tall, since the sun and the lettering are placed by fixed
// distances from its top left corner.
void poster(Image& img, Rect r) {
  float cx = float(r.x) + 64;
  img.shade(r, [](float, float v) { return Color::hex(0xff8a3d).mix(Color::hex(0xd3246a), v); });
  img.disc(cx, float(r.y) + 74, 36, Color::hex(0xffe066));
  img.textCentred("SALE", cx, float(r.y) + 164, 5, Color::hex(0xffffff));
}

// The buildings' one sheet, which does not repeat: a façade of windows big enough for the tallest
// wall (the grid tower's 48 m), weathered concrete for slabs and roofs, and roof greenery. Its
// surface map (roughness in green, at a quarter of the size) keeps the glass glossy, the walls
// satin and the concrete and plants rough, as their own materials were.
constexpr int FACADE_W = 1024, FACADE_H = 1536, SURFACE_SHRINK = 4;
constexpr Rect WINDOWS{0, 0, 1024, 1024}, CONCRETE{0, 1024, 512, 512}, GREENERY{512, 1024, 512, 512};
// Texels per metre: a window every 64 texels (3.2 m); coarser weathering and leaves on the roofs.
constexpr float WINDOWS_PER_M = 20, CONCRETE_PER_M = 6, GREENERY_PER_M = 12;

// Two pictures over the same uv: the surface map has a quarter of the size in both directions, so
// a place on it is the colour sheet's pixel divided by SURFACE_SHRINK.
struct FacadeSheet {
  Image colour{FACADE_W, FACADE_H}, surface{FACADE_W / SURFACE_SHRINK, FACADE_H / SURFACE_SHRINK};
};

// Paints the sheet block by block, colour and roughness side by side. The leaves are passed in
// because the planting sheet is made from the same picture.
FacadeSheet facadeSheet(const Image& leaves) {
  FacadeSheet s;
  auto rough = [&](Rect r, float roughness) {
    const int k = SURFACE_SHRINK;
    // Whole number division loses nothing here because all the blocks start and end on multiples
    // of 4: CONCRETE becomes 128 x 128 at (0, 256). A block off that grid would be rounded down.
    s.surface.fill({r.x / k, r.y / k, r.w / k, r.h / k}, {0, roughness, 0, 1});
  };
  s.colour.fill(WINDOWS, Color::hex(0xeef0f2));
  rough(WINDOWS, 0.6f);
  // A window sits on the block's centre, so a storey-high box centred there shows one whole row.
  Seeded rng(55);
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 16; ++i) {
      // The grid is shifted by half a cell so that window 8 spans 488 to 536 and sits on the
      // block's centre at 512. In return the first column and row begin outside the sheet and are
      // cut by its edge.
      float x = float(WINDOWS.x - 32 + i * 64), y = float(WINDOWS.y - 32 + j * 64);
      bool lit = rng.uniform() < 0.3f;
      // About three windows in ten are lit. A dark one draws a second random number for its tint
      // and a lit one does not, so changing the share of lit windows reshuffles all that follow.
      Color glass = lit ? Color::hex(0xfff0b8) : Color::hex(0x5b8fc7).mix(Color::hex(0x9fd0f5), rng.uniform() * 0.5f);
      s.colour.roundRect(x + 8, y + 10, x + 56, y + 52, 5, glass);
      // A paler strip over the top 10 px of the pane reads as reflected sky.
      s.colour.roundRect(x + 8, y + 10, x + 56, y + 20, 4, glass.mix(Color::hex(0xffffff), 0.35f));
      const float k = SURFACE_SHRINK;
      // Lowers the roughness from the wall's 0.6 to 0.2 inside the pane. It has to follow the call
      // that fills the whole block, and it divides as floats so that the corner radius of 5
      // becomes 1.25 instead of 1.
      s.surface.roundRect((x + 8) / k, (y + 10) / k, (x + 56) / k, (y + 52) / k, 5 / k, {0, 0.2f, 0, 1});
    }
  tileInto(s.colour, CONCRETE, concreteTexture(54, 0xd8d6d0));
  rough(CONCRETE, 0.9f);
  tileInto(s.colour, GREENERY, leaves);
  rough(GREENERY, 0.85f);
  return s;
}

// The planting's one sheet, which does not repeat either: leaves for the bushes and the palm's
// fronds (2 x 3 repeats of the leaf picture, enough for the largest bush), the palm's ringed trunk
// and its coconuts, so that a palm draws once.
constexpr int PLANTING = 768;
constexpr Rect LEAVES{0, 0, 512, 768}, TRUNK{512, 0, 128, 768}, NUTS{640, 0, 128, 128};
// Texels per unit of the parts' uv: bushes repeat the leaves every 1.2 m, a frond holds one
// repeat; round the trunk and nuts uv runs 0..1, along them in metres.
constexpr float BUSH_TEXELS = 256 / 1.2f, FROND_TEXELS = 256, TRUNK_TEXELS = 64;

// Starts from bark everywhere, then puts the leaves, the trunk and the nuts in their own columns;
// the corner under the nuts stays plain bark.
Image plantingSheet(const Image& leaves) {
  Color bark = Color::hex(0xa5764c);
  Image img(PLANTING, PLANTING, bark);
  tileInto(img, LEAVES, leaves);
  // Rings every quarter metre, each a shade of its own; nothing changes round the trunk, so its
  // seam does not show.
  img.shade(TRUNK, [&](float, float v) {
    // Turns the block's height into rings of 16 texels, which is a quarter metre at TRUNK_TEXELS.
    // The 768 rows hold 48 rings or 12 m, more than the palm's 9 m trunk.
    float y = v * float(TRUNK.h) / 16;
    // The sine is zero where one ring ends and the next begins, and the whole part of y numbers
    // the ring, so its random shade changes exactly in that groove.
    float ring = std::fabs(std::sin(PI * y)), shade = 0.92f + 0.12f * hashUnit(int32_t(y), 0, 0, 73);
    // Tripling and capping the sine keeps the groove narrow: the bark is at 0.78 of its shade on
    // the joint and back at full shade once the sine passes a third.
    return bark.times(shade * (0.78f + 0.22f * std::min(1.f, ring * 3)));
  });
  img.shade(NUTS, [](float u, float v) {
    return Color::hex(0x6b4326).times(0.9f + 0.2f * valueNoise(u * 8, v * 8, 0, 74));
  });
  return img;
}

// --- the library ------------------------------------------------------------------------------

constexpr uint32_t RUBBER = 0x2a2a30;
// Hubcaps share the cars' glossy paint.
constexpr uint32_t HUBS = 0xc9ced6;

// Builds the city's props. The constructor registers the shared materials and paints the pictures
// known in advance. The prop methods claim colours on two atlases and note which cells glow or
// stay matte, and finish() makes the remaining maps from those notes.
class City {
 public:
  City() : paintAtlas_(512, 16, 51), carAtlas_(128, 16, 52) {
    // The pictures get their blocks before any prop asks for a colour, and the rectangles are kept
    // because the bus stop needs them again for its uv.
    busSign_ = paintAtlas_.block(128, 128);
    busSign(paintAtlas_.image, busSign_);
    poster_ = paintAtlas_.block(128, 256);
    poster(paintAtlas_.image, poster_);
    // Held in a variable since the glow map is made from the same picture as the colours.
    Image ads = adsTexture();
    billboard_ = material({.name = "Billboard", .texture = lib.texture(ads), .roughness = 0.5f, .emissive = {1, 1, 1},
                           .emissiveTexture = lib.texture(adsGlow(ads)), .emissiveStrength = 2});
    int ticker = lib.texture(tickerTexture());
    scrolling_ = material({.name = "scrolling text", .texture = ticker, .roughness = 0.4f, .emissive = {1, 1, 1},
                           .emissiveTexture = ticker, .emissiveStrength = 2.5f, .alpha = AlphaMode::Blend});
    // Numbers only: the cars' colours are still to be claimed, so finish() fills in both textures.
    carTex_ = lib.reserveTexture();
    carSurfaceTex_ = lib.reserveTexture();
    // Factors of 1 let the surface map decide how glossy and metallic a cell is; finish() writes
    // that map.
    carColor_ = material({.name = "Car_Color", .texture = carTex_, .metallic = 1, .roughness = 1,
                          .metallicRoughnessTexture = carSurfaceTex_,
                          .specular = 1});
    headlights_ = material({.name = "Car_Headlights", .color = linearColor(0xfffbe8), .roughness = 0.2f,
                            .emissive = {1, 0.95f, 0.8f}, .emissiveStrength = 3});
    taillights_ = material({.name = "Car_Taillights", .color = linearColor(0xff3030), .roughness = 0.3f,
                            .emissive = {1, 0.08f, 0.05f}, .emissiveStrength = 3});
    // The paint atlas serves two materials, Emissive and Paint, through this one texture. Their uv
    // therefore agree, and that is what allows lit() to exchange one for the other.
    paintTex_ = lib.reserveTexture();
    glowTex_ = lib.reserveTexture();
    litSurfaceTex_ = lib.reserveTexture();
    emissive_ = material({.name = "Emissive", .texture = paintTex_, .roughness = 1, .metallicRoughnessTexture = litSurfaceTex_,
                          .emissive = {1, 1, 1}, .emissiveTexture = glowTex_, .emissiveStrength = 4});
    int roads = lib.texture(roadsTexture());
    // The road's own picture is its glow too, at 6 percent, so that asphalt and lines do not sink
    // to black in shadow.
    roads_ = material({.name = "Roads", .texture = roads, .roughness = 0.9f, .emissive = {0.06f, 0.06f, 0.06f},
                       .emissiveTexture = roads});
    glass_ = material({.name = "Glass", .color = linearColor(0xbfe6ff, 0.5f), .metallic = 0, .roughness = 0.05f,
                       .alpha = AlphaMode::Blend, .specular = 1, .ior = 1.5f});
    concrete_ = material({.name = "Concrete", .texture = lib.texture(concreteTexture(54, 0xd8d6d0)), .roughness = 0.9f});
    // One foliage picture feeds both the roofs' greenery on the façade sheet and the planting
    // sheet.
    Image leaves = foliageTexture(57, 0x56b94a);
    FacadeSheet facade = facadeSheet(leaves);
    facade_ = material({.name = "Facade", .texture = lib.texture(facade.colour), .roughness = 1,
                        .metallicRoughnessTexture = lib.texture(facade.surface), .specular = 0.8f});
    metal_ = material({.name = "Metal", .texture = lib.texture(brushedMetalTexture(56)), .metallic = 0.8f,
                       .roughness = 0.35f});
    paint_ = material({.name = "Paint", .texture = paintTex_, .roughness = 0.6f});
    foliage_ = material({.name = "Foliage", .texture = lib.texture(plantingSheet(leaves)), .roughness = 0.85f,
                         .alpha = AlphaMode::Mask, .doubleSided = true});
    Image paving = pavingTexture(58);
    tiles_ = material({.name = "Tiles", .texture = lib.texture(paving), .roughness = 0.8f});
    // The fountain's basin wears the paving's left edge (grey slabs over beige ones) at half height.
    basin_ = paintAtlas_.block(64, 256);
    paintAtlas_.image.shade(basin_, [&](float u, float v) {
      // The block has half as many rows as the paving picture, so one of its rows blends two: row
      // 100 takes rows 200 and 201. Skipping the odd rows instead would make the joints flicker or
      // vanish.
      int x = int(u * 64), y = int(v * 256) * 2;
      return paving.get(x, y).mix(paving.get(x, y + 1), 0.5f);
    });
    graffiti_ = material({.name = "Graffiti", .texture = lib.texture(graffitiTexture()), .roughness = 0.8f,
                          .alpha = AlphaMode::Blend});
    rubber_ = material({.name = "Rubber", .color = linearColor(RUBBER), .roughness = 0.9f});
  }

  Library lib;

  // Has to run after all the props, because the lists of matte and glowing cells grow while they
  // are built. It derives the surface and glow maps from those lists and then hands over the
  // atlases.
  std::vector<uint8_t> finish() {
    lib.setTexture(carTex_, carAtlas_.image);
    // Glossy paint, a little metallic, but for the rubber and trim.
    Image carSurface(carAtlas_.image.width(), carAtlas_.image.height(), {0, 0.35f, 0.2f, 1});
    // A colour used by several cars is listed several times; filling its cell again does no harm.
    for (Rect r : carMatte_) carSurface.fill(r, {0, 0.6f, 0, 1});
    lib.setTexture(carSurfaceTex_, carSurface);
    // Only the lights glow, and they shine more than the paint round them.
    const Image& atlas = paintAtlas_.image;
    // Starts with nothing glowing and a roughness of 0.6, the same as the Paint material, so an
    // unlit part looks alike in either material.
    Image glow(atlas.width(), atlas.height(), Color::hex(0x000000)), surface(atlas.width(), atlas.height(), {0, 0.6f, 0, 1});
    for (Rect r : lights_) {
      // Copies the lamp's colour from the atlas, pixel by pixel, into the same place on the glow
      // map, so it shines in the colour it is painted.
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) glow.set(x, y, atlas.get(x, y));
      surface.fill(r, {0, 0.3f, 0, 1});
    }
    lib.setTexture(glowTex_, glow);
    lib.setTexture(litSurfaceTex_, surface);
    lib.setTexture(paintTex_, paintAtlas_.image);
    return lib.finish();
  }

  Paint paint(uint32_t rgb) { return paintAtlas_.paint(paint_, rgb); }
  // Thin poles, legs and posts read as painted steel; tyres keep the rubber's colour.
  Paint steel() { return paint(0x8c939e); }
  Paint carPaint(uint32_t rgb) { return carAtlas_.paint(carColor_, rgb); }
  // Tyres, bumpers and stripes on the cars' atlas too, so a car draws its body once; their cells
  // are as matte as the paint.
  Paint carMatte(uint32_t rgb) {
    // Notes the cell for finish(), which makes it matte. The note belongs to the colour, so a body
    // painted in exactly this shade would turn matte with it.
    carMatte_.push_back(carAtlas_.cellArea(rgb));
    return carPaint(rgb);
  }
  // Lights are cells of the paint atlas worn by the Emissive material, whose glow map lights only
  // them. The parts round a light wear that material too (`lit`), so a lamp draws once.
  Paint light(uint32_t rgb) {
    // Glow belongs to the colour's cell: any part that goes through lit() with this colour will
    // shine too. A part in plain paint() may share it, as the trash can's band shares the amber of
    // the traffic light, because that material has no glow map.
    lights_.push_back(paintAtlas_.cellArea(rgb));
    return lit(paint(rgb));
  }
  // Exchanges the material and keeps the uv, so it is meant for paints from the paint atlas alone;
  // another texture's uv would land on arbitrary cells.
  Paint lit(Paint p) const {
    p.material = emissive_;
    return p;
  }
  // For materials that are a single colour without a texture, such as glass and rubber, where the
  // uv point has no effect.
  Paint flat(int material) const { return {material, Paint::Map::Cell, {0.5f, 0.5f}, {}}; }
  Paint onBoard(Rect cell) const {
    // Aims at the middle of the cell, far from its neighbours: the lamps' cell gives (32, 416) in
    // pixels, or 0.0625 and 0.8125.
    Vec2 centre{float(cell.x) + float(cell.w) / 2, float(cell.y) + float(cell.h) / 2};
    return {billboard_, Paint::Map::Cell, {centre.x / ADS, centre.y / ADS}, {}};
  }
  // Fits the block to the mesh's own uv, so give it the mesh after the last change of shape, just
  // before it is added.
  Paint planting(Rect block, float perUnit, const Mesh& m) const {
    return centred(foliage_, block, PLANTING, PLANTING, perUnit, m);
  }
  Paint tile(int material, float metres) const { return {material, Paint::Map::Tile, {1 / metres, 1 / metres}, {}}; }
  Paint region(int material, float u0, float v0, float u1, float v1) const {
    return {material, Paint::Map::Region, {u0, v0}, {u1, v1}};
  }

  // --- billboards ---
  void billboards() {
    struct Board {
      const char* name;
      float w, h;
      Vec2 uv0, uv1;
      bool twoLegs, ticker;
    };
    // The uv corners repeat the layout of the adverts: the two 2:1 panels share the top quarter of
    // the sheet and the 4:1 panels take the next two quarters.
    const Board boards[] = {{"Billboard_2x1_03", 6, 3, {0, 0}, {0.5f, 0.25f}, true, false},
                          {"Billboard_2x1_05", 6, 3, {0.5f, 0}, {1, 0.25f}, false, false},
                          {"Billboard_4x1_03", 10, 2.5f, {0, 0.25f}, {1, 0.5f}, true, true},
                          {"Billboard_4x1_04", 10, 2.5f, {0, 0.5f}, {1, 0.75f}, true, true}};
    for (const Board& s : boards) {
      Prop& p = lib.prop(s.name);
      // Height of the advert's centre. With a ticker it moves up by 0.7 to make room below: 4.6 +
      // 1.25 + 0.7 = 6.55 for the 4:1 boards, against 4.6 + 1.5 = 6.1 for the 2:1 ones.
      float base = 4.6f, mid = base + s.h / 2 + (s.ticker ? 0.7f : 0);
      Mesh legs;
      if (s.twoLegs) {
        for (float x : {-s.w * 0.3f, s.w * 0.3f}) legs.append(cylinder(0.18f, 0.14f, mid, 14, 0.04f).move(x, 0, -0.3f));
      } else {
        legs.append(cylinder(0.42f, 0.34f, mid, 18, 0.08f).move(0, 0, -0.3f));
      }
      p.add(onBoard(BOARD_STEEL.area), legs);
      // With a ticker the frame grows by 0.7 and its centre drops by half of that, so all the
      // growth goes downwards: it then spans 4.4 to 8.0, with the same 0.2 border above the advert
      // as on the other boards.
      p.add(onBoard(BOARD_FRAME.area), roundedBox({s.w + 0.4f, s.h + 0.4f + (s.ticker ? 0.7f : 0), 0.45f}, 0.18f, 2)
                                 .move(0, mid - (s.ticker ? 0.35f : 0), -0.2f));
      p.add(region(billboard_, s.uv0.x, s.uv0.y, s.uv1.x, s.uv1.y), quad(s.w, s.h).move(0, mid, 0.04f));
      // The ticker's picture fills a texture of its own, so the region is the whole of it, with no
      // neighbour to keep away from.
      if (s.ticker) p.add(region(scrolling_, 0, 0, 1, 1), quad(s.w, 0.5f).move(0, mid - s.h / 2 - 0.4f, 0.04f));
      // lamps over the face and a catwalk below it
      Mesh lamps, arms;
      for (float x : {-s.w * 0.3f, s.w * 0.3f}) {
        arms.append(limb({x, mid + s.h / 2 + 0.2f, -0.1f}, {x, mid + s.h / 2 + 0.5f, 0.8f}, 0.05f, 0.05f, 6));
        lamps.append(roundedBox({0.6f, 0.18f, 0.3f}, 0.07f, 2).move(x, mid + s.h / 2 + 0.5f, 0.85f));
      }
      p.add(onBoard(BOARD_STEEL.area), arms);
      p.add(onBoard(BOARD_LAMPS), lamps);
      p.add(onBoard(BOARD_CATWALK.area), roundedBox({s.w * 0.9f, 0.08f, 0.8f}, 0.03f, 1).move(0, mid - s.h / 2 - (s.ticker ? 0.75f : 0.3f), 0.3f));
    }
  }

  // --- cars ---
  struct CarSpec {
    const char* name;
    // Sizes in metres. The front of a car points to +z, so a negative cabinShift moves the cabin
    // towards the rear. The ride height is not listed: car() derives it from the wheel.
    float len, width, bodyH, cabinLen, cabinH, cabinShift, wheelR;
    uint32_t colour;
    bool spoiler, rack;
  };

  void car(const CarSpec& c) {
    Prop& p = lib.prop(c.name);
    // The body's underside hangs at three quarters of the wheel's radius, 0.27 for a wheel of
    // 0.36, which hides the upper part of the tyres in the body.
    float ride = c.wheelR * 0.75f;
    // The rounding stays under half the body's height, or the box would have no side left: a body
    // 0.5 high gets 0.225 instead of 0.28.
    Mesh body = roundedBox({c.width, c.bodyH, c.len}, std::min(0.28f, c.bodyH * 0.45f), 3).move(0, ride + c.bodyH / 2, 0);
    // the roof over the glass, and wheel arches
    body.append(roundedBox({c.width * 0.86f, 0.1f, c.cabinLen * 0.92f}, 0.05f, 2)
                    .move(0, ride + c.bodyH + c.cabinH, c.cabinShift));
    if (c.spoiler) body.append(roundedBox({c.width * 0.9f, 0.06f, 0.35f}, 0.03f, 1).move(0, ride + c.bodyH + 0.22f, -c.len / 2 + 0.2f));
    p.add(carPaint(c.colour), body);
    // The glass reaches 6 cm down into the body and ends inside the roof panel, which is 10 cm
    // thick, so neither joint shows a slit.
    p.add(flat(glass_), roundedBox({c.width * 0.84f, c.cabinH + 0.08f, c.cabinLen}, std::min(0.22f, c.cabinH * 0.45f), 3)
                            .move(0, ride + c.bodyH + c.cabinH / 2 - 0.02f, c.cabinShift));
    Mesh tyres, hubs;
    for (float x : {-1.f, 1.f})
      for (float z : {-1.f, 1.f}) {
        // Wheel centres: 14 cm in from the side, and the wheel's radius plus 0.3 from the bumper.
        // The first car gets x = 0.785 and z = 1.49, and y equals the radius so that the tyres
        // touch the ground.
        Vec3 at{x * (c.width / 2 - 0.14f), c.wheelR, z * (c.len / 2 - c.wheelR - 0.3f)};
        tyres.append(tyre(c.wheelR, 0.26f).move(at));
        // A hubcap is made for the right side, so the left ones are turned half round to face
        // outwards. The extra 3 cm bring it out past the tyre's centre on either side.
        hubs.append(hubcap(c.wheelR, 0.26f).rotateY(x > 0 ? 0 : PI).move(at + Vec3{x * 0.03f, 0, 0}));
      }
    p.add(carMatte(RUBBER), tyres);
    p.add(carPaint(HUBS), hubs);
    Mesh heads, tails, bumpers;
    for (float x : {-1.f, 1.f}) {
      heads.append(roundedBox({0.34f, 0.16f, 0.1f}, 0.06f, 2).move(x * (c.width / 2 - 0.3f), ride + c.bodyH * 0.62f, c.len / 2 - 0.02f));
      tails.append(roundedBox({0.3f, 0.14f, 0.1f}, 0.05f, 2).move(x * (c.width / 2 - 0.28f), ride + c.bodyH * 0.65f, -c.len / 2 + 0.02f));
    }
    for (float z : {-1.f, 1.f})
      bumpers.append(roundedBox({c.width * 0.96f, 0.18f, 0.22f}, 0.08f, 2).move(0, ride + 0.12f, z * (c.len / 2 - 0.05f)));
    // The roof rails join the bumpers' mesh since they wear the same matte grey, which saves a
    // part.
    if (c.rack)
      for (float x : {-1.f, 1.f})
        bumpers.append(roundedBox({0.06f, 0.06f, c.cabinLen * 0.8f}, 0.025f, 1)
                           .move(x * c.width * 0.36f, ride + c.bodyH + c.cabinH + 0.1f, c.cabinShift));
    p.add({headlights_, Paint::Map::Cell, {0.5f, 0.5f}, {}}, heads);
    p.add({taillights_, Paint::Map::Cell, {0.5f, 0.5f}, {}}, tails);
    p.add(carMatte(0x3a3d46), bumpers);
  }

  void cars() {
    // The numbers follow the order of the fields in CarSpec, so a field added in the middle would
    // silently shift all the later ones.
    car({"Car_06", 4.3f, 1.85f, 0.62f, 2.1f, 0.55f, -0.15f, 0.36f, 0xe8413a, false, false});
    car({"Car_13.002", 3.7f, 1.8f, 0.66f, 1.9f, 0.66f, -0.3f, 0.35f, 0xffc93a, false, false});
    car({"Car_16", 4.6f, 1.95f, 0.85f, 2.7f, 0.66f, -0.3f, 0.43f, 0x3f7fe0, false, true});
    car({"Car_19", 4.4f, 1.9f, 0.5f, 1.8f, 0.42f, -0.25f, 0.36f, 0x4fd8b0, true, false});
    van();
    futuristicCar();
  }

  void van() {
    Prop& p = lib.prop("Van.006");
    const float len = 5.0f, w = 2.0f, ride = 0.3f, h = 2.0f;
    // The box ends at z = -2.5 and 1.6 and the lower nose starts at 1.05, so the two overlap by
    // more than half a metre and the rounded edges between them are hidden.
    Mesh body = roundedBox({w, h, len - 0.9f}, 0.3f, 3).move(0, ride + h / 2, -0.45f);
    body.append(roundedBox({w, h * 0.55f, 1.4f}, 0.3f, 3).move(0, ride + h * 0.275f, len / 2 - 0.75f));
    p.add(carPaint(0xf2f4f7), body);
    // Two centimetres wider than the van, so the stripe stands out by 1 cm on both sides and is
    // not swallowed by the body.
    Mesh stripe = roundedBox({w + 0.02f, 0.22f, len - 1.2f}, 0.08f, 1).move(0, ride + h * 0.45f, -0.5f);
    p.add(carMatte(0xff7a2f), stripe);
    Mesh glass = roundedBox({w * 0.9f, h * 0.36f, 0.5f}, 0.12f, 2).rotateX(-0.35f).move(0, ride + h * 0.72f, len / 2 - 1.2f);
    for (float x : {-1.f, 1.f}) glass.append(roundedBox({0.06f, h * 0.3f, 0.9f}, 0.03f, 1).move(x * w / 2, ride + h * 0.75f, len / 2 - 1.9f));
    p.add(flat(glass_), glass);
    Mesh tyres, hubs, heads, tails;
    for (float x : {-1.f, 1.f}) {
      for (float z : {-1.6f, 1.5f}) {
        Vec3 at{x * (w / 2 - 0.16f), 0.4f, z};
        tyres.append(tyre(0.4f, 0.28f).move(at));
        hubs.append(hubcap(0.4f, 0.28f).rotateY(x > 0 ? 0 : PI).move(at + Vec3{x * 0.03f, 0, 0}));
      }
      heads.append(roundedBox({0.36f, 0.2f, 0.1f}, 0.07f, 2).move(x * 0.65f, ride + 0.6f, len / 2 - 0.03f));
      tails.append(roundedBox({0.22f, 0.4f, 0.1f}, 0.07f, 2).move(x * 0.8f, ride + 0.8f, -len / 2 + 0.03f));
    }
    p.add(carMatte(RUBBER), tyres);
    p.add(carPaint(HUBS), hubs);
    p.add({headlights_, Paint::Map::Cell, {0.5f, 0.5f}, {}}, heads);
    p.add({taillights_, Paint::Map::Cell, {0.5f, 0.5f}, {}}, tails);
  }

  void futuristicCar() {
    Prop& p = lib.prop("Futuristic_Car_1");
    // a wedge in side view, extruded across the car
    Mesh body = extrude({{-2.2f, 0.25f}, {2.3f, 0.25f}, {2.35f, 0.5f}, {0.6f, 0.95f}, {-2.0f, 1.05f}, {-2.3f, 0.7f}}, 1.9f);
    // The outline is drawn with the nose at +x; this turn points it to +z like the other cars.
    body.rotateY(-PI / 2).move(0, 0.05f, 0);
    p.add(tile(metal_, 2), body.smoothNormals());
    // An ellipsoid whose lower half disappears in the body, which leaves a bubble canopy.
    p.add(flat(glass_), sphere(1, 20).scale(0.75f, 0.45f, 1.5f).move(0, 1.0f, -0.3f));
    Mesh strips;
    for (float x : {-1.f, 1.f}) strips.append(roundedBox({0.06f, 0.08f, 3.8f}, 0.03f, 1).move(x * 0.96f, 0.45f, 0));
    strips.append(roundedBox({1.6f, 0.08f, 0.08f}, 0.03f, 1).move(0, 0.5f, 2.3f));
    p.add(light(0x5ff0ff), strips);
    p.add({taillights_, Paint::Map::Cell, {0.5f, 0.5f}, {}}, roundedBox({1.7f, 0.1f, 0.08f}, 0.04f, 1).move(0, 0.85f, -2.3f));
    Mesh wheels;
    for (float x : {-1.f, 1.f})
      for (float z : {-1.45f, 1.5f}) wheels.append(tyre(0.34f, 0.3f).move(x * 0.82f, 0.34f, z));
    p.add(flat(rubber_), wheels);
  }

  // --- buildings ---
  // Every part of a building wears the façade sheet, so that a building draws once.
  Paint windows(const Mesh& m) const { return centred(facade_, WINDOWS, FACADE_W, FACADE_H, WINDOWS_PER_M, m); }
  Paint concrete(const Mesh& m) const { return centred(facade_, CONCRETE, FACADE_W, FACADE_H, CONCRETE_PER_M, m); }
  Paint greenery(const Mesh& m) const { return centred(facade_, GREENERY, FACADE_W, FACADE_H, GREENERY_PER_M, m); }
  // Canopy blobs carry a unit sphere's uv; this many metres of leaves go round one.
  static Mesh leafy(Mesh m, float metres) {
    // Multiplies uv that run once round a blob by a length, so they count metres like those of the
    // boxes. A 6 m blob then takes 72 texels of the greenery at 12 a metre, where unscaled uv
    // would smear 12 texels over it.
    for (auto& t : m.uv) t = {t.x * metres, t.y * metres};
    return m;
  }

  // A tower block: windows on every side, floor slabs that stick out, planters on some of them.
  void block(Prop& p, Vec3 size, Vec3 at, int greenEvery) {
    // The place given is the middle of the block's foot, so the box, which is made round its own
    // centre, goes up by half its height.
    Mesh walls = roundedBox(size, 0.6f, 1).move(at + Vec3{0, size.y / 2, 0});
    p.add(windows(walls), walls);
    Mesh slabs, plants;
    // Slabs come every 4 m and a remainder is dropped: 48 m gives twelve, 9 m gives two.
    int floors = int(size.y / 4);
    for (int f = 1; f <= floors; ++f) {
      // The slab is 0.4 thick, so lowering its centre by 0.2 puts its top level with the storey:
      // the twelfth ends at 48 m, flush with the tower's top.
      float y = at.y + float(f) * 4 - 0.2f;
      slabs.append(roundedBox({size.x + 1.2f, 0.4f, size.z + 1.2f}, 0.2f, 1).move(at.x, y, at.z));
      // The first test also protects the remainder from a division by zero when no planters are
      // wanted. The last one keeps them off the roof: every third of twelve floors means 3, 6 and
      // 9.
      if (greenEvery > 0 && f % greenEvery == 0 && f < floors)
        plants.append(roundedBox({size.x + 1.0f, 0.7f, 0.9f}, 0.35f, 2).move(at.x, y + 0.5f, at.z + size.z / 2 + 0.2f));
    }
    p.add(concrete(slabs), slabs);
    // With greenEvery at 0 the mesh stays empty, and no paint is fitted to it and no empty part
    // added.
    if (!plants.pos.empty()) p.add(greenery(plants), plants);
  }

  void buildings() {
    {
      Prop& p = lib.prop("Eco_Building_Grid");
      block(p, {24, 48, 24}, {}, 3);
      Seeded rng(61);
      Mesh roof = leafy(canopy(rng, {0, 49.5f, 0}, {9, 2.5f, 9}, 6), 6);
      p.add(greenery(roof), roof);
      Mesh mast = cylinder(0.3f, 0.2f, 6, 10).move(8, 48, 8);
      p.add(concrete(mast), mast);
    }
    {
      Prop& p = lib.prop("Eco_Building_Slope.001");
      block(p, {30, 16, 24}, {}, 0);
      // the sloped green roof: a wedge of concrete under a lawn
      Mesh wedge = extrude({{-12, 0}, {12, 0}, {-12, 20}}, 30);
      wedge.rotateY(PI / 2).move(0, 16, 0);
      p.add(concrete(wedge), wedge);
      // Tilt and length of the lawn both follow from 20 m of rise over 24 m of depth: 39.8 degrees
      // and 31.2 m.
      float slope = std::atan2(20.f, 24.f), len = std::hypot(20.f, 24.f);
      Mesh lawn = roundedBox({30.6f, 0.8f, len + 0.4f}, 0.4f, 2).rotateX(slope).move(0, 26.3f, 0.2f);
      p.add(greenery(lawn), lawn);
      Mesh back = roundedBox({30.2f, 18, 0.6f}, 0.2f, 1).move(0, 25, -12);
      p.add(windows(back), back);
    }
    {
      Prop& p = lib.prop("Eco_Building_Terrace");
      Seeded rng(62);
      for (int i = 0; i < 4; ++i) {
        // A step is 6 m shallower than the one below and its centre moves back by 3 m, so all the
        // rear walls stay at z = -15 while the fronts retreat from 15 to 9, 3 and -3.
        float depth = 30 - float(i) * 6, y = float(i) * 9;
        block(p, {32, 9, depth}, {0, y, -float(i) * 3}, 0);
        Mesh plants = roundedBox({32, 1, 1.4f}, 0.5f, 2).move(0, y + 9.4f, -float(i) * 3 + depth / 2 - 1);
        for (int t = 0; t < 4; ++t)
          plants.append(leafy(canopy(rng, {-12 + float(t) * 8, y + 11.2f, -float(i) * 3 + depth / 2 - 1.5f},
                                     {1.6f, 1.5f, 1.6f}, 3, 10), 4));
        // The planter and its bushes form one mesh, so the paint is fitted once to all their uv
        // together; the blobs have been scaled to metres for this.
        p.add(greenery(plants), plants);
      }
    }
    {
      Prop& p = lib.prop("Regular_Building_TwistedTower_Large");
      Mesh floors, slabs;
      const int n = 28;
      for (int f = 0; f < n; ++f) {
        // Each storey turns by 0.045 radians more than the one below, about 70 degrees from the
        // first to the twenty-eighth. The slab takes the same turn so that its edges follow the
        // walls.
        float y = float(f) * 3.4f, turn = float(f) * 0.045f;
        // A storey 3 m tall needs 60 texels at WINDOWS_PER_M, which fits within one row of
        // windows, 64 texels high.
        floors.append(roundedBox({20, 3.0f, 20}, 1.2f, 1).rotateY(turn).move(0, y + 1.7f, 0));
        slabs.append(roundedBox({21.5f, 0.4f, 21.5f}, 1.4f, 1).rotateY(turn).move(0, y + 3.2f, 0));
      }
      p.add(windows(floors), floors);
      slabs.append(cylinder(1.2f, 0.2f, 8, 12).move(0, float(n) * 3.4f, 0));
      p.add(concrete(slabs), slabs);
    }
  }

  // --- roads and tiles ---
  void roads() {
    // The position in this list picks the tile in the roads sheet and the row in the table of
    // kerbs, so the three have to keep one order.
    const char* names[] = {"road_001.001", "road_003.001", "road_009.002", "road_013.001", "road_019.001", "road_020.001",
                           "road_022.003"};
    // Left kerb, then right. The corner and the crossroads have none, and the T junction has one
    // only on the left, where its edge line runs through.
    const bool kerbs[][2] = {{true, true}, {true, true}, {false, false}, {true, false}, {false, false}, {true, true},
                             {true, true}};
    for (int i = 0; i < 7; ++i) {
      Prop& p = lib.prop(names[i]);
      float u = float(i % 4) * 0.25f, v = float(i / 4) * 0.5f;
      // The region is pulled in by about one texel, 0.001 of 1024 and 0.002 of 512, to keep the
      // neighbouring tile's lines out. The quad is made upright, so it is laid on its back, 1 cm
      // above the slab.
      p.add(region(roads_, u + 0.001f, v + 0.002f, u + 0.249f, v + 0.498f), quad(10, 10).rotateX(-PI / 2).move(0, 0.21f, 0));
      Mesh base = roundedBox({10, 0.2f, 10}, 0.05f, 1).move(0, 0.1f, 0);
      for (int k = 0; k < 2; ++k)
        if (kerbs[i][k]) base.append(roundedBox({0.4f, 0.3f, 10}, 0.1f, 1).move(k ? 4.8f : -4.8f, 0.15f, 0));
      p.add(tile(concrete_, 2), base);
    }
    struct TileSpec {
      const char* name;
      float u, v;
      bool grate;
    };
    // The last entry shows the same quarter of the paving as Set_B_Tiles_04; only its grate sets
    // it apart.
    const TileSpec tiles[] = {{"Set_B_Tiles_01", 0, 0, false},
                              {"Set_B_Tiles_04", 0.5f, 0, false},
                              {"Set_B_Tiles_05", 0, 0.5f, false},
                              {"Set_B_Tiles_06", 0.5f, 0.5f, false},
                              {"Set_B_Tiles_09.001", 0.5f, 0, true}};
    for (const TileSpec& t : tiles) {
      Prop& p = lib.prop(t.name);
      p.add(region(tiles_, t.u, t.v, t.u + 0.5f, t.v + 0.5f), quad(2, 2).rotateX(-PI / 2).move(0, 0.13f, 0));
      p.add(tile(concrete_, 2), roundedBox({2, 0.12f, 2}, 0.03f, 1).move(0, 0.06f, 0));
      if (t.grate) {
        Mesh bars;
        for (int b = 0; b < 5; ++b) bars.append(roundedBox({0.06f, 0.03f, 0.5f}, 0.01f, 1).move(-0.2f + float(b) * 0.1f, 0.135f, 0));
        p.add(tile(metal_, 1), bars);
      }
    }
  }

  // --- street furniture ---
  void busStop() {
    Prop& p = lib.prop("Bus_Stop_02");
    // Width, depth and height. The shelter opens towards -z: bench and rear glass stand at +z, and
    // the sign is turned to face the open side.
    const float w = 4.5f, d = 2.0f, h = 2.5f;
    Mesh posts;
    for (float x : {-w / 2 + 0.1f, w / 2 - 0.1f})
      for (float z : {-d / 2 + 0.2f, d / 2 - 0.15f}) posts.append(cylinder(0.06f, 0.06f, h, 10).move(x, 0, z));
    p.add(lit(steel()), posts);
    p.add(lit(paint(0x2f80d6)), roundedBox({w + 0.3f, 0.2f, d + 0.3f}, 0.09f, 2).move(0, h + 0.1f, 0));
    Mesh glass = roundedBox({w - 0.3f, 1.9f, 0.05f}, 0.02f, 1).move(0, 1.25f, d / 2 - 0.15f);
    for (float x : {-1.f, 1.f}) glass.append(roundedBox({0.05f, 1.9f, d - 0.5f}, 0.02f, 1).move(x * (w / 2 - 0.1f), 1.25f, 0.05f));
    p.add(flat(glass_), glass);
    Mesh bench = roundedBox({w * 0.6f, 0.1f, 0.45f}, 0.04f, 2).move(0, 0.48f, d / 2 - 0.5f);
    bench.append(roundedBox({w * 0.6f, 0.4f, 0.08f}, 0.04f, 2).move(0, 0.78f, d / 2 - 0.3f));
    p.add(lit(paint(0xd08a4a)), bench);
    // Hangs 5 mm behind the rear glass and faces away from the bench, towards whoever passes at
    // the back.
    p.add(lit(paintAtlas_.region(paint_, poster_)), quad(0.9f, 1.7f).move(w / 2 - 0.7f, 1.25f, d / 2 - 0.12f));
    // the stop sign on the front post, standing above the roof
    Vec3 post{-w / 2 + 0.1f, 0, -d / 2 + 0.2f};
    // Stands in the same spot as a corner post and is thinner, 0.05 against 0.06, so it only
    // appears above the post's top.
    p.add(lit(steel()), cylinder(0.05f, 0.05f, 3.3f, 10).move(post));
    p.add(lit(paintAtlas_.region(paint_, busSign_)), quad(0.6f, 0.6f).rotateY(PI).move(post + Vec3{0, 3.05f, -0.07f}));
    p.add(light(0xfff2c8), roundedBox({w * 0.6f, 0.06f, 0.2f}, 0.03f, 1).move(0, h - 0.03f, 0));
  }

  void lamps() {
    {
      Prop& p = lib.prop("Spotlight_02");
      Mesh pole = cylinder(0.2f, 0.2f, 0.5f, 12, 0.05f);
      pole.append(cylinder(0.09f, 0.07f, 6, 12).move(0, 0.4f, 0));
      // Eight steps make nine points, and the tube needs a radius for each: change the 8 and the 9
      // together.
      pole.append(tube(bowedPath({0, 6.2f, 0}, {0, 6.4f, 1.5f}, {0, 1, 0}, 0.35f, 8), std::vector<float>(9, 0.06f), 8));
      p.add(lit(paint(0x394152)), pole);
      p.add(lit(paint(0x394152)), roundedBox({0.5f, 0.2f, 0.8f}, 0.09f, 2).move(0, 6.35f, 1.75f));
      // The panel spans 6.20 to 6.26 and the housing ends at 6.25, so it is let in by 1 cm and
      // shines from the underside.
      p.add(light(0xfff0c0), roundedBox({0.4f, 0.06f, 0.65f}, 0.03f, 1).move(0, 6.23f, 1.75f));
    }
    {
      Prop& p = lib.prop("Spotlight_01");
      Mesh pole = cylinder(0.25f, 0.2f, 0.4f, 12, 0.06f);
      pole.append(cylinder(0.1f, 0.08f, 4.2f, 12).move(0, 0.3f, 0));
      pole.append(roundedBox({1.4f, 0.12f, 0.12f}, 0.05f, 1).move(0, 4.4f, 0));
      p.add(tile(metal_, 2), pole);
      Mesh heads, lenses;
      for (float x : {-0.6f, 0.6f}) {
        // A quarter turn would point the lamp straight ahead; the further 0.6 radians tip it 34
        // degrees towards the ground. The lens needs the same angle to lie square in the opening.
        heads.append(cylinder(0.26f, 0.2f, 0.35f, 14, 0.06f).rotateX(PI / 2 + 0.6f).move(x, 4.55f, 0));
        lenses.append(cylinder(0.2f, 0.2f, 0.04f, 14).rotateX(PI / 2 + 0.6f).move(x, 4.55f, 0).move(0, -0.1f, 0.3f));
      }
      p.add(lit(paint(0x2a2f3a)), heads);
      p.add(light(0xffffff), lenses);
    }
  }

  // Builds either a post with the box at its side or a taller mast with the box under the end of
  // an arm 3 m long. Box, lenses and visors are all placed from one point, so moving the box takes
  // the rest along.
  void trafficLight(const char* name, bool overhead) {
    Prop& p = lib.prop(name);
    float h = overhead ? 5.2f : 3.2f;
    Mesh pole = cylinder(0.1f, 0.08f, h, 12).move(0, 0, 0);
    pole.append(cylinder(0.22f, 0.2f, 0.3f, 12, 0.05f));
    Vec3 box{0, h - 0.7f, 0.2f};
    if (overhead) {
      pole.append(limb({0, h - 0.2f, 0}, {0, h - 0.2f, 3.0f}, 0.07f, 0.06f, 8));
      box = {0, h - 0.9f, 2.8f};
    }
    p.add(lit(paint(0x3a3f4a)), pole);
    p.add(lit(paint(0xffc93a)), roundedBox({0.4f, 1.1f, 0.3f}, 0.1f, 2).move(box));
    Mesh visors;
    // The lenses stay separate because each wears its own light colour, while the visors share one
    // and are merged.
    Mesh lenses[3];
    const uint32_t colours[] = {0xff3b30, 0xffb020, 0x3ee06a};
    for (int i = 0; i < 3; ++i) {
      Vec3 at = box + Vec3{0, 0.33f - float(i) * 0.33f, 0.16f};
      lenses[i] = sphere(0.12f, 12).scale(1, 1, 0.4f).move(at);
      visors.append(cylinder(0.15f, 0.15f, 0.14f, 12).rotateX(PI / 2).move(at + Vec3{0, 0, 0.0f}).deform([&](Vec3 v) {
        // Lifts everything lower than 2 cm under the lens's centre to that height, so the full
        // ring becomes a hood over the lamp. The function is run at once, while the captured
        // position is still that of this lens.
        return v.y < at.y - 0.02f ? Vec3{v.x, at.y - 0.02f, v.z} : v;
      }));
    }
    for (int i = 0; i < 3; ++i) p.add(light(colours[i]), lenses[i]);
    p.add(lit(paint(0x22252d)), visors);
  }

  void signboard() {
    Prop& p = lib.prop("Signboard_01");
    Mesh posts;
    for (float x : {-0.55f, 0.55f}) posts.append(cylinder(0.06f, 0.06f, 1.4f, 10).move(x, 0, 0));
    p.add(tile(metal_, 2), posts);
    // The whole box is made of a light's colour, so its sides glow as well as the faces behind the
    // lettering.
    p.add(light(0xfff6d8), roundedBox({1.5f, 1.0f, 0.25f}, 0.1f, 2).move(0, 1.8f, 0));
    // Cuts the OPEN box out of the graffiti sheet, pixels 128 to 384 across and 256 to 384 down,
    // less about a texel. Box and quad are both 2:1, so the letters are not stretched.
    p.add(region(graffiti_, 0.252f, 0.502f, 0.748f, 0.748f), quad(1.36f, 0.68f).move(0, 1.8f, 0.13f));
    p.add(region(graffiti_, 0.252f, 0.502f, 0.748f, 0.748f), quad(1.36f, 0.68f).rotateY(PI).move(0, 1.8f, -0.13f));
  }

  void trash() {
    {
      Prop& p = lib.prop("Trash_Can_06");
      Mesh can = roundedBox({0.6f, 0.85f, 0.6f}, 0.12f, 2).move(0, 0.425f, 0);
      can.append(sphere(0.36f, 16).scale(1, 0.45f, 1).move(0, 0.85f, 0));
      p.add(paint(0x2f9e6a), can);
      p.add(paint(0x1d2a26), roundedBox({0.3f, 0.08f, 0.1f}, 0.03f, 1).move(0, 0.78f, 0.3f));
    }
    {
      Prop& p = lib.prop("Trash_Can_04");
      p.add(tile(metal_, 1), cylinder(0.3f, 0.34f, 0.9f, 18, 0.04f));
      p.add(paint(0x3a3f4a), cylinder(0.36f, 0.3f, 0.14f, 18, 0.05f).move(0, 0.88f, 0));
      // The can widens from 0.30 to 0.34 and measures about 0.32 at this height, so a band of
      // 0.345 stands clear of it.
      p.add(paint(0xffb020), cylinder(0.345f, 0.345f, 0.12f, 18).move(0, 0.55f, 0));
    }
    {
      Prop& p = lib.prop("Trash_02");
      Seeded rng(71);
      Mesh bags;
      const Vec3 spots[] = {{0, 0.32f, 0}, {0.55f, 0.28f, 0.1f}, {-0.5f, 0.27f, 0.2f}, {0.15f, 0.62f, 0.05f}, {0.1f, 0.26f, 0.55f}};
      for (Vec3 s : spots) {
        // Drawing a fresh seed for each bag gives five different shapes that are the same in every
        // build.
        bags.append(stone(0.34f, uint32_t(rng.next()), 0.12f, 14).scale(1, 0.95f, 1).move(s));
        bags.append(cylinder(0.06f, 0.02f, 0.16f, 8).move(s + Vec3{0, 0.3f, 0}));
      }
      p.add(paint(0x2b2d38), bags);
    }
    {
      Prop& p = lib.prop("Trash_06");
      p.add(paint(0x3f8f55), roundedBox({2.0f, 1.2f, 1.2f}, 0.12f, 2).move(0, 0.75f, 0));
      p.add(paint(0x2b6b40), roundedBox({2.05f, 0.12f, 1.25f}, 0.05f, 1).rotateX(-0.12f).move(0, 1.42f, 0));
      Mesh wheels;
      for (float x : {-0.8f, 0.8f})
        for (float z : {-0.4f, 0.4f}) wheels.append(tyre(0.12f, 0.08f).rotateY(PI / 2).move(x, 0.12f, z));
      p.add(flat(rubber_), wheels);
      p.add(region(graffiti_, 0.2f, 0.05f, 0.8f, 0.45f), quad(1.5f, 0.7f).move(0, 0.8f, 0.61f));
    }
  }

  void bushes() {
    Seeded rng(81);
    {
      Prop& p = lib.prop("Bush_06");
      Mesh hedge = roundedBox({1.9f, 0.95f, 0.85f}, 0.38f, 3).move(0, 0.475f, 0);
      // Scales each point from the origin by a few percent of noise. The origin lies on the
      // ground, so the foot of the hedge stays at y = 0 while its top and sides turn uneven.
      hedge.deform([](Vec3 v) { return v * (1 + 0.05f * (fbm(v.x * 3, v.y * 3, v.z * 3, 5, 2) - 0.5f)); });
      p.add(planting(LEAVES, BUSH_TEXELS, hedge), hedge);
    }
    {
      Prop& p = lib.prop("Bush_07");
      p.add(tile(concrete_, 1), roundedBox({1.3f, 0.5f, 1.3f}, 0.1f, 2).move(0, 0.25f, 0));
      // In this block the name hides the function leafy(), so the blobs keep the uv of a unit
      // sphere, and BUSH_TEXELS lays one repeat of leaves round each.
      Mesh leafy = canopy(rng, {0, 0.95f, 0}, {0.7f, 0.55f, 0.7f}, 5, 12);
      p.add(planting(LEAVES, BUSH_TEXELS, leafy), leafy);
    }
    {
      Prop& p = lib.prop("Bush_10");
      p.add(paint(0xb85c3a), cylinder(0.35f, 0.42f, 0.55f, 16, 0.05f));
      p.add(paint(0x7a4a2a), cylinder(0.05f, 0.05f, 0.9f, 8).move(0, 0.4f, 0));
      Mesh crown = sphere(0.55f, 18).move(0, 1.45f, 0);
      p.add(planting(LEAVES, BUSH_TEXELS, crown), crown);
    }
  }

  void fountain() {
    Prop& p = lib.prop("Fountain_03");
    // basin, pedestal and two bowls
    Paint basin = paintAtlas_.region(paint_, basin_);
    // Along the profile uv counts metres, so dividing the block's height by 8 makes 8 m end
    // exactly at its lower edge. The profile measures about 7.9 m; a longer one needs a larger
    // divisor, or it would run into the next block.
    basin.b.y = basin.a.y + (basin.b.y - basin.a.y) / 8;  // the strip runs 8 m down the basin's profile
    p.add(lit(basin), lathe({{0, 0}, {3.4f, 0}, {3.4f, 0}, {3.45f, 0.55f}, {3.3f, 0.7f}, {3.0f, 0.7f}, {2.95f, 0.2f},
                                   {0, 0.2f}},
                                  40));
    p.add(lit(paint(0x2f7fd0)), cylinder(2.96f, 2.96f, 0.02f, 40).move(0, 0.21f, 0));
    // Clear water above a blue sheet: the sheet lies 1 cm over the basin's floor, and this layer
    // fills the basin to 0.52, below the rim at 0.7.
    p.add(flat(glass_), cylinder(2.97f, 2.97f, 0.3f, 40).move(0, 0.22f, 0));
    Mesh stone = lathe({{0, 0.2f}, {0.5f, 0.2f}, {0.35f, 0.6f}, {0.28f, 1.5f}, {0.22f, 2.2f}, {0, 2.25f}}, 20);
    stone.append(lathe({{0, 1.3f}, {0.3f, 1.3f}, {1.2f, 1.55f}, {1.35f, 1.72f}, {1.2f, 1.75f}, {0, 1.6f}}, 28));
    stone.append(lathe({{0, 2.2f}, {0.2f, 2.2f}, {0.6f, 2.4f}, {0.68f, 2.5f}, {0.6f, 2.52f}, {0, 2.45f}}, 24));
    stone.append(sphere(0.16f, 12).move(0, 2.7f, 0));
    p.add(lit(paint(0xd8d6d0)), stone);
    // water: a plume and the sheets falling from the bowls
    Mesh water = capsule(0.07f, 0.7f, 10).move(0, 2.45f, 0);
    water.append(cylinder(1.3f, 1.6f, 1.3f, 28).move(0, 0.32f, 0));
    water.append(cylinder(0.62f, 0.8f, 0.8f, 24).move(0, 1.6f, 0));
    p.add(flat(glass_), water);
    Mesh lights;
    for (int i = 0; i < 8; ++i) {
      float a = 2 * PI * float(i) / 8;
      // Flattened spheres in a ring of 2.6 m, between the pedestal and the basin's wall at 2.95.
      // Centred at 0.25, they sit on the floor under the water.
      lights.append(sphere(0.1f, 8).scale(1, 0.5f, 1).move(2.6f * std::sin(a), 0.25f, 2.6f * std::cos(a)));
    }
    p.add(light(0x9ff0ff), lights);
  }

  void palm() {
    Prop& p = lib.prop("Palm_03");
    std::vector<Vec3> path;
    std::vector<float> radii;
    for (int i = 0; i <= 24; ++i) {
      float t = float(i) / 24;
      // The squares keep the trunk upright at its foot and bend it more the higher it goes:
      // halfway up it has moved 0.35 m sideways, at the top 1.4 m.
      path.push_back({1.4f * t * t, 9.0f * t, 0.3f * t * t});
      // Tapers from 0.3 to 0.2 and swells by up to a tenth, which gives the outline some of the
      // unevenness of the painted rings.
      radii.push_back((0.3f - 0.1f * t) * (1 + 0.1f * std::fabs(std::sin(t * 60))));
    }
    Mesh trunk = tube(path, radii, 12);
    p.add(planting(TRUNK, TRUNK_TEXELS, trunk), trunk);
    Vec3 top = path.back();
    Mesh fronds;
    for (int i = 0; i < 9; ++i) {
      // Nine fronds, 40 degrees apart, but the odd ones are turned 0.3 radians further, so the
      // gaps alternate between about 57 and 23 degrees and the crown looks less regular.
      float yaw = 2 * PI * float(i) / 9 + 0.3f * float(i % 2);
      Mesh f = frond(4.2f, 1.0f, 0.7f);
      // The droop grows with the square of the distance along the frond, down to 3.9 m at the tip
      // of 4.2 m. It has to come before the turn, while the frond still lies along z.
      f.deform([](Vec3 v) { return Vec3{v.x, v.y - 0.22f * v.z * v.z, v.z}; });
      fronds.append(f.rotateY(yaw).move(top));
    }
    p.add(planting(LEAVES, FROND_TEXELS, fronds), fronds);
    Mesh nuts;
    for (int i = 0; i < 3; ++i) {
      float a = 2 * PI * float(i) / 3;
      nuts.append(sphere(0.17f, 10).move(top + Vec3{0.22f * std::sin(a), -0.25f, 0.22f * std::cos(a)}));
    }
    // Uses the trunk's scale because a nut's uv also run once round; 64 texels a turn stay well
    // within the block of 128.
    p.add(planting(NUTS, TRUNK_TEXELS, nuts), nuts);
  }

  void graffitiWall() {
    Prop& p = lib.prop("Graffiti_03");
    p.add(tile(concrete_, 2), roundedBox({4.2f, 2.5f, 0.35f}, 0.08f, 2).move(0, 1.25f, 0));
    // Floats 5 mm in front of the wall, whose face is at 0.175. The region stops short of the
    // sheet's middle to keep the lower half's pixels out.
    p.add(region(graffiti_, 0.005f, 0.005f, 0.995f, 0.495f), quad(4.0f, 2.0f).move(0, 1.3f, 0.18f));
    p.add(region(graffiti_, 0.005f, 0.005f, 0.995f, 0.495f), quad(4.0f, 2.0f).rotateY(PI).move(0, 1.3f, -0.18f));
  }

 private:
  int material(const Material& m) { return lib.material(m); }

  Atlas paintAtlas_, carAtlas_;
  std::vector<Rect> carMatte_;  // the cells of the cars' atlas that do not shine
  Rect busSign_, poster_, basin_;
  std::vector<Rect> lights_;  // the cells of the paint atlas that glow
  // Reserved in the constructor and given their pictures in finish().
  int carTex_, carSurfaceTex_, paintTex_, glowTex_, litSurfaceTex_;
  int billboard_, scrolling_, carColor_, headlights_, taillights_, emissive_, roads_, glass_, concrete_, facade_, metal_,
      paint_, foliage_, tiles_, graffiti_, rubber_;
};

}  // namespace

// Returns the library as bytes. The prop methods can run in any order, though the order decides
// when colours are claimed on the atlases; finish() has to come last.
std::vector<uint8_t> buildCity() {
  City c;
  c.billboards();
  c.busStop();
  c.bushes();
  c.cars();
  c.buildings();
  c.fountain();
  c.graffitiWall();
  c.palm();
  c.roads();
  c.signboard();
  c.lamps();
  c.trafficLight("traffic_light_001.001", false);
  c.trafficLight("traffic_light_003.001", true);
  c.trash();
  return c.finish();
}

}  // namespace forge
