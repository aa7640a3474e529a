/*
 * Checks how a saved window state is read, fitted to the screens and written back. The first test
 * feeds JSON text through parsing and placing without touching the disk; the second goes through a
 * real file. Text that cannot be used counts as no saved state, and the window then opens at its
 * default size without a position.
 */
#include "window_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace vorna {
namespace {

namespace fs = std::filesystem;

TEST(WindowState, OpensAsSavedOnlyWhereItFitsTheScreens) {
  // Side by side: the second screen covers x from 1920 up to 3200, so the saved x of 2000 lies on
  // it.
  const std::vector<Rect> screens = {{0, 0, 1920, 1040}, {1920, 0, 1280, 1024}};
  const Size fresh{1280, 800}, least{960, 600};
  const WindowState centred{fresh, std::nullopt, false};
  // Damage in any field discards the whole state, but a readable state that does not fit is only
  // corrected. Off-screen positions are dropped and the size kept; 60000 x 60000 shrinks to the
  // first screen's 1920 x 1040, and 10 x 10 grows to 960 x 600. The width "beyond int" is 2^32 +
  // 1000, which would pass as 1000 if it were cut to 32 bits.
  struct Case {
    const char* name;
    std::optional<std::string> file;
    WindowState expected;
  } cases[] = {
      {"missing", std::nullopt, centred},
      {"damaged", R"({"width":1500,"height":)", centred},
      {"not an object", "[1500, 900]", centred},
      {"wrong types", R"({"width":"1500","height":900,"maximized":false})", centred},
      {"no maximised flag", R"({"width":1500,"height":900})", centred},
      {"half a position", R"({"width":1500,"height":900,"x":10,"maximized":false})", centred},
      {"beyond int", R"({"width":4294968296,"height":900,"maximized":false})", centred},
      {"negative size", R"({"width":-1500,"height":900,"maximized":false})", centred},
      {"nested deep", std::string(100, '[') + std::string(100, ']'), centred},
      {"as saved", R"({"width":1500,"height":900,"x":100,"y":50,"maximized":false})", {{1500, 900}, Point{100, 50}, false}},
      {"on the second screen", R"({"width":1000,"height":700,"x":2000,"y":20,"maximized":true})",
       {{1000, 700}, Point{2000, 20}, true}},
      {"off-screen", R"({"width":1500,"height":900,"x":-5000,"y":-5000,"maximized":false})", {{1500, 900}, std::nullopt, false}},
      {"title bar above the screens", R"({"width":1500,"height":900,"x":100,"y":-40,"maximized":false})",
       {{1500, 900}, std::nullopt, false}},
      {"huge", R"({"width":60000,"height":60000,"x":0,"y":0,"maximized":false})", {{1920, 1040}, Point{0, 0}, false}},
      {"tiny", R"({"width":10,"height":10,"maximized":false})", {{960, 600}, std::nullopt, false}},
  };
  for (const auto& c : cases) {
    auto saved = c.file ? parse_window_state(*c.file) : std::nullopt;
    WindowState placed = place_window(saved, screens, fresh, least);
    EXPECT_EQ(placed.size.width, c.expected.size.width) << c.name;
    EXPECT_EQ(placed.size.height, c.expected.size.height) << c.name;
    EXPECT_EQ(placed.position.has_value(), c.expected.position.has_value()) << c.name;
    // The line above already reports a mismatch; this only keeps an empty position from being
    // read.
    if (placed.position && c.expected.position) {
      EXPECT_EQ(placed.position->x, c.expected.position->x) << c.name;
      EXPECT_EQ(placed.position->y, c.expected.position->y) << c.name;
    }
    EXPECT_EQ(placed.maximized, c.expected.maximized) << c.name;
  }
}

TEST(WindowState, SurvivesTheFileAndIgnoresADamagedOne) {
  fs::path dir = fs::temp_directory_path() / ("vorna-window-test-" + std::to_string(::getpid()));
  // Neither folder exists yet, so saving has to create both.
  fs::path file = dir / "org.example" / "window.json";
  fs::remove_all(dir);
  EXPECT_FALSE(load_window_state(file));
  // The negative x must survive the round trip, as fitting to the screens is not part of loading.
  WindowState state{{1400, 900}, Point{-20, 30}, true};
  // An empty result means success.
  ASSERT_EQ(save_window_state(file, state), std::nullopt);
  auto loaded = load_window_state(file);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(window_state_text(*loaded), window_state_text(state));
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1);  // no temporary file left
  // Leading spaces are valid JSON and the state after them is good, so it is the length of over
  // 5000 bytes that has the file ignored.
  std::ofstream(file, std::ios::trunc) << std::string(5000, ' ') + window_state_text(state);
  EXPECT_FALSE(load_window_state(file));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vorna
