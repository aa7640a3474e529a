#include "villain_props.h"

#include <algorithm>
#include <cmath>

#include "lettering.h"
#include "models.h"

namespace forge {

namespace {

// A ring of tube round the y axis: `R` to the tube's middle, `r` the tube's radius.
Mesh torus(float R, float r, int seg, int tubeSeg) {
  Mesh m;
  for (int i = 0; i <= tubeSeg; ++i) {
    float t = 2 * PI * float(i) / float(tubeSeg), across = std::cos(t), up = std::sin(t);
    for (int j = 0; j <= seg; ++j) {
      float a = 2 * PI * float(j % seg) / float(seg), s = std::sin(a), c = std::cos(a);
      m.pos.push_back({(R + r * across) * s, r * up, (R + r * across) * c});
      m.nrm.push_back({across * s, up, across * c});
      m.uv.push_back({float(j) / float(seg), float(i) / float(tubeSeg)});
    }
  }
  const uint32_t w = uint32_t(seg + 1);
  for (uint32_t i = 0; i < uint32_t(tubeSeg); ++i)
    for (uint32_t j = 0; j < uint32_t(seg); ++j) {
      uint32_t a = i * w + j, b = a + 1, c = b + w, d = a + w;
      m.idx.insert(m.idx.end(), {a, b, c, a, c, d});
    }
  return m;
}

// An open band of a cone round y, centred on y = 0, over the angles [from, from + span) (0 faces +z).
// uv: u along the band, v from its top (0) to its bottom (1), so a picture stands upright on it.
Mesh band(float rBottom, float rTop, float h, float from, float span, int seg) {
  Mesh m;
  float slope = (rBottom - rTop) / h;
  for (int row = 0; row < 2; ++row) {
    float r = row ? rTop : rBottom, y = row ? h / 2 : -h / 2;
    for (int j = 0; j <= seg; ++j) {
      float a = from + span * float(j) / float(seg), s = std::sin(a), c = std::cos(a);
      m.pos.push_back({r * s, y, r * c});
      m.nrm.push_back(normalize({s, slope, c}));
      m.uv.push_back({float(j) / float(seg), row ? 0.f : 1.f});
    }
  }
  const uint32_t w = uint32_t(seg + 1);
  for (uint32_t j = 0; j < uint32_t(seg); ++j) m.idx.insert(m.idx.end(), {j, j + 1, j + 1 + w, j, j + 1 + w, j + w});
  return m;
}

// A flat disc facing +z; its uv span the square round it.
Mesh disc(float r, int seg) {
  Mesh m;
  m.pos.push_back({0, 0, 0});
  for (int j = 0; j < seg; ++j) {
    float a = 2 * PI * float(j) / float(seg);
    m.pos.push_back({r * std::cos(a), r * std::sin(a), 0});
  }
  for (Vec3 p : m.pos) {
    m.nrm.push_back({0, 0, 1});
    m.uv.push_back({0.5f + p.x / (2 * r), 0.5f - p.y / (2 * r)});
  }
  for (uint32_t j = 0; j < uint32_t(seg); ++j) m.idx.insert(m.idx.end(), {0, 1 + j, 1 + (j + 1) % uint32_t(seg)});
  return m;
}

Mat4 uniform(float s) { return Mat4::compose({}, {}, {s, s, s}); }

// --- the pictures -------------------------------------------------------------------------------

using Picture = std::shared_ptr<const Image>;

Picture bagTag() {
  auto img = std::make_shared<Image>(64, 64, Color::hex(0xd9b26a));
  letter(*img, "$", {32, 35}, 48, Color::hex(0x5a3a12));
  return img;
}

Picture auditSheet() {
  auto img = std::make_shared<Image>(128, 160, Color::hex(0xffffff));
  letter(*img, "AUDIT", {15, 35}, 27, Color::hex(0xc9302c), Anchor::Baseline);
  for (int i = 0; i < 6; ++i) img->fill({15, 55 + 17 * i, i % 2 ? 70 : 95, 6}, Color::hex(0x9aa3b5));
  return img;
}

Picture sealLettering() {
  auto img = std::make_shared<Image>(240, 75, Color::hex(0xffd21f));
  letter(*img, "SEC", {120, 40}, 60, Color::hex(0x1f2d63));
  return img;
}

Picture printerLabel() {
  auto img = std::make_shared<Image>(128, 48, Color::hex(0x285f48));
  letter(*img, "BRRR", {64, 25}, 29, Color::hex(0xffe36b));
  return img;
}

Picture banknoteFace() {
  auto img = std::make_shared<Image>(128, 64, Color::hex(0x3c8a4c));
  img->fill({6, 6, 116, 52}, Color::hex(0x9fe0a0));
  img->fill({0, 0, 128, 2}, Color::hex(0x9fe0a0));
  img->fill({0, 62, 128, 2}, Color::hex(0x9fe0a0));
  img->fill({0, 0, 2, 64}, Color::hex(0x9fe0a0));
  img->fill({126, 0, 2, 64}, Color::hex(0x9fe0a0));
  img->disc(64, 32, 17, Color::hex(0xd9f5d6));
  letter(*img, "$", {64, 33.5f}, 28, Color::hex(0x2f7a3a));
  return img;
}

// --- what they use ----------------------------------------------------------------------------

Pieces printer() {
  Pieces p{
      {roundedBox({1.6f, 1.15f, 1.1f}, 0.18f).move(0, 0.6f, 0), 0x3eb46a, 0.5f},
      {roundedBox({1.3f, 0.25f, 0.85f}, 0.1f).move(0, 1.25f, 0), 0x285f48},
      {roundedBox({1.1f, 0.14f, 0.2f}, 0.05f).move(0, 0.62f, 0.52f), 0x1d2a26},
      {quad(0.8f, 0.3f).move(0, 0.33f, 0.556f), printerLabel()},
  };
  const uint32_t buttons[] = {0xff5468, 0xffd13d, 0x4fd1ff};
  for (int i = 0; i < 3; ++i)
    p.push_back({sphere(0.07f, 12).scale(1, 1, 0.6f).move(-0.45f + 0.22f * float(i), 1.0f, 0.56f), buttons[i], 0.32f});
  return p;
}

// The printer's wheel at its place on the printer's side, its axle along x.
Pieces printerWheel() {
  return {{cylinder(0.32f, 0.32f, 0.12f, 24).move(0, -0.06f, 0).rotateZ(PI / 2).move(0.86f, 0.75f, 0), 0xd9dde8, 0.32f}};
}

// A ring of churned earth round the hole an SEC Agent surfaces from, half sunk in the ground.
Pieces dirtRing() {
  Pieces p{{torus(0.85f, 0.22f, 28, 10).scale(1, 0.5f, 1), 0x8a5a32, 1}};
  for (int i = 0; i < 7; ++i) {
    float a = 0.9f * float(i);
    p.push_back({sphere(0.16f, 10).scale(1, 0.7f, 1).move(1.2f * std::cos(a), 0.08f, 1.05f * std::sin(a)), 0x8a5a32, 1});
  }
  return p;
}

Pieces banknote() { return {{quad(0.62f, 0.3f).twoSided(), banknoteFace()}}; }

// Pictures sit in their blocks with this many texels of their own edge round them, so that
// filtering and the smaller mipmaps never reach a neighbour's texels.
constexpr int MARGIN = 4;

}  // namespace

Pieces placed(Pieces pieces, const Mat4& m) {
  for (Piece& p : pieces) p.mesh.transform(m);
  return pieces;
}

Pieces moneyBag() {
  return {
      {sphere(0.5f, 24).scale(1, 0.9f, 1), 0xd9b26a},
      {cylinder(0.24f, 0.16f, 0.25f, 16).move(0, 0.355f, 0), 0xd9b26a},
      {torus(0.17f, 0.05f, 20, 8).move(0, 0.42f, 0), 0x7a4a1e},
      {disc(0.26f, 24).move(0, 0.02f, 0.49f), bagTag()},
  };
}

Pieces clipboard() {
  return {
      {roundedBox({0.7f, 0.95f, 0.06f}, 0.04f), 0xb07a45},
      {quad(0.58f, 0.78f).move(0, -0.04f, 0.035f), auditSheet()},
      {roundedBox({0.3f, 0.12f, 0.08f}, 0.03f).move(0, 0.45f, 0.03f), 0xc8ccd8, 0.32f},
  };
}

// A green eyeshade: a brim round the front of the head and the band that holds it.
Pieces visor(float R) {
  return {
      {band(1.25f * R, 1.05f * R, 0.1f * R, -0.42f * PI, 0.84f * PI, 32).twoSided(), 0x3fcf6a},
      {torus(0.98f * R, 0.07f * R, 32, 8).move(0, 0.06f * R, 0), 0x1f8a45},
  };
}

// A yellow band lettered SEC round the chest; the lettering faces -z until the band is turned.
Pieces sealBand() {
  return {{band(0.22f, 0.2f, 0.15f, 0, 2 * PI, 32).scale(1, 1, 0.75f).twoSided(), sealLettering()}};
}

Pieces whiteHair() { return {{sphere(0.17f, 24).scale(1.15f, 0.55f, 1.1f), 0xf2f2f6, 0.8f}}; }

Wardrobe::Wardrobe(int size, int cell, uint32_t seed) : atlas(size, cell, seed), surface(size, size) {}

Paint Wardrobe::paint(int material, const Piece& piece) {
  Color rough{0, piece.roughness, 0, 1};
  if (piece.picture) {
    const Image& pic = *piece.picture;
    Rect r = atlas.block(pic.width() + 2 * MARGIN, pic.height() + 2 * MARGIN);
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x)
        atlas.image.set(r.x + x, r.y + y,
                        pic.get(std::clamp(x - MARGIN, 0, pic.width() - 1), std::clamp(y - MARGIN, 0, pic.height() - 1)));
    surface.fill(r, rough);
    return atlas.region(material, {r.x + MARGIN, r.y + MARGIN, pic.width(), pic.height()});
  }
  const int finish = int(std::lround(piece.roughness * 100));
  surface.fill(atlas.cellArea(piece.rgb, finish), rough);
  return {material, Paint::Map::Cell, atlas.cell(piece.rgb, finish), {}};
}

std::vector<uint8_t> buildVillainProps() {
  Library lib;
  Wardrobe wardrobe(512, 16, 61);
  int atlas = lib.reserveTexture(), surface = lib.reserveTexture();
  int material = lib.material({.name = "Villain_Props", .texture = atlas, .roughness = 1, .metallicRoughnessTexture = surface});
  const std::pair<const char*, Pieces> props[] = {
      {"dirtRing", dirtRing()},
      {"clipboard", placed(clipboard(), uniform(0.55f))},
      {"printer", placed(printer(), uniform(1.15f))},
      {"printerWheel", placed(printerWheel(), uniform(1.15f))},
      {"banknote", banknote()},
  };
  for (const auto& [name, pieces] : props) {
    Prop& prop = lib.prop(name);
    for (const Piece& piece : pieces) prop.add(wardrobe.paint(material, piece), piece.mesh);
  }
  lib.setTexture(atlas, wardrobe.atlas.image);
  lib.setTexture(surface, wardrobe.surface);
  return lib.finish(Library::Placement::AsModelled);
}

}  // namespace forge
