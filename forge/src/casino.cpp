// The casino library: cash machines, slot machines, a safe, cash and gold, furniture and a neon sign.
#include "library.h"
#include "models.h"
#include "shapes.h"
#include "textures.h"

namespace forge {

namespace {

// Screens, reels and signs in one sheet; regions are given in pixels of the 512 x 512 image.
constexpr Rect ATM_SCREEN{0, 0, 256, 192}, CHART{256, 0, 256, 192}, REELS{0, 192, 384, 128},
    COUNTER{384, 192, 128, 128}, JACKPOT{0, 320, 512, 80}, BUY_BTC{0, 400, 256, 112}, NEON{256, 400, 256, 112};

// Paints the whole sheet with literal pixel positions that have to agree with the rectangles
// above: moving a rectangle means moving its text, discs and lines too. The constructor uses the
// result both as colour and as glow, so bright pixels here also shine and near-black ones stay
// dark.
Image screensTexture() {
  Image img(512, 512, Color::hex(0x10131c));
  Color white = Color::hex(0xffffff), gold = Color::hex(0xffd23f);
  img.shade(ATM_SCREEN, [](float, float v) { return Color::hex(0x2a7de1).mix(Color::hex(0x173f8f), v); });
  img.textCentred("ATM", 128, 34, 5, white);
  img.disc(128, 100, 34, Color::hex(0xf7931a));
  img.textCentred("B", 128, 100, 5, white);
  img.roundRect(30, 148, 226, 176, 8, Color::hex(0x5fd17a));
  img.textCentred("CASH", 128, 162, 2.5f, white);
  // a stock chart that only goes up
  img.fill(CHART, Color::hex(0x0f1a14));
  for (int i = 0; i < 6; ++i) img.line(256, 30 + float(i) * 30, 512, 30 + float(i) * 30, 1.5f, Color::hex(0x1f3a2a));
  Seeded rng(91);
  float x = 270, y = 160;
  for (int i = 0; i < 12; ++i) {
    // Image y runs downwards, so subtracting makes the price rise. A step lies between 6 px down
    // and 16 px up, about 5 px up on average, and twelve candles climb by some 60 px.
    float ny = y - rng.range(-6, 16);
    bool up = ny < y;
    // The corners are sorted with min and max because a falling candle has its new price below the
    // old one. The 2 px added at both ends keep a candle visible when the price hardly moves.
    img.roundRect(x + 4, std::min(y, ny) - 2, x + 14, std::max(y, ny) + 2, 2, Color::hex(up ? 0x4be37a : 0xff5a5a));
    x += 19;
    y = ny;
  }
  img.line(268, 160, 500, 40, 4, Color::hex(0x9ff5b5));
  img.text("BTC", 270, 12, 3, Color::hex(0x9ff5b5));
  // three reels: seven, cherries, coin
  for (int r = 0; r < 3; ++r) {
    float cx = float(REELS.x) + 64 + float(r) * 128, cy = float(REELS.y) + 64;
    // A reel fills 120 of its 128 px, so the dark ground shows as an 8 px gap between neighbours:
    // reel 1 covers x 132 to 252. The drum is shaded before its symbol is drawn, or it would cover
    // it.
    img.shade({REELS.x + r * 128 + 4, REELS.y, 120, 128}, [](float, float v) {
      // Darkens the reel towards top and bottom so that a flat picture looks like a drum: k is 1
      // in the middle, 0.875 a quarter of the way down and 0.5 at either edge.
      float k = 1 - 0.5f * std::pow(2 * v - 1, 2.f);
      return Color::hex(0xfdfbf2).times(k);
    });
    if (r == 0) img.textCentred("7", cx, cy, 11, Color::hex(0xe0243a));
    if (r == 1) {
      img.line(cx - 14, cy + 14, cx + 4, cy - 30, 5, Color::hex(0x3c8f3a));
      img.line(cx + 18, cy + 14, cx + 4, cy - 30, 5, Color::hex(0x3c8f3a));
      img.disc(cx - 16, cy + 22, 18, Color::hex(0xd9203a));
      img.disc(cx + 20, cy + 22, 18, Color::hex(0xd9203a));
    }
    if (r == 2) {
      img.disc(cx, cy, 40, gold);
      img.disc(cx, cy, 31, Color::hex(0xf5b82e));
      img.textCentred("$", cx, cy, 6, Color::hex(0xfff4b0));
    }
  }
  img.fill(COUNTER, Color::hex(0x0c1a10));
  img.textCentred("1000", 448, 256, 4.5f, Color::hex(0x7cff9a));
  img.shade(JACKPOT, [](float u, float) { return Color::hex(0x7a1fc7).mix(Color::hex(0xe0247a), u); });
  for (int i = 0; i < 16; ++i) img.disc(16 + float(i) * 32, 330, 5, gold);
  for (int i = 0; i < 16; ++i) img.disc(16 + float(i) * 32, 390, 5, gold);
  img.textCentred("JACKPOT", 256, 360, 5, gold);
  img.shade(BUY_BTC, [](float, float v) { return Color::hex(0xf7931a).mix(Color::hex(0xd96d0a), v); });
  img.textCentred("BUY", 128, 430, 5, white);
  img.textCentred("BTC", 128, 478, 5, white);
  img.fill(NEON, Color::hex(0x0a0a12));
  img.textCentred("CASINO", 384, 440, 6, Color::hex(0xff4fd8));
  img.textCentred("***", 384, 486, 4, Color::hex(0x5ff0ff));
  return img;
}

Image banknoteTexture() {
  Image img(256, 128, Color::hex(0x9fe0a0));
  img.roundRect(8, 8, 248, 120, 6, Color::hex(0x3c8a4c));
  img.roundRect(16, 16, 240, 112, 4, Color::hex(0x9fe0a0));
  img.disc(128, 64, 34, Color::hex(0xd9f5d6));
  img.textCentred("$", 128, 64, 6, Color::hex(0x2f7a3a));
  img.textCentred("100", 44, 34, 2.5f, Color::hex(0x2f7a3a));
  img.textCentred("100", 212, 94, 2.5f, Color::hex(0x2f7a3a));
  return img;
}

// Marble used twice: as a tiling texture for the column and as a block of the atlas for the
// planter. The phase u * 2 + v grows by whole numbers across the picture, so the sine itself meets
// at opposite edges; fractional factors would leave a seam.
Image marbleTexture() {
  Image img(256, 256);
  img.shade({0, 0, 256, 256}, [](float u, float v) {
    float n = fbm(u * 4, v * 4, 0, 93, 5, 4);
    // One minus the sine's size is 1 where the sine crosses zero, and the twelfth power thins that
    // to a line: a sine of 0.1 still gives 0.28, one of 0.5 gives practically nothing. The noise n
    // bends the lines into veins.
    float vein = std::pow(1 - std::fabs(std::sin((u * 2 + v + n * 2.5f) * PI * 2)), 12.f);
    return Color::hex(0xf4f1ec).mix(Color::hex(0x9a9aa6), vein * 0.7f);
  });
  return img;
}

constexpr uint32_t GOLD = 0xffc94a;
// A block of marble on the atlas at the picture's own 256 texels a metre: one repeat round a
// planter, the 1.8 m of its profile down, and a margin all round that carries the picture on.
constexpr int MARGIN = 8, MARBLE_TEXELS = 256;
// The block is 272 x 480 texels. Without its margins 464 rows remain, which is 1.81 m at 256
// texels a metre, just enough for the planter's profile of 1.80 m. A longer profile needs a taller
// block.
constexpr int MARBLE_W = MARBLE_TEXELS + 2 * MARGIN, MARBLE_H = 480;

// Builds the props of the library one method at a time. The constructor registers the materials,
// the prop methods add meshes and claim colours on the atlas as they go, and finish() hands over
// the painted atlas, so it has to come last.
class Casino {
 public:
  // The surface map has the same 512 x 512 size as the atlas because rectangles of the atlas are
  // filled on it unchanged. Its ground colour means roughness 0.55 and no metalness, the finish of
  // a colour that asks for nothing else.
  Casino() : atlas_(512, 16, 95), surface_(512, 512, {0, 0.55f, 0, 1}) {
    // Only the numbers of the two textures are taken here, since the material needs them now while
    // the atlas keeps gaining colours until the last prop is built. finish() supplies the
    // pictures.
    atlasTex_ = lib.reserveTexture();
    surfaceTex_ = lib.reserveTexture();
    // Metallic and roughness are factors on the surface map, so 1 passes the map's values through.
    // A lower factor would dull every finish that atlasMetal() and the marble block set.
    atlasM_ = lib.material({.name = "Casino_Atlas", .texture = atlasTex_, .metallic = 1, .roughness = 1,
                            .metallicRoughnessTexture = surfaceTex_});
    int screens = lib.texture(screensTexture());
    screens_ = lib.material({.name = "Screens", .texture = screens, .roughness = 0.3f, .emissive = {1, 1, 1},
                             .emissiveTexture = screens, .emissiveStrength = 1.6f, .alpha = AlphaMode::Blend});
    neon_ = lib.material({.name = "Neon", .color = linearColor(0xff4fd8), .roughness = 0.3f,
                          .emissive = {1, 0.3f, 0.85f}, .emissiveStrength = 3});
    bulb_ = lib.material({.name = "Bulb", .color = linearColor(0xfff3c8), .roughness = 0.3f,
                          .emissive = {1, 0.9f, 0.7f}, .emissiveStrength = 2});
    // Half metallic so the gold still reads gold where little environment light reaches it.
    gold_ = lib.material({.name = "Gold", .color = linearColor(GOLD), .metallic = 0.6f, .roughness = 0.3f});
    chrome_ = lib.material({.name = "Chrome", .texture = lib.texture(brushedMetalTexture(96)), .metallic = 0.7f, .roughness = 0.25f});
    cash_ = lib.material({.name = "Cash", .texture = lib.texture(banknoteTexture()), .roughness = 0.8f});
    // Kept in a variable because the picture is needed again below, where it is copied into the
    // atlas block.
    Image marble = marbleTexture();
    marble_ = lib.material({.name = "Marble", .texture = lib.texture(marble), .roughness = 0.3f});
    marbleBlock_ = atlas_.block(MARBLE_W, MARBLE_H);
    tileInto(atlas_.image, marbleBlock_, marble, MARGIN);
    // The same roughness as the Marble material, so the planter on the atlas and the column with
    // its own texture shine alike.
    surface_.fill(marbleBlock_, {0, 0.3f, 0, 1});
  }

