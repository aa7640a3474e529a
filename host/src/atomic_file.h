// Files the host keeps for the player, replaced whole: written beside the old one, then renamed
// over it, so a crash mid-write leaves the old file as it was.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorna {

// Creates the file's folder when needed. Returns why it failed, if it did.
std::optional<std::string> write_file_atomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace vorna
