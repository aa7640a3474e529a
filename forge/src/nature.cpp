// The nature library: trees, pines, bushes, flowers, grass, ferns, mushrooms and rocks.
// Every prop is one mesh with one material of its own, named after the prop and all textured: a
// prop of several parts wears a sheet that holds every part's picture side by side.
#include "library.h"
#include "models.h"
#include "shapes.h"
#include "sheet.h"
#include "textures.h"

namespace forge {

namespace {

constexpr uint32_t WHITE = 0xffffff;

class Nature {
 public:
  // A far library holds the trees alone, each with half the sides round: what stands in for them
  // beyond the detail distance, where the difference is a pixel or two.
  explicit Nature(bool far = false)
      : far_(far),
        bark_(barkTexture(11, 0x9a6a45, 0x5a3a26)),
        leaves_(foliageTexture(12, 0x5cb84a)),
        lime_(foliageTexture(13, 0x8fcc4a)),
        needles_(needleTexture(14)),
        grass_(grassCard(15, false)),
        wispy_(grassCard(16, true)),
        fern_(fernCard(17)),
        flowers_(flowerCard(0xf06aa8)),
        rock_(rockTexture(18, 0x9ea3ab)),
        cap_(spotsTexture(19, 0xe8413a, 0xfff6e8)),
        stem_(concreteTexture(20, 0xf3ead6)) {}

  Library lib;

  // How a prop's one material shades: `colour` is its base colour factor (a sheet bakes every other
  // part's tint relative to it).
  struct Look {
    AlphaMode alpha;
    bool twoSided = false;
    uint32_t colour = WHITE;
  };

  // The material of a prop of one part, on a picture other props may wear too.
  Paint own(const Prop& p, const Image& picture, Look look, Vec2 tile = {1, 1}) {
    return {material(p, texture(picture), look), Paint::Map::Tile, tile, {}};
  }

  // A prop of several parts: one sheet for all their pictures, one material, so one mesh.
  void dress(Prop& p, const Sheet& sheet, std::vector<std::pair<int, Mesh>> parts, Look look) {
    int m = material(p, lib.texture(sheet.image(look.colour)), look);
    for (auto& [column, mesh] : parts) p.add(sheet.paint(m, column), std::move(mesh));
  }

  struct Branch {
    Vec3 from, to;
    float r0, r1;
  };
  struct Crown {
    Vec3 centre, radii;
    int blobs;
  };
  struct TreeSpec {
    const char* name;
    float height, rBase, rTop;
    std::vector<Branch> branches;
    std::vector<Crown> crowns;
    uint32_t seed, tint;
    bool lime;
  };

  // Bark and foliage on one sheet. The material takes the foliage's tint, so the crown, the bulk of a
  // tree, keeps its colour and its faint self-lit copy exactly.
  void wooded(Prop& p, Mesh wood, Mesh foliage, const Image& picture, Vec2 tile, uint32_t tint) {
    Sheet sheet(picture.height());
    int bark = sheet.tiled(bark_, {2, 0.7f}), crown = sheet.tiled(picture, tile, tint);
    dress(p, sheet, {{bark, std::move(wood)}, {crown, std::move(foliage)}}, {AlphaMode::Mask, false, tint});
  }

  // Sides round a trunk, branch or blob: `full` in the near library, half of it in the far one.
  int sides(int full) const { return far_ ? full / 2 : full; }

  void tree(const TreeSpec& t) {
    Prop& p = lib.prop(t.name);
    Mesh wood = trunk(t.height, t.rBase, t.rTop);
    for (const Branch& b : t.branches) wood.append(branch(b.from, b.to, b.r0, b.r1));
    Seeded rng(t.seed);
    Mesh crown;
    for (const Crown& c : t.crowns) crown.append(canopy(rng, c.centre, c.radii, c.blobs, sides(12)));
    wooded(p, std::move(wood), std::move(crown), t.lime ? lime_ : leaves_, {2, 1}, t.tint);
  }

  Mesh trunk(float h, float rb, float rt) const {
    return lathe({{0, 0}, {rb * 1.45f, 0}, {rb * 1.45f, 0}, {rb * 1.1f, 0.2f}, {rb, 0.6f}, {rt, h}, {0, h + rt}},
                 sides(14));
  }

