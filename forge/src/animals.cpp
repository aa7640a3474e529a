// The animals library: seven cartoon animals sharing one textured material (a colour atlas with a
// tiger-stripe block).
#include <algorithm>

#include "library.h"
#include "models.h"
#include "shapes.h"

namespace forge {

namespace {

// Fits a mesh's texture coordinates into 0..1 so a picture block covers it once.
Mesh& normaliseUv(Mesh& m) {
  // The bounds start inverted, so the first coordinate replaces both of them.
  Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (auto t : m.uv) {
    lo = {std::min(lo.x, t.x), std::min(lo.y, t.y)};
    hi = {std::max(hi.x, t.x), std::max(hi.y, t.y)};
  }
  // With u running from 0 to 2, 1.5 becomes 0.75. The floor of 1e-6 keeps a mesh whose coordinates
  // are all equal in one direction from dividing by zero; they become 0.
  for (auto& t : m.uv) t = {(t.x - lo.x) / std::max(hi.x - lo.x, 1e-6f), (t.y - lo.y) / std::max(hi.y - lo.y, 1e-6f)};
  return m;
}

// The unit sphere is scaled before it is moved, so the radii do not stretch the centre's offset as
// well.
Mesh ellipsoid(Vec3 centre, Vec3 radii, int seg = 18) { return sphere(1, seg).scale(radii).move(centre); }

// Builds each animal from simple overlapping solids, one method per prop, all in one frame: y is
// up, the ground is at 0 and the head points to +z. The methods draw their paints from the shared
// atlas, so finish() must come after the last of them.
class Animals {
 public:
  Animals() : atlas_(256, 16, 99) {
    // The material needs a texture id at once, but the atlas is still being painted while the
    // animals are built. The id is reserved here and finish() supplies the picture.
    texture_ = lib.reserveTexture();
    material_ = lib.material({.name = "Animals", .texture = texture_, .roughness = 0.8f});
    // tiger stripes: dark bands of wobbling width across an orange block
    stripes_ = atlas_.block(128, 128);
    atlas_.image.shade(stripes_, [](float u, float v) {
      // Shifts the bands up and down by at most 0.08 of the block's height. Three whole waves fit
      // between u = 0 and u = 1, so the shift is zero at both edges and the stripes meet where the
      // picture wraps round.
      float wobble = 0.08f * std::sin(u * 2 * PI * 3);
      // At u = 0 this peaks nine times as v goes from 0 to 1: v = 1/18 gives 1 and is dark, v =
      // 1/9 gives 0 and is orange. The 0.82 threshold leaves roughly 39% of each band dark;
      // raising it thins the stripes.
      float band = std::fabs(std::sin((v + wobble) * PI * 9));
      return band > 0.82f ? Color::hex(0x2a1a12) : Color::hex(0xf08a2a);
    });
  }

  Library lib;

  std::vector<uint8_t> finish() {
    // The atlas image has to be handed over before the library is written out.
    lib.setTexture(texture_, atlas_.image);
    return lib.finish();
  }

  // Plain colours and stripes use the same material and differ only in the part of the atlas they
  // point at.
  Paint col(uint32_t rgb) { return atlas_.paint(material_, rgb); }
  Paint stripes() const { return atlas_.region(material_, stripes_); }

  // Cartoon eyes on both sides of a head, looking forward-out.
  void eyes(Prop& p, Vec3 head, float r, float spread, float size) {
    for (float side : {-1.f, 1.f}) {
      // A larger spread turns the eyes towards the sides of the head: the horse's 1.4 gives a
      // direction of about (0.80, 0.20, 0.57), so with r = 0.13 the eye sits about 0.10 off the
      // middle.
      Vec3 d = normalize({side * spread, 0.35f, 1});
      Vec3 at = head + d * r;
      p.add(col(0xffffff), sphere(size, 12).move(at));
      // The pupil reaches 0.6 + 0.55 = 1.15 sizes from the eye's centre, so it stands 0.15 sizes
      // proud of the white instead of being buried in it.
      p.add(col(0x16141c), sphere(size * 0.55f, 10).move(at + d * (size * 0.6f)));
    }
  }