  Library lib;

  // Call once, after the last prop method: colours and finishes claimed later would come after the
  // two pictures have been handed over.
  std::vector<uint8_t> finish() {
    lib.setTexture(atlasTex_, atlas_.image);
    lib.setTexture(surfaceTex_, surface_);
    return lib.finish();
  }

  Paint col(uint32_t rgb) { return atlas_.paint(atlasM_, rgb); }
  // Small fittings whose shine nobody sees take the metal's colour on the atlas.
  Paint steel() { return col(0x9aa1ab); }
  Paint brass() { return col(0xf2bd45); }
  // Turns a pixel rectangle of the sheet into a uv region pulled in by one texel on all sides, so
  // that filtering does not mix in the neighbouring picture. ATM_SCREEN runs from 1/512 to 255/512
  // across and to 191/512 down.
  Paint screen(Rect r) const {
    return {screens_, Paint::Map::Region, {(float(r.x) + 1) / 512, (float(r.y) + 1) / 512},
            {(float(r.x + r.w) - 1) / 512, (float(r.y + r.h) - 1) / 512}};
  }
  // The Gold material has no texture, so the uv point is just a placeholder that every vertex
  // shares.
  Paint gold() const { return {gold_, Paint::Map::Cell, {0.5f, 0.5f}, {}}; }
  Paint chrome() const { return {chrome_, Paint::Map::Tile, {2, 2}, {}}; }
  // Takes the size of one repeat in metres and stores repeats per metre: 1.5 m gives 0.667.
  Paint marble(float metres) const { return {marble_, Paint::Map::Tile, {1 / metres, 1 / metres}, {}}; }
  // Marble and metals as the atlas paints them, for props that should draw once: the atlas's
  // surface map gives them the shine of their own materials.
  Paint atlasMetal(uint32_t rgb, float roughness, float metalness) {
    // The finish is written to the colour's cell, not to the part, so any other part that asks
    // col() for the same colour takes this finish as well. Asking again with the same values
    // changes nothing.
    surface_.fill(atlas_.cellArea(rgb), {0, roughness, metalness, 1});
    return col(rgb);
  }
  // Roughness and metalness repeat those of the Gold material; change both places together or the
  // planter's band will no longer match the other gold.
  Paint atlasGold() { return atlasMetal(GOLD, 0.3f, 0.6f); }
  // The brushed metal's own shade, without its streaks, which nobody sees on a dial.
  Paint atlasChrome() { return atlasMetal(0xcfd4dd, 0.25f, 0.7f); }
  // The paint is worked out from the mesh it is given, so pass the finished mesh, the same one
  // that is then added to the prop.
  Paint atlasMarble(const Mesh& m) const {
    return centred(atlasM_, marbleBlock_, atlas_.image.width(), atlas_.image.height(), MARBLE_TEXELS, m, MARGIN);
  }