  Mesh branch(Vec3 from, Vec3 to, float r0, float r1) const {
    auto path = bowedPath(from, to, {0, 1, 0}, 0.25f, 5);
    std::vector<float> radii;
    for (size_t i = 0; i < path.size(); ++i) radii.push_back(r0 + (r1 - r0) * float(i) / float(path.size() - 1));
    return tube(path, radii, sides(10));
  }

  void commonTrees() {
    tree({"CommonTree_1.001", 3.4f, 0.28f, 0.18f, {}, {{{0, 4.7f, 0}, {2.2f, 1.9f, 2.2f}, 6}}, 101, 0xffffff, false});
    tree({"CommonTree_2", 3.2f, 0.26f, 0.16f, {}, {{{0, 5.4f, 0}, {1.6f, 2.8f, 1.6f}, 6}}, 102, 0xe8f5dc, false});
    tree({"CommonTree_3.002", 2.4f, 0.3f, 0.2f,
          {{{0, 2.1f, 0}, {1.2f, 3.9f, 0.2f}, 0.17f, 0.1f}, {{0, 2.1f, 0}, {-1.1f, 4.1f, -0.3f}, 0.17f, 0.1f}},
          {{{1.3f, 4.5f, 0.2f}, {1.5f, 1.3f, 1.5f}, 5}, {{-1.2f, 4.7f, -0.3f}, {1.5f, 1.3f, 1.5f}, 5},
           {{0, 5.4f, 0}, {1.4f, 1.2f, 1.4f}, 4}},
          103, 0xffffff, true});
    tree({"CommonTree_4", 5.6f, 0.24f, 0.12f,
          {{{0, 2.6f, 0}, {1.0f, 3.0f, 0.3f}, 0.1f, 0.06f}, {{0, 3.8f, 0}, {-0.9f, 4.2f, -0.2f}, 0.09f, 0.05f}},
          {{{0.5f, 3.1f, 0.1f}, {1.9f, 0.65f, 1.9f}, 4}, {{-0.4f, 4.3f, -0.1f}, {1.5f, 0.6f, 1.5f}, 4},
           {{0, 5.5f, 0}, {1.0f, 0.6f, 1.0f}, 3}},
          104, 0xd8f0c0, false});
    tree({"CommonTree_5", 3.2f, 0.46f, 0.3f,
          {{{0, 2.7f, 0}, {1.6f, 4.4f, 0.4f}, 0.22f, 0.12f}, {{0, 2.7f, 0}, {-1.5f, 4.3f, 0.6f}, 0.22f, 0.12f},
           {{0, 2.9f, 0}, {0.2f, 4.5f, -1.5f}, 0.2f, 0.12f}},
          {{{0, 5.3f, 0}, {3.1f, 2.2f, 3.1f}, 9}},
          105, 0xc8e6b4, false});
  }

  Mesh pineTier(float y0, float r, float h) const {
    return lathe({{0, y0}, {r * 0.8f, y0}, {r, y0 + 0.06f * h}, {r * 0.92f, y0 + 0.18f * h}, {r * 0.45f, y0 + 0.6f * h},
                  {0, y0 + h}},
                 sides(14));
  }

  void pines() {
    struct Variant {
      const char* name;
      float trunkH, r0, r1, h;
      int tiers;
      uint32_t tint;
    };
    const Variant variants[] = {{"Pine_1", 1.6f, 2.2f, 0.9f, 2.6f, 4, 0xffffff},
                          {"Pine_2.001", 1.2f, 2.7f, 1.4f, 2.9f, 3, 0xe2f2da},
                          {"Pine_3", 1.8f, 1.7f, 0.6f, 2.5f, 5, 0xd2e8d2}};
    for (const Variant& s : variants) {
      Prop& p = lib.prop(s.name);
      float step = s.h * 0.55f, top = s.trunkH + step * float(s.tiers - 1) + s.h;
      Mesh tiers;
      for (int i = 0; i < s.tiers; ++i) {
        float t = s.tiers > 1 ? float(i) / float(s.tiers - 1) : 0;
        tiers.append(pineTier(s.trunkH + step * float(i), s.r0 + (s.r1 - s.r0) * t, s.h));
      }
      wooded(p, trunk(top * 0.7f, 0.26f, 0.1f), std::move(tiers), needles_, {3, 1}, s.tint);
    }
  }

