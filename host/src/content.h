// The page's files, packed into the executable and served by exact path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorna {

// One file of the page: its URL path and its bytes, Brotli-compressed.
struct PackedFile {
  std::string_view path;
  std::span<const std::uint8_t> brotli;
  std::size_t size;         // decompressed
  std::string_view digest;  // BLAKE2b-256 of the decompressed bytes, made when packing
};

// A read-only table generated at build time, sorted by path.
using PackedTable = std::span<const PackedFile>;

// The answer to one request of the web view.
struct ContentResponse {
  int status;  // 200, 404 or 500
  std::string content_type;
  std::string body;
};

// The table key for a request URL's raw path: "/" means "/index.html". Query and fragment must
// already be gone. Dot segments, empty segments, backslashes, control bytes and percent-escapes
// that spell '.', '/', '\' or a control byte give nothing.
std::optional<std::string> content_key(std::string_view raw_path);

// The raw path of a URL on our own origin ("vorna://app/..."), without query and fragment.
std::optional<std::string_view> origin_path(std::string_view url);

// The content type that belongs to a path's extension.
std::string_view content_type(std::string_view path);

const PackedFile* find_file(PackedTable table, std::string_view key);

// The decompressed bytes, or nothing when the entry is corrupt or differs from its digest.
std::optional<std::string> unpack(const PackedFile& file);

// Throws std::runtime_error when an entry lies outside the table's pack (a cut-short build).
void check_extent(PackedTable table, std::span<const std::uint8_t> pack, std::string_view name);

// Serves a request URL from the table; nothing ever comes from the file system.
ContentResponse serve(PackedTable table, std::string_view url);

}  // namespace vorna