  // The animals fill this by position, so the order of the fields matters. The gap is measured
  // from the middle to one side, which puts the left and right legs twice that far apart.
  struct Legs {
    float frontZ, backZ, gap, top, r0, r1;
    uint32_t colour, hoof;
  };
  // Gathers four legs into one mesh and four feet into another, so each colour is added to the
  // prop once.
  void legs(Prop& p, const Legs& l) {
    Mesh m, feet;
    for (float z : {l.frontZ, l.backZ})
      for (float x : {-l.gap, l.gap}) {
        m.append(limb({x, l.top, z}, {x, l.r1, z}, l.r0, l.r1, 12));
        // The foot is a little wider than the leg's end and set forward: the horse's r1 of 0.085
        // gives a hoof radius of about 0.098, moved 0.017 towards the head.
        feet.append(cylinder(l.r1 * 1.15f, l.r1 * 1.05f, l.r1 * 1.6f, 12, l.r1 * 0.3f).move(x, 0, z + l.r1 * 0.2f));
      }
    p.add(col(l.colour), m);
    p.add(col(l.hoof), feet);
  }

  void horse() {
    Prop& p = lib.prop("horse");
    const uint32_t coat = 0x8b5a3c, dark = 0x3a2418;
    p.add(col(coat), ellipsoid({0, 1.25f, 0}, {0.38f, 0.4f, 0.85f}));
    // The legs start at 1.2, inside the body, which spans 0.85 to 1.65 in height, so the joint is
    // hidden.
    legs(p, {0.55f, -0.55f, 0.19f, 1.2f, 0.12f, 0.085f, coat, dark});
    p.add(col(coat), limb({0, 1.35f, 0.6f}, {0, 1.85f, 0.95f}, 0.2f, 0.14f, 14));
    Vec3 head{0, 1.95f, 1.05f};
    p.add(col(coat), ellipsoid(head, {0.13f, 0.16f, 0.2f}));
    // The muzzle starts at the centre of the head so that no gap shows between the two.
    p.add(col(coat), limb(head, head + Vec3{0, -0.2f, 0.3f}, 0.12f, 0.1f, 14));
    p.add(col(0x5a3a28), sphere(0.1f, 12).scale(1, 0.9f, 0.8f).move(head + Vec3{0, -0.22f, 0.35f}));
    eyes(p, head, 0.13f, 1.4f, 0.035f);
    for (float s : {-1.f, 1.f}) p.add(col(coat), cylinder(0.05f, 0, 0.15f, 8).rotateX(-0.2f).move(head + Vec3{s * 0.07f, 0.12f, -0.05f}));
    // mane along the neck and a long tail
    Mesh mane;
    for (int i = 0; i < 6; ++i) {
      // Dividing by 5 lets the six tufts reach both ends of the neck line: t is 0, 0.2 and so on
      // to 1.
      float t = float(i) / 5;
      mane.append(ellipsoid(lerp({0, 1.58f, 0.48f}, {0, 2.1f, 0.92f}, t), {0.05f, 0.12f, 0.09f}, 10));
    }
    p.add(col(dark), mane);
    // The tube takes one radius per path point: eight steps make nine points, hence nine radii.
    // Changing the step count means changing the list too.
    p.add(col(dark), tube(bowedPath({0, 1.4f, -0.8f}, {0, 0.7f, -1.05f}, {0, 0, -1}, 0.12f, 8), {0.07f, 0.09f, 0.1f, 0.1f, 0.1f, 0.09f, 0.08f, 0.06f, 0.04f}, 10));
  }

