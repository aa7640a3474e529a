// Checks the table packed into the player's executable against build/content, the folder it was
// packed from: every file is an entry, every entry decompresses to exactly that file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "content.h"
#include "packed.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;

TEST(PackedContent, IsExactlyTheAssembledPage) {
  const fs::path root = VORNA_CONTENT_DIR;
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string key = "/";
    files.insert(key.append(fs::relative(entry.path(), root).generic_string()));
  }
  std::set<std::string> keys;
  for (const PackedFile& file : packed::content) keys.emplace(file.path);
  ASSERT_EQ(keys, files) << "the host was packed from another build/content; scripts/build.sh packs it again";
  EXPECT_TRUE(std::is_sorted(packed::content.begin(), packed::content.end(),
                             [](const PackedFile& a, const PackedFile& b) { return a.path < b.path; }));

  for (const PackedFile& file : packed::content) {
    std::ifstream in(root / std::string(file.path.substr(1)), std::ios::binary);
    std::string expected{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(unpack(file) == expected) << file.path << " differs from build/content";
  }
  EXPECT_EQ(serve(packed::content, "vorna://app/").status, 200);
}

}  // namespace
}  // namespace vorna
