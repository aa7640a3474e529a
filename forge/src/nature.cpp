// The nature library: trees, pines, bushes, flowers, grass, ferns, mushrooms and rocks.
// Every part owns its material (the library's materials are never shared), all textured.
#include "library.h"
#include "models.h"
#include "shapes.h"
#include "textures.h"

namespace forge {

namespace {

class Nature {
 public:
  Nature()
      : bark_(lib.texture(barkTexture(11, 0x9a6a45, 0x5a3a26))),
        leaves_(lib.texture(foliageTexture(12, 0x5cb84a))),
        lime_(lib.texture(foliageTexture(13, 0x8fcc4a))),
        needles_(lib.texture(needleTexture(14))),
        grass_(lib.texture(grassCard(15, false))),
        wispy_(lib.texture(grassCard(16, true))),
        fern_(lib.texture(fernCard(17))),
        flowers_(lib.texture(flowerCard(0xf06aa8))),
        rock_(lib.texture(rockTexture(18, 0x9ea3ab))),
        cap_(lib.texture(spotsTexture(19, 0xe8413a, 0xfff6e8))),
        stem_(lib.texture(concreteTexture(20, 0xf3ead6))) {}

  Library lib;

  // A material of the prop's own for one of its parts.
  Paint own(const Prop& p, const char* part, int texture, uint32_t tint, AlphaMode alpha, Vec2 tile = {1, 1},
            bool twoSided = false) {
    Material m;
    m.name = propName(p.name) + "_" + part;
    m.texture = texture;
    m.color = linearColor(tint);
    m.alpha = alpha;
    m.doubleSided = twoSided;
    m.roughness = 0.85f;
    return {lib.material(m), Paint::Map::Tile, tile, {}};
  }
  Paint bark(const Prop& p) { return own(p, "Bark", bark_, 0xffffff, AlphaMode::Mask, {2, 0.7f}); }
  Paint leaves(const Prop& p, uint32_t tint = 0xffffff, bool lime = false) {
    return own(p, "Leaves", lime ? lime_ : leaves_, tint, AlphaMode::Mask, {2, 1});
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

  void tree(const TreeSpec& t) {
    Prop& p = lib.prop(t.name);
    Mesh wood = trunk(t.height, t.rBase, t.rTop);
    for (const Branch& b : t.branches) wood.append(branch(b.from, b.to, b.r0, b.r1));
    p.add(bark(p), wood);
    Seeded rng(t.seed);
    Mesh crown;
    for (const Crown& c : t.crowns) crown.append(canopy(rng, c.centre, c.radii, c.blobs));
    p.add(leaves(p, t.tint, t.lime), crown);
  }

  static Mesh trunk(float h, float rb, float rt) {
    return lathe({{0, 0}, {rb * 1.45f, 0}, {rb * 1.45f, 0}, {rb * 1.1f, 0.2f}, {rb, 0.6f}, {rt, h}, {0, h + rt}}, 14);
  }

  static Mesh branch(Vec3 from, Vec3 to, float r0, float r1) {
    auto path = bowedPath(from, to, {0, 1, 0}, 0.25f, 5);
    std::vector<float> radii;
    for (size_t i = 0; i < path.size(); ++i) radii.push_back(r0 + (r1 - r0) * float(i) / float(path.size() - 1));
    return tube(path, radii, 10);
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

  static Mesh pineTier(float y0, float r, float h) {
    return lathe({{0, y0}, {r * 0.8f, y0}, {r, y0 + 0.06f * h}, {r * 0.92f, y0 + 0.18f * h}, {r * 0.45f, y0 + 0.6f * h},
                  {0, y0 + h}},
                 14);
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
      p.add(bark(p), trunk(top * 0.7f, 0.26f, 0.1f));
      Mesh tiers;
      for (int i = 0; i < s.tiers; ++i) {
        float t = s.tiers > 1 ? float(i) / float(s.tiers - 1) : 0;
        tiers.append(pineTier(s.trunkH + step * float(i), s.r0 + (s.r1 - s.r0) * t, s.h));
      }
      p.add(own(p, "Needles", needles_, s.tint, AlphaMode::Mask, {3, 1}), tiers);
    }
  }

  void twistedTree() {
    Prop& p = lib.prop("TwistedTree_1");
    std::vector<Vec3> path{{0, 0, 0}, {0.35f, 1, 0.1f}, {0, 2, 0.5f}, {-0.55f, 3, 0.25f}, {-0.35f, 3.9f, -0.25f}};
    Mesh wood = tube(path, {0.42f, 0.32f, 0.27f, 0.22f, 0.17f}, 12);
    wood.append(branch({0, 2, 0.5f}, {1.5f, 3.4f, 0.9f}, 0.15f, 0.08f));
    wood.append(branch({-0.5f, 3, 0.25f}, {-1.8f, 3.6f, -0.6f}, 0.12f, 0.07f));
    p.add(bark(p), wood);
    Seeded rng(106);
    Mesh crown = canopy(rng, {-0.35f, 4.4f, -0.25f}, {2.0f, 0.85f, 2.0f}, 5);
    crown.append(canopy(rng, {1.6f, 3.7f, 0.9f}, {1.2f, 0.6f, 1.2f}, 3));
    crown.append(canopy(rng, {-1.9f, 3.9f, -0.6f}, {1.1f, 0.55f, 1.1f}, 3));
    p.add(leaves(p, 0xf4e0a0, true), crown);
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
    plain.add(leaves(plain), canopy(rng, {0, 0.55f, 0}, {0.8f, 0.6f, 0.8f}, 5, 12));

    Prop& fl = lib.prop("Bush_Common_Flowers");
    Seeded rng2(202);
    fl.add(leaves(fl, 0xe0f0d0), canopy(rng2, {0, 0.55f, 0}, {0.8f, 0.6f, 0.8f}, 5, 12));
    Paint heads = own(fl, "Flowers", flowers_, 0xffffff, AlphaMode::Mask, {1, 1}, true);
    heads.map = Paint::Map::Region;
    heads.a = {0.5f, 0};
    heads.b = {1, 1};
    fl.add(heads, studs(rng2, {0, 0.55f, 0}, {0.8f, 0.6f, 0.8f}, 16, 0.22f));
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
    p.add(own(p, "Stems", lime_, 0xffffff, AlphaMode::Mask), stems);
    p.add(own(p, "Leaves", grass_, 0xffffff, AlphaMode::Mask, {1, 1}, true), crossedCards(0.34f, 0.2f, 2));
    Paint petals = own(p, "Petals", flowers_, daisy ? 0xffffff : 0xf2d2ff, AlphaMode::Mask, {1, 1}, true);
    petals.map = Paint::Map::Region;
    petals.a = {daisy ? 0.f : 0.5f, 0};
    petals.b = {daisy ? 0.5f : 1.f, 1};
    p.add(petals, heads);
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
      p.add(own(p, "Blades", grass_, 0xffffff, AlphaMode::Mask, {1, 1}, true), crossedCards(0.8f, 0.7f, 3));
    }
    {
      Prop& p = lib.prop("Grass_Wispy_Tall.001");
      p.add(own(p, "Blades", wispy_, 0xffffff, AlphaMode::Mask, {1, 1}, true), crossedCards(0.7f, 0.95f, 3, 0.08f));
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
      p.add(own(p, "Leaves", lime_, 0xffffff, AlphaMode::Mask, {1, 1}), leavesMesh);
    }
    {
      Prop& p = lib.prop("Fern_1");
      Mesh fronds;
      for (int i = 0; i < 8; ++i) fronds.append(frond(0.85f, 0.34f, 0).rotateY(2 * PI * float(i) / 8 + 0.2f * float(i % 2)));
      p.add(own(p, "Fronds", fern_, 0xffffff, AlphaMode::Mask, {1, 1}, true), fronds);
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
      p.add(own(p, "Stem", stem_, 0xffffff, AlphaMode::Opaque, {2, 4}), stems);
      p.add(own(p, "Cap", cap_, 0xffffff, AlphaMode::Opaque, {2, 3}), caps);
    }
    {
      Prop& p = lib.prop("Pebble_Round_3");
      Mesh stones = stone(0.16f, 401, 0.12f, 14).scale(1.1f, 0.55f, 1);
      stones.append(stone(0.12f, 402, 0.12f, 12).scale(1, 0.6f, 1.2f).move(0.26f, 0, 0.08f));
      stones.append(stone(0.09f, 403, 0.12f, 12).scale(1, 0.6f, 1).move(0.05f, 0, 0.24f));
      p.add(own(p, "Stone", rock_, 0xe8e4dc, AlphaMode::Opaque, {2, 2}), stones);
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
      p.add(own(p, "Leaves", leaves_, 0xb8dcb0, AlphaMode::Mask, {1, 1}), leafs);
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
      p.add(own(p, "Rock", rock_, s.tint, AlphaMode::Opaque, {2, 2}), m);
    }
  }

 private:
  int bark_, leaves_, lime_, needles_, grass_, wispy_, fern_, flowers_, rock_, cap_, stem_;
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

}  // namespace forge
