// Starting programs: the update's installer and the game itself again.
#pragma once
#include <optional>
#include <string>

#include "installer.h"

namespace vorna {

// This executable's path, read once at start-up.
std::string executable_path();

// Starts a program without waiting for it. Returns the system's error when it does not start.
std::optional<std::string> start_program(const Command& command);

}  // namespace vorna
