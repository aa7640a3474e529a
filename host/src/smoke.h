// --smoke SHOT.png: load the page, wait until it reports its menu, save a screenshot, and exit
// 0 (non-zero with a message when the menu does not come). Prints how long start-up took.
#pragma once
#include <chrono>
#include <string>

#include "shell.h"

namespace vorna {

// Generous: under software GL the first menu frames have been seen to take minutes.
inline constexpr std::chrono::seconds kSmokeTimeout{600};

void watch_for_menu(Shell& shell, std::string png_path, std::chrono::system_clock::time_point started);

}  // namespace vorna
