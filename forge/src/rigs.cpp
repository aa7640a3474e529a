// The villain rigs: four skinned humanoids with six looping clips each, each body with what it wears
// one mesh on one material.
// Bodies keep everyday proportions (small heads, slim limbs): the game makes them toys by growing the
// head, limb and spine bones, so the rest pose must not be a toy already.
#include <algorithm>
#include <cmath>

#include "library.h"
#include "models.h"
#include "shapes.h"
#include "villain_props.h"

namespace forge {

namespace {

enum Bone {
  Hips, Spine, Spine1, Spine2, Neck, Head,
  LeftShoulder, LeftArm, LeftForeArm, LeftHand,
  RightShoulder, RightArm, RightForeArm, RightHand,
  LeftUpLeg, LeftLeg, LeftFoot, RightUpLeg, RightLeg, RightFoot,
  BONE_COUNT
};

const char* const BONE_NAMES[BONE_COUNT] = {
    "Hips", "Spine", "Spine1", "Spine2", "Neck", "Head",
    "LeftShoulder", "LeftArm", "LeftForeArm", "LeftHand",
    "RightShoulder", "RightArm", "RightForeArm", "RightHand",
    "LeftUpLeg", "LeftLeg", "LeftFoot", "RightUpLeg", "RightLeg", "RightFoot"};

const int PARENT[BONE_COUNT] = {-1, Hips, Spine, Spine1, Spine2, Neck,
                                Spine2, LeftShoulder, LeftArm, LeftForeArm,
                                Spine2, RightShoulder, RightArm, RightForeArm,
                                Hips, LeftUpLeg, LeftLeg, Hips, RightUpLeg, RightLeg};

// Everything that shapes one character. Lengths in metres; the character faces +z, its left is +x.
struct Look {
  float scale = 1;         // overall size
  float girth = 1;         // torso width and depth
  float belly = 0;         // extra belly radius
  float shoulder = 0.17f;  // half distance between the shoulder joints
  float legGap = 0.095f;   // half distance between the hip joints
  uint32_t skin, hair, jacket, shirt, tie, trousers, shoes;
};

// The rest pose: where each joint is, and how each bone is turned (limb bones point +y along the limb).
struct Skeleton {
  Vec3 pos[BONE_COUNT];
  Quat rot[BONE_COUNT];
  float upperArm, foreArm;
};

Skeleton makeSkeleton(const Look& k) {
  Skeleton s;
  float S = k.scale, sh = k.shoulder * S, lg = k.legGap * S * k.girth;
  const float out = 0.12f;  // arms hang a little away from the body
  s.upperArm = 0.29f * S;
  s.foreArm = 0.26f * S;
  auto set = [&](Bone b, Vec3 p, Quat q = {}) {
    s.pos[b] = p;
    s.rot[b] = q;
  };
  set(Hips, {0, 0.98f * S, 0});
  set(Spine, {0, 1.08f * S, 0});
  set(Spine1, {0, 1.22f * S, 0});
  set(Spine2, {0, 1.36f * S, 0});
  set(Neck, {0, 1.5f * S, 0});
  set(Head, {0, 1.6f * S, 0});
  for (int side : {1, -1}) {
    bool left = side > 0;
    Quat down = rotZ(float(side) * (out - PI));
    Vec3 dir = down.rotate({0, 1, 0});
    Vec3 arm{float(side) * sh, 1.44f * S, 0};
    set(left ? LeftShoulder : RightShoulder, {float(side) * 0.06f * S, 1.43f * S, 0}, rotZ(-float(side) * PI / 2));
    set(left ? LeftArm : RightArm, arm, down);
    set(left ? LeftForeArm : RightForeArm, arm + dir * s.upperArm, down);
    set(left ? LeftHand : RightHand, arm + dir * (s.upperArm + s.foreArm), down);
    float x = float(side) * lg;
    set(left ? LeftUpLeg : RightUpLeg, {x, 0.93f * S, 0}, rotZ(PI));
    set(left ? LeftLeg : RightLeg, {x, 0.52f * S, 0}, rotZ(PI));
    set(left ? LeftFoot : RightFoot, {x, 0.09f * S, 0}, rotX(PI / 2));
  }
  return s;
}

Quat inverse(Quat q) { return {-q.x, -q.y, -q.z, q.w}; }

// --- the body ---------------------------------------------------------------------------------

Mesh& skin(Mesh& m, int bone) {
  m.joints.assign(m.pos.size(), {uint8_t(bone), 0, 0, 0});
  m.weights.assign(m.pos.size(), {1, 0, 0, 0});
  return m;
}

// Weights that slide from bone to bone with height: stops are (height, bone) from the bottom up.
Mesh& skinByHeight(Mesh& m, const std::vector<std::pair<float, int>>& stops) {
  m.joints.resize(m.pos.size());
  m.weights.resize(m.pos.size());
  for (size_t i = 0; i < m.pos.size(); ++i) {
    float y = m.pos[i].y;
    size_t k = 0;
    while (k + 1 < stops.size() && y > stops[k + 1].first) ++k;
    if (k + 1 == stops.size() || y <= stops[0].first) {
      int b = y <= stops[0].first ? stops[0].second : stops.back().second;
      m.joints[i] = {uint8_t(b), 0, 0, 0};
      m.weights[i] = {1, 0, 0, 0};
      continue;
    }
    float t = (y - stops[k].first) / (stops[k + 1].first - stops[k].first);
    m.joints[i] = {uint8_t(stops[k].second), uint8_t(stops[k + 1].second), 0, 0};
    m.weights[i] = {1 - t, t, 0, 0};
  }
  return m;
}

// The whole body, what it wears included, is one mesh on one material: one draw.
class Body {
 public:
  Body(const Look& look, Wardrobe& wardrobe, int material)
      : k(look), s(makeSkeleton(look)), wardrobe_(wardrobe), material_(material) {}

