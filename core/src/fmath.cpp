// Temporary: forwards to the C library until the portable implementations land.
#include "vz/fmath.h"

#include <cmath>

namespace vz::fm {

double sin(double x) { return std::sin(x); }
double cos(double x) { return std::cos(x); }
double atan2(double y, double x) { return std::atan2(y, x); }
double exp(double x) { return std::exp(x); }
double log(double x) { return std::log(x); }
double pow(double x, double y) { return std::pow(x, y); }

}  // namespace vz::fm
