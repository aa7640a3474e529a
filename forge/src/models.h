// The model files the forge makes: four prop libraries, the lighter trees, the puff trees at three
// details, four villain rigs and the villains' props.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace forge {

std::vector<uint8_t> buildNature();
std::vector<uint8_t> buildNatureFar();
std::vector<uint8_t> buildCity();
std::vector<uint8_t> buildCasino();
std::vector<uint8_t> buildAnimals();
// The puff trees, their spheres cut `detail` times (2 near, 1 and 0 farther away).
std::vector<uint8_t> buildPuff(int detail);

enum class Villain { Banker, Sec, Irs, Fed };
std::vector<uint8_t> buildRig(Villain v);
// What the villains throw, drive and scatter: the flying clipboard, the money printer and its
// wheel, the dirt ring and a banknote.
std::vector<uint8_t> buildVillainProps();

}  // namespace forge