  const Look k;
  const Skeleton s;
  Prop parts{"body", {}};
  std::vector<std::string> worn;  // the props put on, by name

  void add(Mesh m, uint32_t rgb, bool shiny = false) { add(Piece{std::move(m), rgb, shiny ? 0.3f : 0.8f}); }
  void add(Mesh m, int bone, uint32_t rgb, bool shiny = false) { add(skin(m, bone), rgb, shiny); }
  // A prop riding rigidly on a bone, placed in the rest pose.
  void wear(const std::string& name, int bone, Pieces prop) {
    for (Piece& piece : prop) {
      skin(piece.mesh, bone);
      add(std::move(piece));
    }
    worn.push_back(name);
  }

  Vec3 joint(int b) const { return s.pos[b]; }
  float S() const { return k.scale; }

  void build() {
    legs();
    torso();
    arms();
    head();
  }

  void legs() {
    for (int side : {1, -1}) {
      bool left = side > 0;
      Vec3 hip = joint(left ? LeftUpLeg : RightUpLeg), knee = joint(left ? LeftLeg : RightLeg),
           ankle = joint(left ? LeftFoot : RightFoot);
      add(limb(hip + Vec3{0, 0.04f * S(), 0}, knee, 0.078f * S() * k.girth, 0.062f * S()), left ? LeftUpLeg : RightUpLeg,
          k.trousers);
      add(limb(knee, ankle + Vec3{0, 0.02f * S(), 0}, 0.06f * S(), 0.05f * S()), left ? LeftLeg : RightLeg, k.trousers);
      add(roundedBox(Vec3{0.1f, 0.085f, 0.25f} * S(), 0.04f * S()).move(ankle.x, 0.0425f * S(), 0.045f * S()),
          left ? LeftFoot : RightFoot, k.shoes, true);
    }
    add(roundedBox(Vec3{0.3f * k.girth, 0.17f, 0.2f * k.girth} * S(), 0.075f * S()).move(0, 0.95f * S(), 0), Hips,
        k.trousers);
  }

  // A lathe torso, oval in section, from the hips to the shoulders.
  Mesh torsoShape(float inset = 0) const {
    float g = k.girth, b = k.belly, S0 = S();
    std::vector<Vec2> profile{{0, 0.9f},
                              {0.13f * g - inset, 0.91f},
                              {0.15f * g + b * 0.6f - inset, 1.0f},
                              {0.155f * g + b - inset, 1.12f},
                              {0.165f * g + b * 0.5f - inset, 1.28f},
                              {0.17f * g - inset, 1.4f},
                              {0.13f * g - inset, 1.49f},
                              {0, 1.52f}};
    for (auto& p : profile) p = {p.x * S0, p.y * S0};
    Mesh m = lathe(profile, 20);
    return m.scale(1, 1, 0.72f + b);
  }

