// Numbers as text the way the page's JavaScript writes them, so texts built in the core (run-seed
// keys, HUD figures) match what the page would have made.
#pragma once

#include <string>

namespace vz {

// String(v) in JavaScript: the shortest digits that read back as v, in plain decimal from 1e-6 up to
// 1e21 and in exponent form ("1e-7", "1.5e+21") outside.
std::string jsNumberText(double v);

}  // namespace vz