  void deer() {
    Prop& p = lib.prop("deer.001");
    const uint32_t coat = 0xc8884f;
    p.add(col(coat), ellipsoid({0, 0.95f, 0}, {0.22f, 0.24f, 0.55f}));
    // The pale belly reaches down to 0.70 and the body to 0.71, so it shows just below the coat;
    // raising it by more than 0.01 would hide it at the middle.
    p.add(col(0xf4ead8), ellipsoid({0, 0.85f, 0.05f}, {0.17f, 0.15f, 0.45f}));
    legs(p, {0.36f, -0.38f, 0.12f, 0.92f, 0.05f, 0.035f, coat, 0x3a2418});
    p.add(col(coat), limb({0, 1.05f, 0.4f}, {0, 1.42f, 0.58f}, 0.1f, 0.075f, 12));
    Vec3 head{0, 1.5f, 0.62f};
    p.add(col(coat), ellipsoid(head, {0.09f, 0.1f, 0.12f}));
    p.add(col(coat), limb(head, head + Vec3{0, -0.06f, 0.16f}, 0.075f, 0.05f, 12));
    p.add(col(0x1d1b22), sphere(0.03f, 8).move(head + Vec3{0, -0.07f, 0.22f}));
    eyes(p, head, 0.09f, 1.5f, 0.026f);
    // big ears, white spots on the back, a white tail, and antlers
    for (float s : {-1.f, 1.f}) {
      p.add(col(coat), ellipsoid(head + Vec3{s * 0.12f, 0.07f, -0.03f}, {0.08f, 0.035f, 0.03f}, 10));
      Vec3 base = head + Vec3{s * 0.05f, 0.08f, -0.02f};
      Vec3 top = base + Vec3{s * 0.14f, 0.3f, -0.05f};
      Mesh antler = tube(bowedPath(base, top, {s, 0, 0}, 0.04f, 5), {0.02f, 0.018f, 0.016f, 0.014f, 0.012f, 0.01f}, 6);
      // The two tines start 45% and 75% of the way along the straight line from base to top. The
      // factor s mirrors them, so on both antlers the lower one leans outward and the upper one
      // inward.
      antler.append(limb(lerp(base, top, 0.45f), lerp(base, top, 0.45f) + Vec3{s * 0.02f, 0.1f, 0.08f}, 0.013f, 0.009f, 6));
      antler.append(limb(lerp(base, top, 0.75f), lerp(base, top, 0.75f) + Vec3{-s * 0.05f, 0.1f, 0.02f}, 0.011f, 0.008f, 6));
      p.add(col(0xe8d2a8), antler);
    }
    Seeded rng(7);
    Mesh spots;
    for (int i = 0; i < 8; ++i)
      spots.append(sphere(0.035f, 8).scale(1, 0.4f, 1).move(rng.range(-0.12f, 0.12f), 1.17f, rng.range(-0.35f, 0.3f)));
    p.add(col(0xfdf8ee), spots);
    p.add(col(0xfdf8ee), ellipsoid({0, 1.05f, -0.55f}, {0.07f, 0.09f, 0.06f}, 10));
  }

  void dog() {
    Prop& p = lib.prop("dog");
    const uint32_t coat = 0xe0a050;
    p.add(col(coat), ellipsoid({0, 0.48f, 0}, {0.17f, 0.17f, 0.33f}));
    legs(p, {0.2f, -0.22f, 0.09f, 0.45f, 0.055f, 0.045f, coat, 0xf4ead8});
    // The muzzle, nose, tongue, eyes and ears are placed relative to this point and follow it when
    // it changes.
    Vec3 head{0, 0.78f, 0.33f};
    p.add(col(coat), sphere(0.15f, 16).move(head));
    p.add(col(0xf4ead8), ellipsoid(head + Vec3{0, -0.05f, 0.14f}, {0.08f, 0.065f, 0.09f}, 12));
    p.add(col(0x1d1b22), sphere(0.03f, 8).move(head + Vec3{0, -0.01f, 0.23f}));
    p.add(col(0xff7a8a), ellipsoid(head + Vec3{0, -0.11f, 0.2f}, {0.035f, 0.012f, 0.05f}, 8));
    eyes(p, head, 0.15f, 0.75f, 0.032f);
    for (float s : {-1.f, 1.f})
      p.add(col(0x9a6a36), ellipsoid(head + Vec3{s * 0.15f, -0.02f, -0.02f}, {0.04f, 0.12f, 0.07f}, 10));
    // The collar has its own fixed position, so it must be moved by hand if the head is.
    p.add(col(0xe0243a), cylinder(0.1f, 0.1f, 0.04f, 16).rotateX(0.6f).move(0, 0.62f, 0.24f));
    p.add(col(coat), tube(bowedPath({0, 0.55f, -0.3f}, {0, 0.82f, -0.38f}, {0, 0, -1}, 0.08f, 6), {0.04f, 0.04f, 0.035f, 0.03f, 0.025f, 0.02f, 0.015f}, 8));
  }

