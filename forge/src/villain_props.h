// What the regulators wear and use, modelled once for the two files they go in: the worn props ride
// in each rig's body mesh, skinned to a bone; the ones they throw, drive or scatter make a library of
// their own, each kept where it was modelled so the game can place and turn it as it moves.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "library.h"

namespace forge {

// A part of a prop: its mesh with a plain colour and roughness, or with a picture its uv cover.
struct Piece {
  Piece(Mesh m, uint32_t colour, float rough = 0.75f) : mesh(std::move(m)), rgb(colour), roughness(rough) {}
  Piece(Mesh m, std::shared_ptr<const Image> pic) : mesh(std::move(m)), picture(std::move(pic)) {}
  Mesh mesh;
  uint32_t rgb = 0xffffff;
  float roughness = 0.75f;
  std::shared_ptr<const Image> picture;
};
using Pieces = std::vector<Piece>;

Pieces placed(Pieces pieces, const Mat4& m);

// Worn, at the sizes the props are modelled in (metres for a body of a person's size).
Pieces moneyBag();
Pieces clipboard();
Pieces visor(float headRadius);
Pieces sealBand();
Pieces whiteHair();

// Many pieces on one material: their colours in the cells of an atlas, their pictures in its blocks,
// and each texel's roughness in a surface texture (glTF's metallic-roughness texture, green).
class Wardrobe {
 public:
  Wardrobe(int size, int cell, uint32_t seed);
  Atlas atlas;
  Image surface;
  Paint paint(int material, const Piece& piece);

 private:
  std::map<std::pair<uint32_t, float>, Paint> cells_;
};

}  // namespace forge
