/*
 * Exercises the replay store on a real folder: names, size limits, replacement and what a failed
 * write leaves behind. The fixture gives each test its own folder, not yet created, and deletes it
 * afterwards. Refusals are compared by message, and some tests put files or folders in the store's
 * way behind its back.
 */
#include "replay_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace vorna {
namespace {

namespace fs = std::filesystem;

struct ReplayStoreTest : ::testing::Test {
  // Must stay above `store`, which is constructed from it. The test's name keeps the tests from
  // sharing a folder.
  fs::path folder = fs::temp_directory_path() / ("vorna-replays-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
  ReplayStore store{folder};
  void TearDown() override { fs::remove_all(folder); }

  // Reads the file directly, without the store, to see what is really on disk.
  std::string file_text(const std::string& name) {
    std::ifstream in(folder / (name + ".vzr"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Returns "" if the write succeeded. Only ReplayRefused is caught, so any other exception fails
  // the test.
  std::string refusal(const std::string& name, std::vector<std::uint8_t> bytes) {
    try {
      store.write(name, bytes);
      return "";
    } catch (const ReplayRefused& refused) {
      return refused.what();
    }
  }
};

using Bytes = std::vector<std::uint8_t>;
const Bytes kRecord = {'V', 'Z', 'R', 1, 0, 255};

TEST_F(ReplayStoreTest, KeepsListsAndReadsRecordsUnderTheirNames) {
  EXPECT_TRUE(store.list().empty());  // no folder yet
  EXPECT_EQ(store.read("last-0"), std::nullopt);
  store.write("last-0", kRecord);
  store.write("best-00c0ffee", Bytes{1, 2, 3});
  store.write("last-0", Bytes{9});  // replaced whole
  auto listed = store.list();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(store.read("last-0"), std::vector<std::uint8_t>{9});
  EXPECT_EQ(store.read("best-00c0ffee"), (std::vector<std::uint8_t>{1, 2, 3}));
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Milliseconds: a minute either way leaves room for a slow machine but catches a wrong unit or
  // epoch.
  for (const auto& e : listed) EXPECT_NEAR(static_cast<double>(e.saved_ms), static_cast<double>(now), 60000) << e.name;
}

TEST_F(ReplayStoreTest, RefusesStrangeNamesOversizedRecordsAndAFullFolder) {
  // The last name is given its length of 8 so that the NUL and the 'x' after it stay part of it;
  // as a plain literal it would be the valid "last-0".
  for (const std::string& name : std::vector<std::string>{"../last-0", "last-0.vzr", "last-", "last-a", "best-", "best-..%2f....", "best-0123456789",
                           "BEST-01234567", "", std::string("last-0\0x", 8)})
    EXPECT_NE(refusal(name, kRecord).find("is not a replay's name"), std::string::npos) << name;
  EXPECT_THROW(store.read("../../etc/passwd"), ReplayRefused);
  const std::string size = "a replay is 1 to " + std::to_string(kMaxReplayBytes) + " bytes, not ";
  EXPECT_EQ(refusal("last-1", {}), size + "0");
  EXPECT_EQ(refusal("last-1", std::vector<std::uint8_t>(kMaxReplayBytes + 1)), size + std::to_string(kMaxReplayBytes + 1));
  // None of the refused writes left a record behind.
  EXPECT_TRUE(store.list().empty());

  // by count: the folder takes kMaxReplayFiles, and a full folder still replaces what it holds
  for (int i = 0; i < 10; ++i) store.write("last-" + std::to_string(i), kRecord);
  // Starts at 10 because the loop above already wrote ten files. The names look like
  // best-0000000a, 13 characters, which fits the buffer.
  for (std::size_t i = 10; i < kMaxReplayFiles; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "best-%08zx", i);
    store.write(name, kRecord);
  }
  EXPECT_EQ(refusal("best-ffffffff", kRecord), "the replay folder is full");
  EXPECT_EQ(refusal("last-4", {7}), "");
  // by bytes
  fs::remove_all(folder);
  const std::vector<std::uint8_t> large(kMaxReplayBytes, 1);
  // Writes records of the largest size while another whole one fits. The refusal after it needs
  // last-9 to be a new name, so fewer than ten may fit.
  for (std::uintmax_t kept = 0; kept + kMaxReplayBytes <= kMaxReplayFolderBytes; kept += kMaxReplayBytes)
    store.write("last-" + std::to_string(kept / kMaxReplayBytes), large);
  EXPECT_EQ(refusal("last-9", large), "the replay folder is full");
}

TEST_F(ReplayStoreTest, AWriteThatFailsLeavesTheKeptRecordWhole) {
  store.write("last-2", kRecord);
  // the fresh copy cannot be made: its path is taken by a folder
  fs::create_directories(folder / "last-2.vzr.new");
  // The new bytes go to the .new path first, so failing there cannot touch the old record.
  EXPECT_NE(refusal("last-2", {1, 2, 3, 4}), "");
  EXPECT_EQ(store.read("last-2"), kRecord);
  // a copy a crash left behind is neither listed nor in the way of the next write
  fs::remove_all(folder / "last-2.vzr.new");
  std::ofstream(folder / "last-2.vzr.new") << "torn";
  ASSERT_EQ(store.list().size(), 1u);
  store.write("last-2", Bytes{5});
  // Exactly one byte: nothing of "torn" or of the longer old record remains.
  EXPECT_EQ(file_text("last-2"), "\x05");
  EXPECT_FALSE(fs::exists(folder / "last-2.vzr.new"));
}

}  // namespace
}  // namespace vorna
