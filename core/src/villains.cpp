#include "vz/villains.h"

namespace vz {

// The director and behaviours arrive with the regulators; until then the valley is quiet.
Villains::Villains(const World* world) : world_(world) {}

void Villains::director(double, const ZivorSim&, int, Rng&) {}

std::vector<VillainEvent> Villains::update(double, const VillainContext&) { return {}; }

void Villains::kill(Villain& v) { v.alive = false; }

std::vector<Printer> Villains::printers() const { return {}; }

}  // namespace vz