  void twistedTree() {
    Prop& p = lib.prop("TwistedTree_1");
    std::vector<Vec3> path{{0, 0, 0}, {0.35f, 1, 0.1f}, {0, 2, 0.5f}, {-0.55f, 3, 0.25f}, {-0.35f, 3.9f, -0.25f}};
    Mesh wood = tube(path, {0.42f, 0.32f, 0.27f, 0.22f, 0.17f}, sides(12));
    wood.append(branch({0, 2, 0.5f}, {1.5f, 3.4f, 0.9f}, 0.15f, 0.08f));
    wood.append(branch({-0.5f, 3, 0.25f}, {-1.8f, 3.6f, -0.6f}, 0.12f, 0.07f));
    Seeded rng(106);
    Mesh crown = canopy(rng, {-0.35f, 4.4f, -0.25f}, {2.0f, 0.85f, 2.0f}, 5, sides(12));
    crown.append(canopy(rng, {1.6f, 3.7f, 0.9f}, {1.2f, 0.6f, 1.2f}, 3, sides(12)));
    crown.append(canopy(rng, {-1.9f, 3.9f, -0.6f}, {1.1f, 0.55f, 1.1f}, 3, sides(12)));
    wooded(p, std::move(wood), std::move(crown), lime_, {2, 1}, 0xf4e0a0);
  }

  // Small cards facing outward from the surface of an ellipsoid, for flowers on bushes.
  static Mesh studs(Seeded& rng, Vec3 centre, Vec3 radii, int n, float size) {
    Mesh m;
    for (int i = 0; i < n; ++i) {
      Vec3 d = normalize({rng.range(-1, 1), rng.range(0.1f, 1), rng.range(-1, 1)});
      Mesh card = quad(size, size);
      card.rotate(fromTo({0, 0, 1}, d)).move(centre + d * radii * 1.02f);
      m.append(card);
    }
    return m;
  }

  void bushes() {
    Prop& plain = lib.prop("Bush_Common");
    Seeded rng(201);
    plain.add(own(plain, leaves_, {AlphaMode::Mask}, {2, 1}), canopy(rng, {0, 0.55f, 0}, {0.8f, 0.6f, 0.8f}, 5, 12));

    Prop& fl = lib.prop("Bush_Common_Flowers");
    Seeded rng2(202);
    Mesh bush = canopy(rng2, {0, 0.55f, 0}, {0.8f, 0.6f, 0.8f}, 5, 12);
    Sheet sheet(leaves_.height());
    int foliage = sheet.tiled(leaves_, {2, 1}, 0xe0f0d0), heads = sheet.card(flowers_, BLOOM);
    // The flower cards show both faces; the closed bush hides its own back faces. The blooms are
    // brighter than the foliage's tint, so the material stays white and the tint is baked in.
    dress(fl, sheet, {{foliage, std::move(bush)}, {heads, studs(rng2, {0, 0.55f, 0}, {0.8f, 0.6f, 0.8f}, 16, 0.22f)}},
          {AlphaMode::Mask, true});
  }

  void flowerGroup(const char* name, bool daisy, uint32_t seed) {
    Prop& p = lib.prop(name);
    Seeded rng(seed);
    Mesh stems, heads;
    for (int i = 0; i < 6; ++i) {
      float a = 2 * PI * float(i) / 6 + rng.range(-0.3f, 0.3f), r = i == 0 ? 0 : rng.range(0.08f, 0.18f);
      float h = rng.range(0.28f, 0.46f);
      Vec3 base{r * std::sin(a), 0, r * std::cos(a)}, top = base + Vec3{0.05f * std::sin(a), h, 0.05f * std::cos(a)};
      stems.append(limb(base, top, 0.014f, 0.011f, 3));  // thin enough that three sides read round
      heads.append(flatCard(top + Vec3{0, 0.01f, 0}, daisy ? 0.24f : 0.22f, rng.range(0.3f, 0.5f), a));
    }
    Sheet sheet(lime_.height());
    int stem = sheet.tiled(lime_, {1, 1}), leaf = sheet.card(grass_, {0, 0, grass_.width(), grass_.height()});
    int petals = sheet.card(flowers_, daisy ? DAISY : BLOOM, daisy ? WHITE : 0xf2d2ff);
    dress(p, sheet, {{stem, std::move(stems)}, {leaf, crossedCards(0.34f, 0.2f, 2)}, {petals, std::move(heads)}},
          {AlphaMode::Mask, true});
  }

