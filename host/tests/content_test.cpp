/*
 * Checks how a URL becomes a response from the packed content. origin_path takes the path out of a
 * URL of our own origin, content_key turns a path into a table key or refuses it, content_type
 * names the type, and serve is tested on the whole way from URL to status and body. For serve, the
 * helpers build real entries with brotli and libsodium, some of them damaged on purpose.
 * check_extent is tested apart, on a table that points into a plain buffer.
 */
#include "content.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorna {
namespace {

// EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in functions that return
// void.
std::vector<std::uint8_t> brotli(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  // Goes in as the room available and comes back as the bytes written, which the resize below then
  // trims to.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(9, 22, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// An entry as the packer makes it: compressed bytes, size and digest; `damage` alters the
// compressed bytes afterwards.
struct Entry {
  std::string path;
  std::vector<std::uint8_t> brotli;
  std::size_t size;
  std::string digest;
  // The PackedFile refers to this entry's compressed bytes and does not own them, so the entry
  // must outlive it.
  PackedFile file() const { return {path, brotli, size, digest}; }
};

Entry entry(std::string path, const std::string& text, void (*damage)(std::vector<std::uint8_t>&) = nullptr) {
  Entry e{std::move(path), brotli(text), text.size(), std::string(crypto_generichash_BYTES, '\0')};
  // The digest is taken from the plain text, not the compressed bytes, so it can only be checked
  // after decompression. Damage comes later and leaves size and digest describing the original.
  crypto_generichash(reinterpret_cast<unsigned char*>(e.digest.data()), e.digest.size(),
                     reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
  if (damage) damage(e.brotli);
  return e;
}

// An escaped dot or slash is refused wherever it stands, even in "/js/main%2ejs", which would
// decode to an ordinary name. A space or a letter may be escaped.
TEST(ContentKey, AcceptsOnlyPlainPaths) {
  struct Case {
    const char* raw;
    const char* key;  // nullptr: not served
  } cases[] = {
      // the root is the page; ordinary paths are their own key
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/js/main.js", "/js/main.js"},
      {"/assets/props/city.glb", "/assets/props/city.glb"},
      // harmless escapes decode
      {"/a%20b.png", "/a b.png"},
      {"/%41.js", "/A.js"},
      // dot segments, plain or escaped, never reach the table
      {"/../index.html", nullptr},
      {"/js/../index.html", nullptr},
      {"/./index.html", nullptr},
      {"/%2e%2e/index.html", nullptr},
      {"/%2E%2E/index.html", nullptr},
      {"/js/main%2ejs", nullptr},
      {"/js%2fmain.js", nullptr},
      // backslashes, NUL and control bytes
      {"/js\\main.js", nullptr},
      {"/js%5cmain.js", nullptr},
      {"/index.html%00.png", nullptr},
      {"/index.html\n", nullptr},
      // malformed escapes, empty segments, relative paths
      {"/a%2", nullptr},
      {"/a%zz", nullptr},
      {"//index.html", nullptr},
      {"/js/", nullptr},
      {"index.html", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto key = content_key(c.raw);
    if (c.key) EXPECT_EQ(key, std::optional<std::string>(c.key)) << c.raw;
    else EXPECT_FALSE(key) << c.raw << " gave " << *key;
  }
}

TEST(OriginPath, TakesThePathOfOurOwnOriginWithoutQueryOrFragment) {
  struct Case {
    const char* url;
    const char* path;  // nullptr: not our origin
  } cases[] = {
      {"vorna://app/index.html", "/index.html"},
      {"vorna://app/", "/"},
      {"vorna://app/js/main.js?v=2#top", "/js/main.js"},
      {"vorna://app/index.html#menu", "/index.html"},
      {"vorna://app", nullptr},
      {"vorna://other/index.html", nullptr},
      {"vorna://app.evil/index.html", nullptr},
      {"vorna://app@evil/index.html", nullptr},
      {"https://app/index.html", nullptr},
      {"file:///etc/passwd", nullptr},
  };
  for (const auto& c : cases) {
    auto path = origin_path(c.url);
    if (c.path) EXPECT_EQ(path, std::optional<std::string_view>(c.path)) << c.url;
    else EXPECT_FALSE(path) << c.url;
  }
}

// Case does not matter, as .JPG shows. A dot counts only in the last segment: "/v1.2/README" has
// no extension and gets the general binary type.
TEST(ContentType, FollowsTheExtension) {
  struct Case {
    const char *path, *type;
  } cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/js/main.js", "text/javascript; charset=utf-8"},
      {"/vendor/three/build/three.module.js", "text/javascript; charset=utf-8"},
      {"/style.css", "text/css; charset=utf-8"},
      {"/core/vorna-core.wasm", "application/wasm"},
      {"/assets/villains/fed.glb", "model/gltf-binary"},
      {"/marketing/shot.JPG", "image/jpeg"},
      {"/icons/a.png", "image/png"},
      {"/t.webp", "image/webp"},
      {"/VERSION.txt", "text/plain; charset=utf-8"},
      {"/data.json", "application/json"},
      {"/LICENSE", "application/octet-stream"},
      {"/v1.2/README", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type(c.path), c.type) << c.path;
}

TEST(Serve, AnswersFromTheTableAndNothingElse) {
  // random bytes stay as they are in the stream, so a flipped bit still decodes, to other bytes
  std::string noise(256, '\0');
  randombytes_buf(noise.data(), noise.size());
  // Must stay alive as long as table, whose rows refer to these entries' bytes.
  const Entry entries[] = {
      entry("/bad.js", "this entry will be damaged", [](auto& b) { b[b.size() / 2] ^= 0x5a; }),
      entry("/cut.js", "a longer text that loses its tail when the entry is cut short", [](auto& b) { b.resize(b.size() / 2); }),
      entry("/flipped.bin", noise, [](auto& b) { b[b.size() / 2] ^= 0x01; }),
      entry("/index.html", "<!doctype html><title>x</title>"),
      entry("/js/main.js", "export const x = 1;\n"),
  };
  std::vector<PackedFile> table;
  for (const Entry& e : entries) table.push_back(e.file());

  // The query is dropped and "/" becomes "/index.html", so both steps run before the table is
  // searched.
  auto root = serve(table, "vorna://app/?seed=4");
  EXPECT_EQ(root.status, 200);
  EXPECT_EQ(root.content_type, "text/html; charset=utf-8");
  EXPECT_EQ(root.body, "<!doctype html><title>x</title>");
  EXPECT_EQ(serve(table, "vorna://app/js/main.js#x").body, "export const x = 1;\n");

  // A missing file, a refused path, a foreign origin and a bare folder name all get the same 404.
  for (const char* url : {"vorna://app/missing.js", "vorna://app/js/../index.html", "vorna://app/%2e%2e/index.html",
                          "vorna://other/index.html", "vorna://app/js"})
    EXPECT_EQ(serve(table, url).status, 404) << url;
  // A damaged entry is found but must not be served. The flipped bit in the noise is the subtle
  // one: it still decompresses, to the right length, so only the digest can reveal it.
  for (const char* url : {"vorna://app/bad.js", "vorna://app/cut.js", "vorna://app/flipped.bin"})
    EXPECT_EQ(serve(table, url).status, 500) << url;
}

TEST(CheckExtent, RefusesATableWhoseEntriesLieBeyondItsPack) {
  std::vector<std::uint8_t> pack(64);
  // /a.js covers bytes 0 to 40 and /b.js 48 to 64, ending exactly at the end of the pack, which is
  // allowed, as is the gap between them.
  const std::array<PackedFile, 2> table{{
      {"/a.js", {pack.data(), 40}, 1, {}},
      {"/b.js", {pack.data() + 48, 16}, 1, {}},
  }};
  EXPECT_NO_THROW(check_extent(table, pack, "content"));
  try {
    // Cut to 50 bytes, the pack still holds all of /a.js and the start of /b.js at 48. The refusal
    // therefore depends on where an entry ends, not where it begins.
    check_extent(table, std::span(pack).first(50), "content");
    ADD_FAILURE() << "a cut-short pack was taken";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "the packed content is incomplete: /b.js lies beyond its end");
  }
}

}  // namespace
}  // namespace vorna
