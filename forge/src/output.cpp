/*
 * Fills a sibling file and swaps it in only once both write and close have succeeded, so a failed
 * write leaves an existing target as it was.
 */
#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace forge {

namespace fs = std::filesystem;

void writeFileAtomically(const fs::path& path, const std::vector<uint8_t>& bytes) {
  auto fail = [&](const std::string& why) { throw std::runtime_error("cannot write " + path.string() + ": " + why); };
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (ec) fail(ec.message());

  fs::path temp = path;
  // Appends without a separator: "a.glb" becomes "a.glb.partial", in the same folder.
  temp += ".partial";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) fail(std::strerror(errno));
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Saved now, as fclose may overwrite errno.
  int err = written ? 0 : errno;
  // Closing flushes buffered bytes, so a full disk may first show here; an earlier write error
  // keeps its own reason.
  if (std::fclose(f) != 0 && written) {
    written = false;
    err = errno;
  }
  if (written) {
    fs::rename(temp, path, ec);
    if (!ec) return;
  }
  fs::remove(temp);
  fail(written ? ec.message() : std::strerror(err));
}

}  // namespace forge
