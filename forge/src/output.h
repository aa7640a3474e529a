// Writing build products so that a reader never sees a half-written file.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace forge {

// Writes the bytes to a temporary file beside `path`, then renames it into place. Creates missing
// folders. Throws std::runtime_error naming the path and the reason; nothing is left behind then.
void writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace forge
