/*
 * Two builders that each finish a new Library with nothing added.
 */
#include "library.h"
#include "models.h"
namespace forge {
std::vector<uint8_t> buildCasino() { Library l; return l.finish(); }
std::vector<uint8_t> buildAnimals() { Library l; return l.finish(); }
}
