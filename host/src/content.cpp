/*
 * Answers the web view's requests from a table of compressed files. serve leads a URL through
 * origin_path, content_key and find_file, and any step that yields nothing ends in a 404. A found
 * entry is decompressed and checked by unpack, where a failure gives a 500 instead. check_extent
 * is separate from requests: it tests a whole table against the bytes it points into.
 */
#include "content.h"

#include <brotli/decode.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "origin.h"

namespace vorna {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Decodes percent-escapes; an escape may not hide a path separator, a dot or a control byte.
std::optional<std::string> percent_decode(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      out += raw[i];
      continue;
    }
    // Two digits must follow the percent sign, so `%4` at the end of the path is refused.
    if (i + 2 >= raw.size()) return std::nullopt;
    int hi = hex_value(raw[i + 1]), lo = hex_value(raw[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // `%41` gives 4 * 16 + 1 = 65, the letter A, while `%2e` gives 46, a dot, and is refused
    // below.
    auto c = static_cast<unsigned char>(hi * 16 + lo);
    if (c == '.' || c == '/' || c == '\\' || is_control(c)) return std::nullopt;
    out += static_cast<char>(c);
    // Skips the two digits; the loop steps over the percent sign. Decoding happens once, so
    // `%2541` becomes the plain text `%41`.
    i += 2;
  }
  return out;
}

bool safe_segments(std::string_view path) {
  // path starts with '/'; every segment must be a plain name
  std::size_t start = 1;
  // The `<=` lets a trailing slash be seen: for `/a/` the last round starts at the path's end,
  // finds an empty segment and refuses it. `/a/b` yields `a` and `b`, then stops.
  while (start <= path.size()) {
    std::size_t end = std::min(path.find('/', start), path.size());
    std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::optional<std::string> content_key(std::string_view raw_path) {
  // Handled first, since safe_segments would refuse the empty segment after the slash.
  if (raw_path == "/") return "/index.html";
  if (!raw_path.starts_with('/')) return std::nullopt;
  auto path = percent_decode(raw_path);
  if (!path) return std::nullopt;
  // percent_decode tests only the bytes that came from escapes, so those written plainly are
  // tested here.
  bool bad_byte = std::any_of(path->begin(), path->end(), [](char c) {
    return c == '\\' || is_control(static_cast<unsigned char>(c));
  });
  if (bad_byte || !safe_segments(*path)) return std::nullopt;
  return path;
}

std::optional<std::string_view> origin_path(std::string_view url) {
  if (!on_own_origin(url)) return std::nullopt;
  std::string_view path = url.substr(kOrigin.size());
  return path.substr(0, path.find_first_of("?#"));
}

std::string_view content_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".wasm", "application/wasm"},
      {".glb", "model/gltf-binary"},
      {".gltf", "model/gltf+json"},
      {".bin", "application/octet-stream"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
      {".wav", "audio/wav"},
      {".woff2", "font/woff2"},
      {".map", "application/json"},
  }};
  std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: `/v1.2/readme` has no extension and gets the
  // fallback type.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string_view ext = path.substr(dot);
    for (const auto& [known, type] : kTypes) {
      // Only the path's side is lowered, so entries in kTypes must be lower case. Lengths are
      // compared too, so `.js` does not match `.json`.
      if (std::equal(ext.begin(), ext.end(), known.begin(), known.end(),
                     [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
        return type;
    }
  }
  return "application/octet-stream";
}

const PackedFile* find_file(PackedTable table, std::string_view key) {
  // The binary search relies on the table being sorted by path in byte order. It stops at the
  // first entry not below the key, which may be a different path, hence the equality test.
  auto it = std::lower_bound(table.begin(), table.end(), key,
                             [](const PackedFile& f, std::string_view k) { return f.path < k; });
  return it != table.end() && it->path == key ? &*it : nullptr;
}

std::optional<std::string> unpack(const PackedFile& file) {
  std::string out(file.size, '\0');
  // Holds the buffer's capacity going in and the decoded length coming out. A stream that needs
  // more than file.size bytes fails, and a shorter one is caught by the length comparison.
  std::size_t decoded = out.size();
  auto result = BrotliDecoderDecompress(file.brotli.size(), file.brotli.data(), &decoded,
                                        reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.size) return std::nullopt;
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(out.data()), out.size(), nullptr, 0);
  // The digest is held as raw bytes, not hex, and its length is checked before that many bytes are
  // read.
  if (file.digest.size() != sizeof digest || sodium_memcmp(digest, file.digest.data(), sizeof digest) != 0)
    return std::nullopt;
  return out;
}

void check_extent(PackedTable table, std::span<const std::uint8_t> pack, std::string_view name) {
  for (const PackedFile& file : table) {
    // compared as addresses: an entry past a cut-short pack points outside it
    auto begin = reinterpret_cast<std::uintptr_t>(file.brotli.data());
    // Only addresses are compared and nothing is read. With a pack at 1000 of 100 bytes, an entry
    // at 1080 of 30 ends at 1110, past 1100, and throws; one ending exactly at 1100 passes.
    if (begin < reinterpret_cast<std::uintptr_t>(pack.data()) ||
        begin + file.brotli.size() > reinterpret_cast<std::uintptr_t>(pack.data() + pack.size()))
      throw std::runtime_error("the packed " + std::string(name) + " is incomplete: " + std::string(file.path) +
                               " lies beyond its end");
  }
}

ContentResponse serve(PackedTable table, std::string_view url) {
  auto path = origin_path(url);
  auto key = path ? content_key(*path) : std::nullopt;
  const PackedFile* file = key ? find_file(table, *key) : nullptr;
  if (!file) return {404, "text/plain; charset=utf-8", "not found"};
  auto body = unpack(*file);
  if (!body) return {500, "text/plain; charset=utf-8", "corrupt content entry " + *key};
  return {200, std::string(content_type(*key)), std::move(*body)};
}

}  // namespace vorna
