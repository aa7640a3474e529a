// The window's size, place and maximised state, kept across launches in a small file of the
// user's config folder. The file is outside input: a damaged one is ignored, and what it says
// is fitted to the screens there are now.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna {

struct Size {
  int width, height;
};

struct Rect {
  int x, y, width, height;
};

struct Point {
  int x, y;
};

struct WindowState {
  Size size;
  std::optional<Point> position;  // of the frame's top-left; none: centred
  bool maximized = false;
};

// Nothing when the text is not a whole, plausible state.
std::optional<WindowState> parse_window_state(std::string_view text);
std::string window_state_text(const WindowState& state);

// Where the window opens: the saved state with its size kept between the minimum and the
// largest work area, and its position only where the title bar would be on a screen;
// otherwise the default size, centred.
WindowState place_window(const std::optional<WindowState>& saved, const std::vector<Rect>& work_areas,
                         Size default_size, Size min_size);

// Reads the file; nothing when it is missing, too long or damaged.
std::optional<WindowState> load_window_state(const std::filesystem::path& file);

// Writes the file atomically (a complete old or new file, never a torn one). Returns why it
// failed, if it did; the game goes on either way.
std::optional<std::string> save_window_state(const std::filesystem::path& file, const WindowState& state);

}  // namespace vorna