  void kitty() {
    Prop& p = lib.prop("kitty");
    const uint32_t coat = 0x9aa0aa;
    p.add(col(coat), ellipsoid({0, 0.25f, 0}, {0.1f, 0.1f, 0.2f}));
    p.add(col(0xffffff), ellipsoid({0, 0.24f, 0.1f}, {0.075f, 0.08f, 0.08f}, 12));
    legs(p, {0.12f, -0.12f, 0.05f, 0.22f, 0.03f, 0.025f, coat, 0xffffff});
    Vec3 head{0, 0.42f, 0.2f};
    p.add(col(coat), sphere(0.11f, 16).scale(1.1f, 0.95f, 1).move(head));
    p.add(col(0xffffff), ellipsoid(head + Vec3{0, -0.04f, 0.08f}, {0.055f, 0.035f, 0.04f}, 10));
    p.add(col(0xff8fa8), sphere(0.014f, 8).move(head + Vec3{0, -0.01f, 0.11f}));
    eyes(p, head, 0.1f, 0.65f, 0.026f);
    for (float s : {-1.f, 1.f}) {
      p.add(col(coat), cylinder(0.045f, 0, 0.09f, 8).rotateZ(-s * 0.3f).move(head + Vec3{s * 0.06f, 0.07f, -0.01f}));
      // The pink inner ear is a smaller cone with the same tilt, set 0.02 further forward so that
      // it shows in front of the grey one.
      p.add(col(0xff8fa8), cylinder(0.025f, 0, 0.06f, 8).rotateZ(-s * 0.3f).move(head + Vec3{s * 0.06f, 0.075f, 0.01f}));
    }
    std::vector<Vec3> tail;
    for (int i = 0; i <= 8; ++i) {
      float t = float(i) / 8;
      // The tail rises from 0.25 to 0.57. Its z runs from -0.18 back to about -0.30 near t = 0.6
      // and then forward again to about -0.24, which gives the curl.
      tail.push_back({0.03f * std::sin(t * 3), 0.25f + 0.32f * t, -0.18f - 0.12f * std::sin(t * 2.6f)});
    }
    // The radii are sized from the path, so the number of points can change freely.
    p.add(col(coat), tube(tail, std::vector<float>(tail.size(), 0.025f), 8));
  }

  void tiger() {
    Prop& p = lib.prop("tiger");
    Mesh body = sphere(1, 22);
    // The coordinates are fitted first because the stripe block expects 0..1. The turn comes
    // before the scale: it changes only how the picture lies on the round sphere, whereas after
    // the scale it would stand the long body on end.
    normaliseUv(body).rotateX(PI / 2).scale(0.3f, 0.3f, 0.85f).move(0, 0.78f, 0);
    p.add(stripes(), body);
    p.add(col(0xfdf3e2), ellipsoid({0, 0.66f, 0.05f}, {0.23f, 0.2f, 0.7f}));
    legs(p, {0.5f, -0.5f, 0.16f, 0.72f, 0.1f, 0.085f, 0xf08a2a, 0xfdf3e2});
    Vec3 head{0, 1.02f, 0.85f};
    Mesh skull = sphere(1, 20);
    normaliseUv(skull).scale(0.24f, 0.22f, 0.22f).move(head);
    p.add(stripes(), skull);
    p.add(col(0xfdf3e2), ellipsoid(head + Vec3{0, -0.07f, 0.16f}, {0.14f, 0.09f, 0.1f}, 14));
    p.add(col(0x2a1a12), sphere(0.035f, 8).scale(1.3f, 1, 1).move(head + Vec3{0, -0.02f, 0.26f}));
    eyes(p, head, 0.22f, 0.7f, 0.04f);
    for (float s : {-1.f, 1.f}) p.add(col(0x2a1a12), ellipsoid(head + Vec3{s * 0.16f, 0.17f, -0.03f}, {0.06f, 0.06f, 0.025f}, 10));
    // The negative amount bows the path against the given direction, so the tail sags by 0.12. Its
    // nine radii match the eight steps.
    Mesh tail = tube(bowedPath({0, 0.85f, -0.8f}, {0, 0.9f, -1.5f}, {0, 1, 0}, -0.12f, 8), std::vector<float>(9, 0.045f), 10);
    normaliseUv(tail);
    p.add(stripes(), tail);
  }

