// Starting programs (the update's installer, the game itself again) and swapping folders.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "installer.h"

namespace vorna {

// This executable's path, read once at start-up.
std::string executable_path();

// Starts a program without waiting for it. Returns the system's error when it does not start.
std::optional<std::string> start_program(const Command& command);

// Swaps two folders' names in one step, so each path always names a whole folder. Returns the
// system's error when they cannot be swapped.
std::optional<std::string> exchange_folders(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace vorna
