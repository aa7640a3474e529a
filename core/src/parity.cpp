#include <cstdio>

#include "vz/digest.h"
#include "vz/fmath.h"
#include "vz/rng.h"

namespace vz {

std::string Digest::hex() const {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h_));
  return buf;
}

namespace {

std::string streams() {
  Digest d;
  for (double seed : {1.0, 77.0, -5.5, 4294967297.0, static_cast<double>(hashStr(std::string_view("run:genesis:1")))}) {
    Rng r(seed);
    for (int i = 0; i < 10000; ++i) d.add(r.next());
  }
  return d.hex();
}

std::string noise() {
  Digest d;
  Noise2 n(hashStr(std::string_view("terrain:genesis")));
  for (int i = -60; i < 60; ++i)
    for (int j = -60; j < 60; ++j) {
      d.add(n.get(i * 0.37, j * 0.41));
      d.add(n.fbm(i * 0.013 + 100, j * 0.017 - 50, 5));
    }
  return d.hex();
}

std::string transcendentals() {
  Digest d;
  Rng r(2024);
  for (int i = 0; i < 20000; ++i) {
    double a = r.range(-1e4, 1e4), b = r.range(-50, 50), c = r.range(1e-6, 1e6);
    d.add(fm::sin(a));
    d.add(fm::cos(a));
    d.add(fm::atan2(a, b));
    d.add(fm::exp(b));
    d.add(fm::log(c));
    d.add(fm::pow(c, b * 0.1));
  }
  return d.hex();
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parityDigests() {
  return {
      {"streams", streams()},
      {"noise", noise()},
      {"transcendentals", transcendentals()},
  };
}

}  // namespace vz
