/*
 * Writes to a `.new` sibling, renames it over the target and returns failures as text.
 */
#include "atomic_file.h"

#include <fstream>

namespace vorna {

std::optional<std::string> write_file_atomically(const std::filesystem::path& file, std::string_view bytes) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  std::filesystem::path fresh = file;
  fresh += ".new";
  std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after close, so a failed open, write or final flush all end here.
  if (!out) {
    std::filesystem::remove(fresh, error);
    return "cannot write " + fresh.string();
  }
  std::filesystem::rename(fresh, file, error);
  if (!error) return std::nullopt;
  // Taken first, since remove overwrites error.
  std::string why = error.message();
  std::filesystem::remove(fresh, error);
  return "cannot replace " + file.string() + ": " + why;
}

}  // namespace vorna