  void chicken() {
    Prop& p = lib.prop("chicken");
    p.add(col(0xfdfbf5), ellipsoid({0, 0.25f, 0}, {0.13f, 0.13f, 0.16f}));
    Vec3 head{0, 0.4f, 0.09f};
    p.add(col(0xfdfbf5), sphere(0.08f, 14).move(head));
    p.add(col(0xffb020), cylinder(0.03f, 0, 0.07f, 10).rotateX(PI / 2).move(head + Vec3{0, -0.01f, 0.06f}));
    Mesh comb;
    for (int i = 0; i < 3; ++i) comb.append(sphere(0.028f, 8).move(head + Vec3{0, 0.08f, -0.03f + 0.03f * float(i)}));
    // The wattle under the beak joins the comb's mesh because both are the same red.
    comb.append(ellipsoid(head + Vec3{0, -0.06f, 0.06f}, {0.015f, 0.03f, 0.015f}, 8));
    p.add(col(0xe0243a), comb);
    eyes(p, head, 0.075f, 1.2f, 0.018f);
    for (float s : {-1.f, 1.f}) {
      p.add(col(0xf2ede2), ellipsoid({s * 0.12f, 0.27f, -0.02f}, {0.03f, 0.08f, 0.11f}, 12));
      Mesh leg = limb({s * 0.05f, 0.14f, 0}, {s * 0.05f, 0.01f, 0.01f}, 0.012f, 0.012f, 6);
      // Three toes fan out from the ankle, 0.05 long and 0.5 radians apart: the outer tips lie
      // about 0.024 to the side and 0.044 ahead.
      for (float a : {-0.5f, 0.f, 0.5f}) leg.append(limb({s * 0.05f, 0.01f, 0.01f}, {s * 0.05f + 0.05f * std::sin(a), 0.01f, 0.01f + 0.05f * std::cos(a)}, 0.01f, 0.008f, 6));
      p.add(col(0xffb020), leg);
    }
    Mesh tail;
    // The tilt is applied after ellipsoid() has put the feather in place, whereas the beak and the
    // ears of the other animals are turned first and moved afterwards.
    for (int i = 0; i < 3; ++i) tail.append(ellipsoid({-0.04f + 0.04f * float(i), 0.38f, -0.16f}, {0.02f, 0.08f, 0.04f}, 8).rotateX(-0.3f));
    p.add(col(0xfdfbf5), tail);
  }

  void penguin() {
    Prop& p = lib.prop("penguin");
    p.add(col(0x23262f), capsule(0.2f, 0.62f, 20).scale(1, 1, 0.9f).move(0, 0.04f, 0));
    // The white front reaches z = 0.20 and the dark body 0.18, so it stands out by 0.02.
    p.add(col(0xfdfbf5), ellipsoid({0, 0.32f, 0.07f}, {0.16f, 0.24f, 0.13f}, 16));
    // There is no separate head mesh: this is a point inside the capsule from which the face, beak
    // and eyes are placed.
    Vec3 head{0, 0.56f, 0.03f};
    p.add(col(0xfdfbf5), ellipsoid(head + Vec3{0, 0, 0.07f}, {0.12f, 0.09f, 0.1f}, 12));
    // The cone is flattened along z before the quarter turn, which makes z the vertical, so the
    // beak ends up wide and low.
    p.add(col(0xffa020), cylinder(0.04f, 0, 0.09f, 10).scale(1, 1, 0.6f).rotateX(PI / 2).move(head + Vec3{0, -0.02f, 0.15f}));
    eyes(p, head, 0.16f, 0.45f, 0.028f);
    for (float s : {-1.f, 1.f}) {
      p.add(col(0x23262f), ellipsoid({s * 0.2f, 0.35f, 0}, {0.03f, 0.16f, 0.07f}, 10));
      p.add(col(0xffa020), ellipsoid({s * 0.08f, 0.03f, 0.08f}, {0.06f, 0.03f, 0.09f}, 10));
    }
  }

 private:
  Atlas atlas_;
  Rect stripes_;
  int texture_, material_;
};

}  // namespace

// Each call adds one prop to the same library, and finish() has to stay last since it hands over
// the atlas that the calls have painted.
std::vector<uint8_t> buildAnimals() {
  Animals a;
  a.chicken();
  a.deer();
  a.dog();
  a.horse();
  a.kitty();
  a.penguin();
  a.tiger();
  return a.finish();
}

}  // namespace forge