  // Props stand on y = 0, face +z and are measured in metres. Parts are turned about the origin
  // first and moved into place afterwards; swapping the two would swing them away from the body.
  void atms() {
    {
      Prop& p = lib.prop("ATM_01");
      p.add(col(0x3b5b8c), roundedBox({0.95f, 1.75f, 0.75f}, 0.1f, 2).move(0, 0.875f, 0));
      p.add(col(0x2a3f63), roundedBox({1.0f, 0.1f, 0.8f}, 0.04f, 1).move(0, 0.05f, 0));
      // a lit header, the screen under a hood, the keypad, the card and cash slots
      p.add(col(0x2a3f63), roundedBox({0.95f, 0.3f, 0.8f}, 0.1f, 2).move(0, 1.87f, 0));
      // The picture and its hood share the tilt of -0.25, which keeps them parallel. The hood is
      // 0.12 thick, so its face lies 0.06 from its centre, while the picture lies about 0.073 out:
      // a gap of 13 mm that stops the surfaces from flickering through each other.
      p.add(screen(ATM_SCREEN), quad(0.52f, 0.39f).rotateX(-0.25f).move(0, 1.32f, 0.415f));
      p.add(col(0x1d2333), roundedBox({0.66f, 0.52f, 0.12f}, 0.05f, 2).rotateX(-0.25f).move(0, 1.32f, 0.34f));
      p.add(col(0xd7dce6), roundedBox({0.36f, 0.06f, 0.26f}, 0.03f, 1).rotateX(0.35f).move(0, 0.98f, 0.43f));
      Mesh keys;
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
          keys.append(roundedBox({0.07f, 0.025f, 0.05f}, 0.01f, 1).move(-0.08f + float(c) * 0.08f, 0.02f, -0.09f + float(r) * 0.06f));
      // The twelve keys are laid out flat and then tilted as one mesh by the pad's own angle, so
      // they stay in its plane. Tilting them one by one would leave them in steps.
      keys.rotateX(0.35f).move(0, 1.0f, 0.43f);
      p.add(col(0x7a8294), keys);
      p.add(col(0x12151d), roundedBox({0.4f, 0.05f, 0.05f}, 0.02f, 1).move(0, 0.78f, 0.38f));
      p.add(col(0x12151d), roundedBox({0.12f, 0.03f, 0.05f}, 0.012f, 1).move(0.3f, 1.02f, 0.4f));
      p.add(col(0xffffff), roundedBox({0.7f, 0.2f, 0.02f}, 0.02f, 1).move(0, 1.87f, 0.4f));
      // The cut-out of 176 x 44 px and the quad of 0.6 x 0.15 m are both 4:1, so the letters keep
      // their shape. The quad floats 2 mm in front of the white strip, whose face is at 0.41.
      p.add(screen({40, 12, 176, 44}), quad(0.6f, 0.15f).move(0, 1.87f, 0.412f));  // the screen's "ATM" title
    }
    {
      Prop& p = lib.prop("ATM_03");
      p.add(col(0xf7931a), roundedBox({0.7f, 1.8f, 0.6f}, 0.22f, 3).move(0, 0.9f, 0));
      p.add(col(0x2b2d38), roundedBox({0.78f, 0.14f, 0.66f}, 0.05f, 1).move(0, 0.07f, 0));
      p.add(col(0x2b2d38), roundedBox({0.56f, 0.74f, 0.06f}, 0.06f, 2).move(0, 1.25f, 0.3f));
      p.add(screen(BUY_BTC), quad(0.48f, 0.62f).move(0, 1.25f, 0.335f));
      p.add(col(0xffffff), cylinder(0.17f, 0.17f, 0.05f, 24, 0.015f).rotateX(PI / 2).move(0, 1.95f, 0.02f));
      // Squashed to 0.045 deep, the sphere reaches z = 0.095 and so bulges 25 mm out of the white
      // disc, which ends at 0.07 and remains visible as a rim 2 cm wide.
      p.add(col(0xf7931a), sphere(0.15f, 16).scale(1, 1, 0.3f).move(0, 1.95f, 0.05f));
      p.add(col(0x12151d), roundedBox({0.3f, 0.05f, 0.08f}, 0.02f, 1).move(0, 0.75f, 0.3f));
      p.add(steel(), cylinder(0.04f, 0.04f, 0.1f, 12).move(0, 1.8f, 0));
    }
  }

