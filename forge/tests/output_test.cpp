/*
 * Runs forge::writeFileAtomically against a real folder under the system's temporary directory.
 * Each test starts with that folder empty, makes its calls and compares the sorted listing of
 * everything below it, so a temporary file left behind shows up as an extra name.
 */
#include "output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

class WriteFileAtomically : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("forge-output-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted earlier run may have left under the same name.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir;
  const std::vector<uint8_t> bytes{1, 2, 3, 0, 255};
};

TEST_F(WriteFileAtomically, WritesTheBytesAndMakesMissingFolders) {
  forge::writeFileAtomically(dir / "props" / "a.glb", bytes);
  std::ifstream in(dir / "props" / "a.glb", std::ios::binary);
  // The extra parentheses keep this from being read as a function declaration.
  std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(listing(), (std::vector<std::string>{"props", "props/a.glb"}));
}

TEST_F(WriteFileAtomically, FailsLoudlyAndLeavesNothingBehind) {
  // a folder where the file should go: the rename fails after the temporary file was written
  fs::create_directories(dir / "taken.glb");
  EXPECT_THROW(forge::writeFileAtomically(dir / "taken.glb", bytes), std::runtime_error);
  // a file where a folder should be: nothing can be created at all
  std::ofstream(dir / "props") << "not a folder";
  // Caught by hand because EXPECT_THROW would not show the message, which must name the path.
  try {
    forge::writeFileAtomically(dir / "props" / "a.glb", bytes);
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("props/a.glb"), std::string::npos) << e.what();
  }
  // Only the two obstacles the test made itself remain.
  EXPECT_EQ(listing(), (std::vector<std::string>{"props", "taken.glb"}));
}