  void torso() {
    Mesh t = torsoShape();
    skinByHeight(t, {{0.98f * S(), Hips}, {1.1f * S(), Spine}, {1.25f * S(), Spine1}, {1.38f * S(), Spine2}});
    add(t, k.jacket);
    // shirt front and tie, just proud of the chest
    float front = (0.17f * k.girth) * S() * (0.72f + k.belly);
    Mesh shirt = extrude({{-0.065f, 0.08f}, {0.0f, -0.11f}, {0.065f, 0.08f}}, 0.02f);
    shirt.scale(S(), S(), S()).rotateX(-0.12f).move(0, 1.4f * S(), front - 0.004f);
    add(shirt, Spine2, k.shirt);
    if (k.tie != k.shirt) {
      Mesh tie = extrude({{0, 0.06f}, {-0.022f, 0.045f}, {-0.03f, -0.15f}, {0, -0.19f}, {0.03f, -0.15f}, {0.022f, 0.045f}},
                         0.022f);
      tie.scale(S(), S(), S()).rotateX(-0.1f).move(0, 1.4f * S(), front + 0.002f + k.belly * 0.6f * S());
      skinByHeight(tie, {{1.25f * S(), Spine1}, {1.38f * S(), Spine2}});
      add(tie, k.tie);
    }
    Mesh belt = cylinder(0.152f * k.girth * S() + k.belly * 0.4f * S(), 0.152f * k.girth * S() + k.belly * 0.4f * S(),
                         0.045f * S(), 20, 0.01f);
    belt.scale(1, 1, 0.78f + k.belly).move(0, 0.975f * S(), 0);
    add(belt, Hips, 0x2a2320, true);
  }

  void arms() {
    for (int side : {1, -1}) {
      bool left = side > 0;
      Bone arm = left ? LeftArm : RightArm, fore = left ? LeftForeArm : RightForeArm, hand = left ? LeftHand : RightHand;
      Vec3 a = joint(arm), e = joint(fore), w = joint(hand);
      Vec3 dir = normalize(w - e);
      add(sphere(0.07f * S() * k.girth, 14).scale(1, 0.9f, 0.95f).move(a), arm, k.jacket);
      add(limb(a, e, 0.06f * S(), 0.05f * S()), arm, k.jacket);
      add(limb(e, w - dir * (0.02f * S()), 0.05f * S(), 0.045f * S()), fore, k.jacket);
      add(cylinder(0.043f * S(), 0.043f * S(), 0.03f * S(), 12, 0.008f).rotate(s.rot[hand]).move(w - dir * (0.03f * S())),
          fore, k.shirt);
      Mesh palm = sphere(0.048f * S(), 14);
      palm.scale(0.62f, 1.25f, 1).move(w + dir * (0.065f * S()));
      add(palm, hand, k.skin);
      Mesh thumb = limb(w + dir * (0.03f * S()) + Vec3{0, 0, 0.03f * S()}, w + dir * (0.07f * S()) + Vec3{0, 0, 0.05f * S()},
                        0.016f * S(), 0.014f * S(), 8);
      add(thumb, hand, k.skin);
    }
  }

  // Head centre and size, for the faces and hats.
  Vec3 headCentre() const { return {0, 1.71f * S(), 0.01f * S()}; }
  float headR() const { return 0.105f * S(); }

  void head() {
    add(limb(joint(Neck) - Vec3{0, 0.03f * S(), 0}, joint(Head) + Vec3{0, 0.03f * S(), 0}, 0.05f * S(), 0.047f * S()), Neck,
        k.skin);
    Vec3 c = headCentre();
    float r = headR();
    add(sphere(r, 22).scale(0.9f, 1.08f, 1).move(c), Head, k.skin);
    for (int side : {1, -1}) {
      float x = float(side);
      add(sphere(r * 0.28f, 10).scale(0.45f, 1, 0.8f).move(c + Vec3{x * r * 0.9f, -0.01f * S(), -0.005f * S()}), Head,
          k.skin);
      // eyes: white, then a dark pupil just in front
      Vec3 eye = c + Vec3{x * r * 0.36f, 0.012f * S(), r * 0.86f};
      add(sphere(r * 0.2f, 12).scale(1, 1.15f, 0.6f).move(eye), Head, 0xffffff, true);
      add(sphere(r * 0.11f, 10).scale(1, 1.15f, 0.6f).move(eye + Vec3{0, -0.002f * S(), r * 0.1f}), Head, 0x1d1b22, true);
      add(limb(eye + Vec3{-r * 0.2f, r * 0.27f, r * 0.03f}, eye + Vec3{r * 0.2f, r * 0.3f, r * 0.02f}, r * 0.045f, r * 0.045f,
               8),
          Head, k.hair);
    }
    add(sphere(r * 0.16f, 10).scale(0.9f, 0.8f, 1).move(c + Vec3{0, -0.015f * S(), r * 1.0f}), Head, k.skin);
    // a smile: a short arc of tube
    std::vector<Vec3> smile;
    for (int i = 0; i <= 6; ++i) {
      float a = -0.55f + 1.1f * float(i) / 6;
      smile.push_back(c + Vec3{r * 0.4f * std::sin(a), -r * 0.42f - r * 0.1f * std::cos(a) + r * 0.1f, r * 0.9f * std::cos(a * 0.4f)});
    }
    add(tube(smile, std::vector<float>(smile.size(), r * 0.05f), 8), Head, 0x7a2b2b, true);
  }

