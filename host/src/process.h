// The operating system's part outside the window: starting programs (the update's installer, the
// game itself again), folders of our own, and the terminal a GUI program was started from.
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

// A new folder that only this user may enter, named prefix and a random suffix, inside parent.
// Throws std::system_error when it cannot be made.
std::filesystem::path make_private_folder(const std::filesystem::path& parent, const std::string& prefix);

// Where this user's settings for programs live (XDG_CONFIG_HOME, %LOCALAPPDATA%).
std::filesystem::path user_settings_folder();
// Where this user's data for programs lives (XDG_DATA_HOME, %LOCALAPPDATA%).
std::filesystem::path user_data_folder();

// Windows starts a GUI program without a terminal: --help and --version then answer in the one
// it was started from. Nothing elsewhere.
void use_parent_console();

}  // namespace vorna