  void safe() {
    Prop& p = lib.prop("SafeBox_01");
    // The body's underside is at 0.06 while the feet rise to 0.08, so they sink 2 cm into it and
    // no gap can show. The door's face is at z = 0.46, where the dial, handle and hinges start.
    p.add(col(0x4a5560), roundedBox({1.0f, 1.0f, 0.85f}, 0.1f, 2).move(0, 0.56f, 0));
    p.add(col(0x3a434d), roundedBox({0.8f, 0.8f, 0.06f}, 0.06f, 2).move(0, 0.56f, 0.43f));
    Mesh feet;
    for (float x : {-0.38f, 0.38f})
      for (float z : {-0.3f, 0.3f}) feet.append(cylinder(0.07f, 0.05f, 0.08f, 10).move(x, 0, z));
    p.add(col(0x23282e), feet);
    // the round dial with its ticks, a three-spoke handle and the hinges
    Mesh dial = cylinder(0.16f, 0.14f, 0.05f, 28, 0.015f).rotateX(PI / 2).move(0.05f, 0.7f, 0.46f);
    dial.append(cylinder(0.05f, 0.04f, 0.06f, 14, 0.01f).rotateX(PI / 2).move(0.05f, 0.7f, 0.5f));
    Mesh handle = cylinder(0.04f, 0.04f, 0.08f, 12).rotateX(PI / 2).move(0.05f, 0.36f, 0.46f);
    for (int i = 0; i < 3; ++i) {
      // Angles count from straight up, with sine for x and cosine for y, so the first spoke points
      // up and the others follow a third of a turn apart. The ticks round the dial use the same
      // rule.
      float a = 2 * PI * float(i) / 3;
      Vec3 c{0.05f, 0.36f, 0.53f};
      handle.append(limb(c, c + Vec3{0.14f * std::sin(a), 0.14f * std::cos(a), 0}, 0.02f, 0.02f, 6));
      handle.append(sphere(0.03f, 8).move(c + Vec3{0.14f * std::sin(a), 0.14f * std::cos(a), 0}));
    }
    p.add(atlasChrome(), dial);
    p.add(atlasChrome(), handle);
    Mesh ticks;
    for (int i = 0; i < 12; ++i) {
      float a = 2 * PI * float(i) / 12;
      // The tick is made upright and turned by -a so that its long side points away from the
      // dial's centre: the fourth, at a quarter turn, lies flat on the right. At radius 0.19 it
      // spans 0.17 to 0.21, clear of the dial's 0.16.
      ticks.append(roundedBox({0.015f, 0.04f, 0.01f}, 0.005f, 1).rotateZ(-a).move(0.05f + 0.19f * std::sin(a), 0.7f + 0.19f * std::cos(a), 0.465f));
    }
    p.add(brass(), ticks);
    Mesh hinges;
    // A cylinder grows upwards from its base, so half its height of 0.14 is taken off to centre
    // the hinge on y.
    for (float y : {0.3f, 0.82f}) hinges.append(cylinder(0.03f, 0.03f, 0.14f, 10).move(-0.42f, y - 0.07f, 0.46f));
    p.add(col(0x23282e), hinges);
  }

