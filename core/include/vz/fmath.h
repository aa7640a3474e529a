// Transcendental functions computed the same way, bit for bit, in the native and the wasm build.
// The C libraries of the two builds differ in the last bit; the core never calls them.
#pragma once

namespace vz::fm {

double sin(double x);
double cos(double x);
double atan2(double y, double x);
double exp(double x);
double log(double x);
double pow(double x, double y);

}  // namespace vz::fm