  // A flat heart-shaped leaf of width about 2r, its point at the origin, lying along +y.
  static Mesh heart(float r) {
    std::vector<Vec2> outline;
    for (int i = 0; i < 8; ++i) {
      float t = PI - 2 * PI * float(i) / 8;  // from the point, anticlockwise
      float x = 16 * std::pow(std::sin(t), 3.f), y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
      outline.push_back({x * r / 16, (y + 17) * r / 16});
    }
    return extrude(outline, r * 0.12f);
  }

  void groundCover() {
    {
      Prop& p = lib.prop("Grass_Common_Tall");
      p.add(own(p, grass_, {AlphaMode::Mask, true}), crossedCards(0.8f, 0.7f, 3));
    }
    {
      Prop& p = lib.prop("Grass_Wispy_Tall.001");
      p.add(own(p, wispy_, {AlphaMode::Mask, true}), crossedCards(0.7f, 0.95f, 3, 0.08f));
    }
    {
      Prop& p = lib.prop("Clover_1");
      Seeded rng(301);
      Mesh leavesMesh;
      // Clover carpets meadows by the hundred: three sprigs keep it cheap to draw.
      for (int i = 0; i < 3; ++i) {
        float a = rng.range(0, 2 * PI), r = i == 0 ? 0 : rng.range(0.05f, 0.15f), h = rng.range(0.07f, 0.13f);
        Vec3 top{r * std::sin(a), h, r * std::cos(a)};
        leavesMesh.append(limb({top.x, 0, top.z}, top, 0.008f, 0.008f, 4));
        for (int k = 0; k < 3; ++k) {
          Mesh leaf = heart(0.05f);
          leaf.rotateX(-PI / 2 + 0.15f).rotateY(a + 2 * PI * float(k) / 3).move(top);
          leavesMesh.append(leaf);
        }
      }
      p.add(own(p, lime_, {AlphaMode::Mask}), leavesMesh);
    }
    {
      Prop& p = lib.prop("Fern_1");
      Mesh fronds;
      for (int i = 0; i < 8; ++i) fronds.append(frond(0.85f, 0.34f, 0).rotateY(2 * PI * float(i) / 8 + 0.2f * float(i % 2)));
      p.add(own(p, fern_, {AlphaMode::Mask, true}), fronds);
    }
  }