  void cash() {
    auto bundle = [](Vec3 at, float yaw) {
      return roundedBox({0.17f, 0.05f, 0.08f}, 0.008f, 1).rotateY(yaw).move(at);
    };
    // The band is 2 mm larger than the bundle in height and depth, so it stands out by 1 mm all
    // round instead of sharing the bundle's faces. Give both the same place and yaw or it slips
    // off.
    auto band = [](Vec3 at, float yaw) {
      return roundedBox({0.03f, 0.052f, 0.082f}, 0.006f, 1).rotateY(yaw).move(at);
    };
    // One banknote picture covers 0.17 x 0.08 m, exactly the face of a bundle, so a change to the
    // bundle's size has to be made here too.
    Paint note{cash_, Paint::Map::Tile, {1 / 0.17f, 1 / 0.08f}, {}};
    {
      Prop& p = lib.prop("Cash_02");
      Mesh notes, bands;
      for (int i = 0; i < 4; ++i) {
        // Two bundles side by side and two layers: the last one, i = 3, lies at x = 0.19 and y =
        // 0.075. The 0.025 is half a bundle's height, which rests the lowest layer on the ground.
        Vec3 at{float(i % 2) * 0.19f, 0.025f + float(i / 2) * 0.05f, float(i % 2) * 0.02f};
        float yaw = 0.15f * float(i);
        notes.append(bundle(at, yaw));
        bands.append(band(at, yaw));
      }
      p.add(note, notes);
      p.add(col(0xf5ecd0), bands);
    }
    {
      Prop& p = lib.prop("Cash_07.001");
      Mesh notes, bands;
      for (int l = 0; l < 5; ++l)
        for (int i = 0; i < 6; ++i) {
          Vec3 at{float(i % 2) * 0.18f - 0.09f, 0.025f + float(l) * 0.05f, float(i / 2) * 0.09f - 0.09f};
          notes.append(bundle(at, 0));
          bands.append(band(at, 0));
        }
      p.add(note, notes);
      p.add(col(0xf5ecd0), bands);
    }
    {
      Prop& p = lib.prop("Cash_10");
      Mesh notes;
      // A fan of notes: moving a note out by 0.07 before turning it puts the pivot near its inner
      // end. They spread from -0.6 to 0.6 radians, and each lies 4 mm higher, its own thickness,
      // so no two cut through each other.
      for (int i = 0; i < 7; ++i)
        notes.append(roundedBox({0.17f, 0.004f, 0.08f}, 0.002f, 1)
                         .move(0.07f, 0, 0)
                         .rotateY(-0.6f + 0.2f * float(i))
                         .move(0, 0.003f + 0.004f * float(i), 0));
      p.add(note, notes);
    }
    {
      Prop& p = lib.prop("Gold_Ingot_01");
      Mesh bars;
      auto bar = [&](Vec3 at) {
        Mesh b = extrude({{-0.13f, 0}, {0.13f, 0}, {0.1f, 0.08f}, {-0.1f, 0.08f}}, 0.11f);
        bars.append(b.move(at));
      };
      // Rows of three, two and one. A row rises by the bar's height of 0.08 and starts half a
      // spacing further in, -0.28, -0.14 and then 0, so that a bar rests on the two beneath it.
      for (int i = 0; i < 3; ++i) bar({-0.28f + float(i) * 0.28f, 0, 0});
      for (int i = 0; i < 2; ++i) bar({-0.14f + float(i) * 0.28f, 0.08f, 0});
      bar({0, 0.16f, 0});
      p.add(gold(), bars);
    }
    {
      Prop& p = lib.prop("Cash_Machine_01");
      p.add(col(0xe8e6e0), roundedBox({0.34f, 0.22f, 0.3f}, 0.05f, 2).move(0, 0.11f, 0));
      p.add(col(0x3a3f4a), roundedBox({0.26f, 0.08f, 0.14f}, 0.03f, 1).rotateX(-0.5f).move(0, 0.25f, -0.06f));
      p.add(screen(COUNTER), quad(0.12f, 0.07f).rotateX(-0.5f).move(0.07f, 0.19f, 0.14f));
      p.add(note, roundedBox({0.17f, 0.03f, 0.08f}, 0.006f, 1).rotateX(-0.5f).move(0, 0.3f, -0.07f));
      p.add(note, roundedBox({0.17f, 0.02f, 0.08f}, 0.006f, 1).move(0, 0.06f, 0.19f));
    }
  }

