// The model files the forge makes: four prop libraries, the lighter trees and four villain rigs.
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

enum class Villain { Banker, Sec, Irs, Fed };
std::vector<uint8_t> buildRig(Villain v);

}  // namespace forge