  void smallThings() {
    {
      Prop& p = lib.prop("Mushroom_Common");
      Mesh stems, caps;
      auto shroom = [&](Vec3 at, float s) {
        stems.append(lathe({{0, 0}, {0.07f, 0}, {0.07f, 0}, {0.055f, 0.05f}, {0.045f, 0.2f}, {0, 0.2f}}, 12)
                         .scale(s, s, s)
                         .move(at));
        caps.append(lathe({{0, 0.17f}, {0.1f, 0.165f}, {0.175f, 0.18f}, {0.17f, 0.22f}, {0.12f, 0.28f}, {0, 0.305f}}, 18)
                        .scale(s, s, s)
                        .move(at));
      };
      shroom({0, 0, 0}, 1);
      shroom({0.19f, 0, 0.09f}, 0.6f);
      Sheet sheet(stem_.height());
      int stem = sheet.tiled(stem_, {2, 4}), cap = sheet.tiled(cap_, {2, 3});
      dress(p, sheet, {{stem, std::move(stems)}, {cap, std::move(caps)}}, {AlphaMode::Opaque});
    }
    {
      Prop& p = lib.prop("Pebble_Round_3");
      Mesh stones = stone(0.16f, 401, 0.12f, 14).scale(1.1f, 0.55f, 1);
      stones.append(stone(0.12f, 402, 0.12f, 12).scale(1, 0.6f, 1.2f).move(0.26f, 0, 0.08f));
      stones.append(stone(0.09f, 403, 0.12f, 12).scale(1, 0.6f, 1).move(0.05f, 0, 0.24f));
      p.add(own(p, rock_, {AlphaMode::Opaque, false, 0xe8e4dc}, {2, 2}), stones);
    }
    {
      Prop& p = lib.prop("Plant_7_Big");
      Mesh leafs;
      for (int i = 0; i < 9; ++i) {
        float yaw = 2 * PI * float(i) / 9, tilt = i % 2 ? 0.8f : 1.1f, len = i % 2 ? 0.62f : 0.5f;
        Mesh leaf = sphere(1, 14);
        leaf.scale(0.2f, 0.025f, len / 2)
            .move(0, 0, len / 2)
            .deform([len](Vec3 v) { return v + Vec3{0, -0.3f * (v.z / len) * (v.z / len) * len, 0}; })
            .rotateX(-tilt)
            .rotateY(yaw)
            .move(0, 0.12f, 0);
        leafs.append(leaf);
        leafs.append(limb({0, 0, 0}, Vec3{0.1f * std::sin(yaw), 0.14f, 0.1f * std::cos(yaw)}, 0.03f, 0.02f, 6));
      }
      p.add(own(p, leaves_, {AlphaMode::Mask, false, 0xb8dcb0}), leafs);
    }
    rocks();
  }

  void rocks() {
    struct Variant {
      const char* name;
      uint32_t seed, tint;
      Vec3 scale;
    };
    const Variant variants[] = {{"Rock_Medium_1", 501, 0xffffff, {1.2f, 0.75f, 1.0f}},
                          {"Rock_Medium_2.001", 502, 0xe8dccb, {1.0f, 0.62f, 1.25f}},
                          {"Rock_Medium_3", 503, 0xd6dbe6, {0.95f, 0.9f, 0.9f}}};
    for (const Variant& s : variants) {
      Prop& p = lib.prop(s.name);
      Mesh m = stone(1.1f, s.seed, 0.24f, 22).scale(s.scale);
      // a smaller boulder leaning on the first
      m.append(stone(0.55f, s.seed + 9, 0.2f, 14).scale(1, 0.8f, 1).move(s.scale.x * 0.95f, -0.35f, 0.3f));
      p.add(own(p, rock_, {AlphaMode::Opaque, false, s.tint}, {2, 2}), m);
    }
  }

 private:
  // The flower card's two heads.
  static constexpr Rect DAISY{0, 0, 128, 128}, BLOOM{128, 0, 128, 128};

  int material(const Prop& p, int texture, Look look) {
    Material m;
    m.name = propName(p.name);
    m.texture = texture;
    m.color = linearColor(look.colour);
    m.alpha = look.alpha;
    m.doubleSided = look.twoSided;
    m.roughness = 0.85f;
    return lib.material(m);
  }

  // A picture worn whole by several props is written once.
  int texture(const Image& picture) {
    auto [it, added] = textures_.try_emplace(&picture, 0);
    if (added) it->second = lib.texture(picture);
    return it->second;
  }

  const bool far_;
  const Image bark_, leaves_, lime_, needles_, grass_, wispy_, fern_, flowers_, rock_, cap_, stem_;
  std::map<const Image*, int> textures_;
};

}  // namespace

std::vector<uint8_t> buildNature() {
  Nature n;
  n.bushes();
  n.flowerGroup("Flower_3_Group", true, 601);
  n.flowerGroup("Flower_4_Group", false, 602);
  n.commonTrees();
  n.pines();
  n.twistedTree();
  n.groundCover();
  n.smallThings();
  return n.lib.finish();
}

std::vector<uint8_t> buildNatureFar() {
  Nature n(true);
  n.commonTrees();
  n.pines();
  n.twistedTree();
  return n.lib.finish();
}

}  // namespace forge