  void slots() {
    {
      Prop& p = lib.prop("Slot_Machine_01");
      p.add(col(0xd9304a), roundedBox({0.85f, 1.35f, 0.75f}, 0.1f, 2).move(0, 0.675f, 0));
      p.add(col(0xb01f3a), roundedBox({0.85f, 0.5f, 0.55f}, 0.12f, 2).move(0, 1.6f, -0.1f));
      p.add(screen(JACKPOT), quad(0.78f, 0.22f).move(0, 1.72f, 0.18f));
      p.add(col(0x1d2333), roundedBox({0.72f, 0.4f, 0.08f}, 0.05f, 2).move(0, 1.12f, 0.36f));
      p.add(screen(REELS), quad(0.64f, 0.3f).move(0, 1.12f, 0.405f));
      p.add(col(0xffd23f), roundedBox({0.74f, 0.1f, 0.3f}, 0.04f, 1).move(0, 0.82f, 0.45f));
      const uint32_t colours[] = {0x3ee06a, 0xffd23f, 0x2f80d6};
      for (int i = 0; i < 3; ++i)
        p.add(col(colours[i]), sphere(0.035f, 10).scale(1, 0.5f, 1).move(-0.2f + float(i) * 0.2f, 0.875f, 0.47f));
      p.add(gold(), roundedBox({0.6f, 0.08f, 0.16f}, 0.03f, 1).move(0, 0.35f, 0.42f));
      // the lever on the right
      p.add(steel(), limb({0.45f, 1.0f, 0.1f}, {0.55f, 1.45f, 0.1f}, 0.025f, 0.02f, 8));
      p.add(steel(), cylinder(0.07f, 0.07f, 0.06f, 14, 0.015f).rotateZ(PI / 2).move(0.43f, 1.0f, 0.1f));
      p.add(col(0xe0243a), sphere(0.07f, 14).move(0.56f, 1.48f, 0.1f));
    }
    {
      Prop& p = lib.prop("Slot_Machine_02");
      p.add(col(0x6a2bc4), roundedBox({0.8f, 1.3f, 0.7f}, 0.12f, 2).move(0, 0.65f, 0));
      // an arched top with a glowing crown
      Mesh arch = cylinder(0.4f, 0.4f, 0.7f, 28, 0.08f).rotateX(PI / 2).move(0, 1.3f, -0.35f);
      // Everything below y = 1.3 is pressed up to that height, which turns the lying cylinder into
      // a half round with a flat underside on top of the cabinet. A vertex at 0.9 ends at 1.3; one
      // at 1.7 stays.
      p.add(col(0x6a2bc4), arch.deform([](Vec3 v) { return Vec3{v.x, std::max(v.y, 1.3f), v.z}; }));
      p.add(col(0xffd23f), roundedBox({0.7f, 0.06f, 0.72f}, 0.03f, 1).move(0, 1.31f, 0));
      p.add(col(0x1d2333), roundedBox({0.66f, 0.56f, 0.08f}, 0.06f, 2).move(0, 1.0f, 0.34f));
      p.add(screen(REELS), quad(0.58f, 0.46f).move(0, 1.0f, 0.385f));
      p.add(screen(JACKPOT), quad(0.56f, 0.16f).move(0, 1.5f, 0.33f));
      p.add(gold(), roundedBox({0.7f, 0.12f, 0.3f}, 0.05f, 1).move(0, 0.64f, 0.42f));
      p.add(col(0x3ee06a), sphere(0.05f, 10).scale(1, 0.5f, 1).move(0.2f, 0.71f, 0.5f));
      p.add(gold(), sphere(0.09f, 12).move(0, 1.78f, -0.35f));
    }
  }