  // The top of the rest pose.
  float top() const {
    float y = -1e30f;
    for (const auto& part : parts.parts) y = std::max(y, part.second.bounds().max.y);
    return y;
  }

  // A cap of hair over the top and back of the head.
  void hairCap(float lift = 0, float back = 0) {
    Vec3 c = headCentre();
    float r = headR();
    Mesh cap = sphere(r * 1.06f, 22);
    cap.deform([&](Vec3 p) {
      // keep the face clear: pull the front-lower part inside the head
      Vec3 q = p;
      if (q.z > r * 0.3f && q.y < r * 0.55f) q = q * 0.9f;
      if (q.y < -r * 0.2f + back * q.z) q.y = std::max(q.y * 0.2f, -r * 0.2f);
      return q;
    });
    cap.scale(0.92f, 1.06f + lift, 1.04f).move(c + Vec3{0, 0.008f * S(), -0.006f * S()});
    add(cap, Head, k.hair);
  }

 private:
  void add(Piece piece) { parts.add(wardrobe_.paint(material_, piece), std::move(piece.mesh)); }

  Wardrobe& wardrobe_;
  int material_;
};

// --- the characters -----------------------------------------------------------------------------

void dressBanker(Body& b) {
  b.hairCap();
  Vec3 c = b.headCentre();
  float r = b.headR();
  // his own hat: a bowler-topped top hat with a band
  b.add(cylinder(r * 1.35f, r * 1.35f, r * 0.08f, 26, r * 0.03f).move(c + Vec3{0, r * 0.72f, 0}), Head, 0x24222b);
  b.add(cylinder(r * 0.9f, r * 0.96f, r * 0.95f, 24, r * 0.12f).move(c + Vec3{0, r * 0.74f, 0}), Head, 0x24222b);
  b.add(cylinder(r * 0.94f, r * 0.95f, r * 0.22f, 24, 0).move(c + Vec3{0, r * 0.8f, 0}), Head, 0xc23a3a);
  // moustache
  for (int side : {1, -1})
    b.add(limb(c + Vec3{0, -r * 0.28f, r * 0.97f}, c + Vec3{float(side) * r * 0.42f, -r * 0.22f, r * 0.8f}, r * 0.09f,
               r * 0.05f, 8),
          Head, 0x5b3b26);
  // pocket square
  b.add(roundedBox(Vec3{0.05f, 0.03f, 0.02f} * b.S(), 0.008f).move(-0.09f * b.S(), 1.36f * b.S(), 0.12f * b.S()), Spine2,
        0xffffff);
}

void dressSec(Body& b) {
  b.hairCap(-0.05f);
  Vec3 c = b.headCentre();
  float r = b.headR();
  // dark glasses over the eyes, and the earpiece wire
  for (int side : {1, -1})
    b.add(roundedBox(Vec3{r * 0.62f, r * 0.36f, r * 0.12f}, r * 0.1f).move(c + Vec3{float(side) * r * 0.36f, r * 0.12f, r * 0.98f}),
          Head, 0x101218, true);
  b.add(limb(c + Vec3{-r * 0.1f, r * 0.16f, r * 1.0f}, c + Vec3{r * 0.1f, r * 0.16f, r * 1.0f}, r * 0.035f, r * 0.035f, 6),
        Head, 0x101218, true);
  for (int side : {1, -1})
    b.add(limb(c + Vec3{float(side) * r * 0.62f, r * 0.14f, r * 0.8f}, c + Vec3{float(side) * r * 0.92f, r * 0.1f, -r * 0.1f},
               r * 0.03f, r * 0.03f, 6),
          Head, 0x101218, true);
  b.add(sphere(r * 0.12f, 8).move(c + Vec3{-r * 0.95f, -r * 0.05f, 0}), Head, 0xe9e9ee, true);
}

void dressIrs(Body& b) {
  Vec3 c = b.headCentre();
  float r = b.headR();
  b.hairCap(0.05f, 0.6f);
  // a bun on top and long hair down the back
  b.add(sphere(r * 0.45f, 14).move(c + Vec3{0, r * 0.95f, -r * 0.35f}), Head, b.k.hair);
  b.add(roundedBox(Vec3{r * 1.7f, r * 1.3f, r * 0.5f}, r * 0.24f).move(c + Vec3{0, -r * 0.35f, -r * 0.72f}), Head, b.k.hair);
  // lipstick and earrings
  for (int side : {1, -1})
    b.add(sphere(r * 0.1f, 8).move(c + Vec3{float(side) * r * 0.92f, -r * 0.35f, 0}), Head, 0xffd24a, true);
  // a skirt that follows the legs a little
  float S = b.S();
  Mesh skirt = lathe({{0.15f * S, 1.0f * S}, {0.2f * S, 0.8f * S}, {0.24f * S, 0.6f * S}, {0.22f * S, 0.585f * S},
                      {0.13f * S, 0.75f * S}, {0.12f * S, 1.0f * S}},
                     22);
  skirt.scale(1, 1, 0.8f);
  skirt.joints.resize(skirt.pos.size());
  skirt.weights.resize(skirt.pos.size());
  for (size_t i = 0; i < skirt.pos.size(); ++i) {
    Vec3 p = skirt.pos[i];
    float t = std::clamp((1.0f * S - p.y) / (0.4f * S), 0.f, 1.f) * std::clamp(std::fabs(p.x) / (0.12f * S), 0.f, 1.f) * 0.55f;
    skirt.joints[i] = {uint8_t(Hips), uint8_t(p.x > 0 ? LeftUpLeg : RightUpLeg), 0, 0};
    skirt.weights[i] = {1 - t, t, 0, 0};
  }
  b.add(skirt, 0x2c3550);
  // name tag
  b.add(roundedBox(Vec3{0.06f, 0.025f, 0.01f} * S, 0.005f).move(0.08f * S, 1.35f * S, 0.123f * S), Spine2, 0xffffff, true);
}

void dressFed(Body& b) {
  Vec3 c = b.headCentre();
  float r = b.headR();
  float S = b.S();
  // a grey moustache and a thick gold chain with a dollar medallion
  b.add(roundedBox(Vec3{r * 0.9f, r * 0.2f, r * 0.22f}, r * 0.09f).move(c + Vec3{0, -r * 0.27f, r * 0.93f}), Head, 0xd8d8de);
  std::vector<Vec3> chain;
  float front = (0.17f * b.k.girth) * S * (0.72f + b.k.belly);
  for (int i = 0; i <= 24; ++i) {
    float a = -PI + 2 * PI * float(i) / 24;
    float x = std::sin(a) * 0.12f * S * b.k.girth, z = std::cos(a);
    chain.push_back({x, 1.48f * S - (z > 0 ? z * z * 0.13f * S : 0), z > 0 ? z * front * 0.98f + 0.012f * S : z * 0.09f * S});
  }
  b.add(tube(chain, std::vector<float>(chain.size(), 0.013f * S), 8, false), Spine2, 0xf2c14e, true);
  Mesh medal = cylinder(0.042f * S, 0.042f * S, 0.014f * S, 20, 0.005f * S);
  medal.rotateX(PI / 2).move(0, 1.33f * S, front + 0.016f * S);
  b.add(medal, Spine2, 0xf2c14e, true);
}

// The game widens the bodies 1.6 times across and leaves them their height; the worn props are
// sized to keep across the size they are modelled at.
constexpr float ACROSS = 1 / 1.6f;

Mat4 wornAt(Vec3 at, Quat turn, float size) { return Mat4::compose(at, turn, {size * ACROSS, size * ACROSS, size * ACROSS}); }

// What each kind wears, at points a little off the head's top, the chest and the hands; what is held
// hangs upright in the rest pose (turned with the hand, its label would stand on its head).
void wearProps(Body& b, Villain v) {
  const float top = b.top();
  const Skeleton& s = b.s;
  switch (v) {
    case Villain::Banker:
      b.wear("bag", RightHand, placed(moneyBag(), wornAt(s.pos[RightHand] + Vec3{0, -0.2f, 0}, {}, 0.36f)));
      break;
    case Villain::Sec:
      b.wear("band", Spine1, placed(sealBand(), Mat4::compose(s.pos[Spine1] + Vec3{0, 0.05f, 0}, rotY(PI))));
      break;
    case Villain::Irs:
      b.wear("visor", Head, placed(visor(0.17f), wornAt({0, top - 0.13f, 0.02f * ACROSS}, rotX(0.25f), 1)));
      b.wear("clipboard", LeftHand,
             placed(clipboard(), wornAt(s.pos[LeftHand] + Vec3{0, -0.12f, 0.1f * ACROSS}, {}, 0.5f)));
      break;
    case Villain::Fed:
      b.wear("hair", Head, placed(whiteHair(), wornAt({0, top - 0.07f, -0.03f * ACROSS}, {}, 1)));
      break;
  }
}

const struct {
  Villain v;
  const char* name;
  Look look;
  void (*dress)(Body&);
} CHARACTERS[] = {
    {Villain::Banker, "Banker", {1.0f, 1.0f, 0.0f, 0.17f, 0.095f, 0xf1c7a5, 0x5b3b26, 0x2b3566, 0xf5f5f0, 0xc23a3a, 0x383a48, 0x1e1a1c}, dressBanker},
    {Villain::Sec, "SEC_Agent", {1.02f, 1.0f, 0.0f, 0.18f, 0.095f, 0x9b6a4a, 0x1e1a1c, 0x1b1d24, 0xf5f5f0, 0x1b1d24, 0x1b1d24, 0x0d0d10}, dressSec},
    {Villain::Irs, "IRS_Auditor", {0.94f, 0.92f, 0.0f, 0.155f, 0.085f, 0xf3cfb2, 0x8a3b2a, 0x2f9e8f, 0xf5f5f0, 0xf5f5f0, 0xf3cfb2, 0x7a2740}, dressIrs},
    {Villain::Fed, "The_Fed", {0.98f, 1.35f, 0.1f, 0.2f, 0.1f, 0xf0b8a0, 0xd8d8de, 0x3a5a40, 0xf5f5f0, 0x1f3b2a, 0x2e3a30, 0x2a1d17}, dressFed},
};

// --- the clips --------------------------------------------------------------------------------------

// A pose: turns applied at each joint (in the character's own axes, before its parent moves it)
// and the hips' offset from rest.
struct Pose {
  Quat turn[BONE_COUNT];
  Vec3 hips;
  // Limb helpers; `side` is +1 for the left limbs, -1 for the right ones.
  void arm(int side, float forward, float outward, float elbow, float inward = 0) {
    turn[side > 0 ? LeftArm : RightArm] = rotY(-float(side) * inward) * rotZ(float(side) * outward) * rotX(-forward);
    turn[side > 0 ? LeftForeArm : RightForeArm] = rotX(-elbow);
  }
  void leg(int side, float forward, float knee, float ankle = 0) {
    turn[side > 0 ? LeftUpLeg : RightUpLeg] = rotX(-forward);
    turn[side > 0 ? LeftLeg : RightLeg] = rotX(knee);
    turn[side > 0 ? LeftFoot : RightFoot] = rotX(ankle);
  }
  void lean(float forward, float side = 0, float twist = 0) {
    Quat q = rotY(twist / 3) * rotZ(side / 3) * rotX(forward / 3);
    turn[Spine] = turn[Spine1] = turn[Spine2] = q;
  }
};

constexpr float TAU = 2 * PI;

Pose stride(float t, float period, float swing, float kneeBend, float armSwing, float elbow, float lean, float bob) {
  Pose p;
  float w = TAU * t / period, s = std::sin(w);
  for (int side : {1, -1}) {
    float ph = side > 0 ? w : w + PI;  // the right leg is half a stride behind
    float fwd = swing * std::sin(ph);
    // the knee folds as the foot swings through, after push-off
    float knee = 0.1f + kneeBend * std::max(0.f, std::sin(ph + 2.2f));
    p.leg(side, fwd, knee, 0.2f * std::max(0.f, -std::sin(ph)));
    p.arm(side, -armSwing * std::sin(ph), 0.06f, elbow + 0.15f * std::max(0.f, std::sin(ph)));
  }
  p.lean(lean, 0, 0.12f * s);
  p.turn[Head] = rotX(-lean * 0.4f);
  p.hips = {0, bob * (std::fabs(std::cos(w)) - 1), 0};  // highest as the legs pass each other
  p.turn[Hips] = rotY(-0.08f * s);
  return p;
}

Pose walk(float t, const Skeleton&) { return stride(t, 0.85f, 0.42f, 0.55f, 0.38f, 0.25f, 0.06f, 0.03f); }
Pose run(float t, const Skeleton&) { return stride(t, 0.6f, 0.7f, 1.2f, 0.65f, 1.35f, 0.42f, 0.06f); }

Pose idle(float t, const Skeleton&) {
  Pose p;
  float breath = std::sin(TAU * t / 2);
  p.turn[Spine1] = rotX(-0.015f * breath);
  p.turn[Spine2] = rotX(-0.015f * breath);
  p.turn[Head] = rotY(0.1f * std::sin(TAU * t / 4)) * rotX(0.02f * breath);
  for (int side : {1, -1}) {
    p.arm(side, 0.04f + 0.02f * breath, 0.05f + 0.02f * breath, 0.15f);
    p.turn[side > 0 ? LeftShoulder : RightShoulder] = rotZ(float(side) * 0.03f * breath);
    p.leg(side, 0, 0.05f);
  }
  p.hips = {0, 0.004f * breath, 0};
  return p;
}

// Claps twelve times in the clip: the upper arms reach forward and turn in until the hands meet.
Pose clap(float t, const Skeleton& s) {
  Pose p;
  const float period = 6.9f / 12, forward = 0.75f, elbow = 1.05f;
  float shut = std::pow(std::sin(PI * t / period), 2.f);  // 0 at each clap
  // Turn the arms in until the wrists sit a palm's thickness from the middle (found by bisection).
  auto wristX = [&](float inward) {
    Pose q;
    q.arm(1, forward, 0, elbow, inward);
    Vec3 d = s.rot[LeftArm].rotate({0, 1, 0});
    return (s.pos[LeftArm] + q.turn[LeftArm].rotate(d * s.upperArm + q.turn[LeftForeArm].rotate(d * s.foreArm))).x;
  };
  float lo = 0, hi = 1.4f;
  for (int i = 0; i < 30; ++i) (wristX((lo + hi) / 2) > 0.032f ? lo : hi) = (lo + hi) / 2;
  float meet = lo;
  for (int side : {1, -1}) {
    p.arm(side, forward, 0, elbow, meet - 0.4f * shut);
    p.leg(side, 0, 0.08f);
  }
  float bounce = std::sin(TAU * t / (2 * period));
  p.hips = {0, -0.012f * std::fabs(bounce), 0};
  p.turn[Head] = rotZ(0.06f * bounce);
  p.lean(0.02f, 0.04f * std::sin(TAU * t / 6.9f * 2));
  return p;
}

// Arms up in a V, waving, with a hop on each beat.
Pose happy(float t, const Skeleton&) {
  Pose p;
  const float beat = 3.5f / 5;
  float hop = std::fabs(std::sin(PI * t / beat));
  float wave = std::sin(TAU * t / beat);
  for (int side : {1, -1}) {
    p.arm(side, 0.15f, 2.75f + 0.15f * wave * float(side), 0.25f + 0.2f * hop);
    p.leg(side, 0.1f * hop, 0.45f * (1 - hop));
    p.turn[side > 0 ? LeftHand : RightHand] = rotZ(float(side) * 0.4f * wave);
  }
  p.hips = {0, 0.09f * hop - 0.04f, 0};
  p.turn[Head] = rotX(-0.2f) * rotZ(0.12f * wave);
  p.lean(-0.1f, 0.08f * wave);
  return p;
}

// Slumped: back rounded, head hanging, arms dangling forward, a slow sway and a sigh.
Pose sad(float t, const Skeleton&) {
  Pose p;
  float sway = std::sin(TAU * t / 2.5f), sigh = std::sin(TAU * t / 5);
  p.lean(0.32f + 0.05f * sigh, 0.05f * sway);
  p.turn[Neck] = rotX(0.1f);
  p.turn[Head] = rotX(0.22f + 0.05f * sigh) * rotY(0.15f * sway);
  for (int side : {1, -1}) {
    p.turn[side > 0 ? LeftShoulder : RightShoulder] = rotZ(-float(side) * 0.12f) * rotX(0.15f);
    p.arm(side, 0.3f + 0.05f * sway * float(side), -0.02f, 0.2f);
    p.leg(side, 0.06f, 0.16f);
  }
  p.hips = {0, -0.03f, 0};
  return p;
}

struct ClipSpec {
  const char* name;
  float length;
  Pose (*pose)(float, const Skeleton&);
};
const ClipSpec CLIPS[] = {{"run", 1.2f, run},   {"walk", 1.7f, walk},   {"idle", 4.0f, idle},
                          {"clap", 6.9f, clap}, {"happy", 3.5f, happy}, {"sad", 5.0f, sad}};

Clip makeClip(const ClipSpec& spec, const Skeleton& s, const std::vector<int>& nodes) {
  Clip clip{spec.name, {}, {}};
  int frames = int(std::lround(spec.length * 30));
  for (int b = 0; b < BONE_COUNT; ++b) clip.channels.push_back({nodes[size_t(b)], "rotation", {}});
  clip.channels.push_back({nodes[Hips], "translation", {}});
  for (int f = 0; f <= frames; ++f) {
    // The last key repeats the first exactly, so the loop has no seam.
    float t = spec.length * float(f % frames) / float(frames);
    clip.times.push_back(spec.length * float(f) / float(frames));
    Pose pose = spec.pose(t, s);
    for (int b = 0; b < BONE_COUNT; ++b) {
      // local = parent's rest⁻¹ · turn · rest: the turn happens in the character's axes at the joint
      Quat parentRest = PARENT[b] >= 0 ? s.rot[PARENT[b]] : Quat{};
      Quat q = inverse(parentRest) * pose.turn[b] * s.rot[b];
      if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
      clip.channels[size_t(b)].values.insert(clip.channels[size_t(b)].values.end(), {q.x, q.y, q.z, q.w});
    }
    Vec3 h = s.pos[Hips] + pose.hips;
    clip.channels.back().values.insert(clip.channels.back().values.end(), {h.x, h.y, h.z});
  }
  return clip;
}

}  // namespace

std::vector<uint8_t> buildRig(Villain v) {
  const auto& ch = *std::find_if(std::begin(CHARACTERS), std::end(CHARACTERS), [v](const auto& c) { return c.v == v; });
  GlbWriter w;
  Wardrobe wardrobe(256, 16, 77);
  int atlas = w.reserveTexture(), surface = w.reserveTexture();
  Body body(ch.look, wardrobe,
            w.addMaterial({.name = std::string(ch.name) + "_Body", .texture = atlas, .roughness = 1,
                           .metallicRoughnessTexture = surface}));
  body.build();
  ch.dress(body);
  wearProps(body, v);
  // complete now that every colour and picture has its place
  w.setTexture(atlas, wardrobe.atlas.image);
  w.setTexture(surface, wardrobe.surface);

  const Skeleton& s = body.s;
  std::vector<int> nodes;
  for (int b = 0; b < BONE_COUNT; ++b) {
    Quat parentRest = PARENT[b] >= 0 ? s.rot[PARENT[b]] : Quat{};
    Vec3 parentPos = PARENT[b] >= 0 ? s.pos[PARENT[b]] : Vec3{};
    Quat local = inverse(parentRest) * s.rot[b];
    Vec3 t = inverse(parentRest).rotate(s.pos[b] - parentPos);
    nodes.push_back(w.addNode({{"name", BONE_NAMES[b]},
                               {"translation", {t.x, t.y, t.z}},
                               {"rotation", {local.x, local.y, local.z, local.w}}}));
    if (PARENT[b] >= 0) w.addChild(nodes[size_t(PARENT[b])], nodes.back());
  }
  std::vector<Mat4> inverseBind;
  for (int b = 0; b < BONE_COUNT; ++b) inverseBind.push_back(Mat4::compose(s.pos[b], s.rot[b]).rigidInverse());
  int skinIndex = w.addSkin(nodes, inverseBind, nodes[Hips]);
  // A joint that carries no weight is written as joint 0, as readers expect.
  for (auto& [material, m] : body.parts.parts)
    for (size_t i = 0; i < m.joints.size(); ++i)
      for (int k = 0; k < 4; ++k)
        if (m.weights[i][size_t(k)] == 0) m.joints[i][size_t(k)] = 0;
  int mesh = w.addMesh(std::string(ch.name) + "_Body", body.parts.parts);
  // The skinned mesh stands at the scene root: transforms above it would be ignored anyway.
  int root = w.addNode({{"name", ch.name}, {"extras", {{"worn", body.worn}}}});
  w.addChild(root, nodes[Hips]);
  w.addRoot(root);
  w.addRoot(w.addNode({{"name", std::string(ch.name) + "_Body"}, {"mesh", mesh}, {"skin", skinIndex}}));
  for (const ClipSpec& c : CLIPS) w.addClip(makeClip(c, s, nodes));
  return w.bytes();
}

}  // namespace forge