  void furniture() {
    Paint velvet = col(0xb3203a);
    {
      Prop& p = lib.prop("Chair_06");
      p.add(velvet, roundedBox({0.55f, 0.16f, 0.55f}, 0.07f, 2).move(0, 0.5f, 0));
      p.add(velvet, roundedBox({0.52f, 0.55f, 0.12f}, 0.06f, 2).rotateX(-0.12f).move(0, 0.85f, -0.24f));
      Mesh legs;
      for (float x : {-0.22f, 0.22f})
        for (float z : {-0.22f, 0.22f}) legs.append(cylinder(0.03f, 0.025f, 0.45f, 8).move(x, 0, z));
      // The gold rail on top of the backrest joins the legs' mesh, so all the chair's gold is
      // added as one part.
      legs.append(roundedBox({0.56f, 0.05f, 0.05f}, 0.02f, 1).move(0, 1.12f, -0.27f));
      p.add(gold(), legs);
    }
    {
      Prop& p = lib.prop("Couch_05");
      p.add(velvet, roundedBox({2.1f, 0.3f, 0.85f}, 0.12f, 2).move(0, 0.35f, 0));
      p.add(velvet, roundedBox({2.1f, 0.55f, 0.25f}, 0.12f, 2).move(0, 0.7f, -0.32f));
      for (float x : {-1.f, 1.f}) p.add(velvet, roundedBox({0.26f, 0.5f, 0.85f}, 0.12f, 2).move(x * 1.0f, 0.5f, 0));
      Mesh buttons, legs;
      for (int i = 0; i < 5; ++i) buttons.append(sphere(0.025f, 8).move(-0.7f + 0.35f * float(i), 0.75f, -0.19f));
      for (float x : {-0.95f, 0.95f})
        for (float z : {-0.3f, 0.3f}) legs.append(cylinder(0.04f, 0.03f, 0.2f, 8).move(x, 0, z));
      p.add(gold(), buttons);
      p.add(gold(), legs);
    }
    {
      Prop& p = lib.prop("Table_01");
      p.add(col(0x1f8a4c), cylinder(1.0f, 1.0f, 0.06f, 36).scale(1.3f, 1, 0.8f).move(0, 0.84f, 0));
      // Felt and rim are both made round and stretched by 1.3 and 0.8, so they have to share these
      // factors to stay together. The rim's inner radius of 0.98 overlaps the felt's 1.0 and hides
      // its edge.
      p.add(col(0x6b3b22), lathe({{1.0f, 0.8f}, {1.1f, 0.82f}, {1.12f, 0.88f}, {1.05f, 0.93f}, {0.98f, 0.9f}}, 36).scale(1.3f, 1, 0.8f));
      p.add(col(0x6b3b22), lathe({{0, 0}, {0.45f, 0}, {0.4f, 0.06f}, {0.14f, 0.15f}, {0.12f, 0.8f}, {0, 0.8f}}, 20));
      const uint32_t chips[] = {0xe0243a, 0x2f80d6, 0xffffff, 0x111111};
      for (int i = 0; i < 4; ++i) {
        Mesh stack;
        for (int k = 0; k < 3 + i; ++k) stack.append(cylinder(0.05f, 0.05f, 0.018f, 14, 0.005f).move(-0.45f + float(i) * 0.3f, 0.87f + 0.02f * float(k), 0.2f));
        p.add(col(chips[i]), stack);
      }
    }
    {
      Prop& p = lib.prop("Column_17");
      std::vector<Vec2> profile{{0, 0}, {0.6f, 0}, {0.6f, 0.2f}, {0.5f, 0.28f}, {0.45f, 0.4f}};
      // Thirteen rings carry the shaft from y = 0.5 to 3.5 while its radius shrinks from 0.40 to
      // 0.36; the middle one has 0.38 at 2.0. The profile starts and ends on the axis, which
      // closes the column at both ends.
      for (int i = 0; i <= 12; ++i) profile.push_back({0.4f - 0.04f * float(i) / 12, 0.5f + 3.0f * float(i) / 12});
      profile.insert(profile.end(), {{0.45f, 3.6f}, {0.62f, 3.8f}, {0.62f, 3.95f}, {0, 3.95f}});
      Mesh column = lathe(profile, 24);
      // flutes: push the shaft in along twelve grooves
      column.deform([](Vec3 v) {
        // Base and capital keep their round shape, so these limits have to follow the shaft's ends
        // in the profile.
        if (v.y < 0.5f || v.y > 3.5f) return v;
        // The cosine of six times the angle reaches full size twelve times a turn, where k falls
        // to 0.95 and a radius of 0.4 becomes 0.38. The lathe's 24 sides are the least that can
        // give every groove a bottom and a ridge beside it.
        float a = std::atan2(v.x, v.z), k = 1 - 0.05f * std::pow(std::fabs(std::cos(a * 6)), 4.f);
        return Vec3{v.x * k, v.y, v.z * k};
      });
      p.add(marble(1.5f), column);
      Mesh rings = cylinder(0.44f, 0.44f, 0.06f, 24).move(0, 0.45f, 0);
      rings.append(cylinder(0.43f, 0.43f, 0.06f, 24).move(0, 3.5f, 0));
      p.add(gold(), rings);
    }
    {
      Prop& p = lib.prop("Lamp_05");
      Mesh stand = cylinder(0.25f, 0.2f, 0.05f, 20, 0.02f);
      stand.append(cylinder(0.025f, 0.025f, 1.6f, 10));
      p.add(gold(), stand);
      // The profile runs down the outside and back up 1 cm further in, so the shade has an inner
      // wall that can be seen from below.
      p.add(col(0xf3e6c8), lathe({{0.18f, 1.75f}, {0.3f, 1.45f}, {0.29f, 1.44f}, {0.17f, 1.74f}}, 24));
      p.add({bulb_, Paint::Map::Cell, {0.5f, 0.5f}, {}}, sphere(0.08f, 12).move(0, 1.55f, 0));
    }
    {
      Prop& p = lib.prop("Monitor_02");
      p.add(col(0x1b1d24), roundedBox({0.72f, 0.44f, 0.05f}, 0.03f, 2).move(0, 0.52f, 0));
      p.add(screen(CHART), quad(0.66f, 0.38f).move(0, 0.52f, 0.026f));
      Mesh stand = cylinder(0.16f, 0.14f, 0.03f, 20, 0.01f);
      stand.append(roundedBox({0.06f, 0.3f, 0.04f}, 0.02f, 1).move(0, 0.2f, -0.04f));
      p.add(chrome(), stand);
    }
  }

  void fences() {
    {
      Prop& p = lib.prop("Fence_07");
      Mesh posts;
      for (float x : {-1.f, 1.f}) {
        posts.append(cylinder(0.18f, 0.16f, 0.06f, 18, 0.02f).move(x, 0, 0));
        posts.append(cylinder(0.035f, 0.035f, 0.95f, 10).move(x, 0, 0));
        posts.append(sphere(0.07f, 12).move(x, 1.0f, 0));
      }
      p.add(gold(), posts);
      // The radii are counted from the path itself because the tube wants one for each point; the
      // rope can then be given more steps without touching the next line.
      auto rope = bowedPath({-0.95f, 0.88f, 0}, {0.95f, 0.88f, 0}, {0, -1, 0}, 0.2f, 12);
      p.add(col(0xb3203a), tube(rope, std::vector<float>(rope.size(), 0.03f), 8));
    }
    {
      Prop& p = lib.prop("Fence_08.001");
      Mesh rail;
      for (float x : {-1.f, 1.f}) rail.append(roundedBox({0.1f, 1.0f, 0.1f}, 0.03f, 1).move(x, 0.5f, 0));
      rail.append(roundedBox({2.1f, 0.07f, 0.09f}, 0.03f, 1).move(0, 1.0f, 0));
      rail.append(roundedBox({2.0f, 0.05f, 0.06f}, 0.02f, 1).move(0, 0.12f, 0));
      // The balusters run from 0.14 to 0.97, while the lower rail's top is at 0.145 and the upper
      // rail's underside at 0.965, so they sink 5 mm into both and leave no gap.
      for (int i = 0; i < 9; ++i) rail.append(lathe({{0, 0.14f}, {0.03f, 0.14f}, {0.05f, 0.4f}, {0.02f, 0.6f}, {0.03f, 0.95f}, {0, 0.97f}}, 10).move(-0.8f + 0.2f * float(i), 0, 0));
      p.add(gold(), rail);
    }
  }

  void flowers() {
    Prop& p = lib.prop("Flower_03");
    Mesh planter = lathe({{0, 0}, {0.55f, 0}, {0.7f, 0.35f}, {0.75f, 0.45f}, {0.66f, 0.48f}, {0, 0.45f}}, 32);
    p.add(atlasMarble(planter), planter);
    p.add(atlasGold(), cylinder(0.76f, 0.76f, 0.05f, 32).move(0, 0.42f, 0));
    Seeded rng(97);
    p.add(col(0x3f9a4a), canopy(rng, {0, 0.7f, 0}, {0.65f, 0.4f, 0.65f}, 6, 12));
    const uint32_t colours[] = {0xff4f8b, 0xffd23f, 0xffffff, 0xe0243a};
    for (int c = 0; c < 4; ++c) {
      Mesh blooms;
      for (int i = 0; i < 7; ++i) {
        // The braces make the three draws happen from left to right, so one seed gives one bouquet
        // with any compiler. Keeping y at 0.2 or more before scaling to unit length puts the
        // blooms on the upper half of the bush.
        Vec3 d = normalize({rng.range(-1, 1), rng.range(0.2f, 1), rng.range(-1, 1)});
        // The blooms sit on an ellipsoid a little larger than the foliage, 0.66 against 0.65
        // across and 0.42 against 0.4 up, so that they are not buried in the leaves.
        blooms.append(sphere(0.08f, 10).scale(1, 0.7f, 1).move(Vec3{0, 0.7f, 0} + d * Vec3{0.66f, 0.42f, 0.66f}));
      }
      p.add(col(colours[c]), blooms);
    }
  }

  void neonSign() {
    Prop& p = lib.prop("Neon_Sign_01");
    p.add(col(0x1b1d24), roundedBox({2.4f, 1.1f, 0.14f}, 0.08f, 2).move(0, 2.05f, 0));
    p.add(screen(NEON), quad(2.2f, 0.96f).move(0, 2.05f, 0.075f));
    // a glowing tube round the board, and the posts it stands on
    std::vector<Vec3> loop;
    // The loop includes 40, so the path comes round to its start again instead of stopping one
    // step short.
    for (int i = 0; i <= 40; ++i) {
      float a = 2 * PI * float(i) / 40;
      // a superellipse: a rectangle with round corners
      auto bend = [](float v) { return std::copysign(std::pow(std::fabs(v), 0.25f), v); };
      // The fourth root pushes sine and cosine towards 1: at 45 degrees 0.707 becomes 0.917, which
      // places the point at x = 1.04, y = 2.51, close to the corner. The root is taken of the size
      // and the sign put back, since a negative base would give no number.
      loop.push_back({1.13f * bend(std::sin(a)), 2.05f + 0.5f * bend(std::cos(a)), 0.1f});
    }
    p.add({neon_, Paint::Map::Cell, {0.5f, 0.5f}, {}}, tube(loop, std::vector<float>(loop.size(), 0.025f), 6, false));
    Mesh posts;
    for (float x : {-0.9f, 0.9f}) posts.append(cylinder(0.05f, 0.05f, 1.5f, 10).move(x, 0, -0.03f));
    p.add(steel(), posts);
  }

 private:
  Atlas atlas_;
  Image surface_;  // the atlas's roughness (green) and metalness (blue)
  Rect marbleBlock_;
  // Numbers the library handed out for textures and materials; the constructor sets them all
  // before any paint is made.
  int atlasTex_, surfaceTex_, atlasM_, screens_, neon_, bulb_, gold_, chrome_, cash_, marble_;
};

}  // namespace

// Returns the finished library as bytes. The prop methods do not depend on one another, but
// finish() has to follow them all.
std::vector<uint8_t> buildCasino() {
  Casino c;
  c.atms();
  c.cash();
  c.furniture();
  c.fences();
  c.flowers();
  c.neonSign();
  c.safe();
  c.slots();
  return c.finish();
}

}  // namespace forge
