/*
 * Turns the window state into JSON text and back, and fits a saved state to the current screens.
 * Loading reads a bounded file and hands its text to the parser, where one bad field discards the
 * whole state; saving goes the other way through window_state_text. place_window touches no file
 * and takes an optional like the one loading yields, so a failed load ends in the default size.
 */
#include "window_state.h"

#include <algorithm>
#include <fstream>

#include "atomic_file.h"
#include "outside_json.h"

namespace vorna {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxStateBytes = 1024;
constexpr int kMaxCoordinate = 1 << 16;
constexpr int kTitleBarHeight = 16;  // how far below the frame's top the player grabs it

std::optional<int> integer(const json& doc, const char* field, int low, int high) {
  auto it = doc.find(field);
  return it == doc.end() ? std::nullopt : bounded_integer(*it, low, high);
}

// The right and bottom edges are outside, so side-by-side areas never share a point: an area at x
// 0 with width 1920 holds 1919 but not 1920.
bool contains(const Rect& r, Point p) { return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height; }

}  // namespace

std::optional<WindowState> parse_window_state(std::string_view text) {
  json doc;
  try {
    doc = parse_outside_json(text, kMaxStateBytes);
  } catch (const OutsideJsonError&) {
    return std::nullopt;
  }
  if (!doc.is_object()) return std::nullopt;
  auto width = integer(doc, "width", 1, kMaxCoordinate), height = integer(doc, "height", 1, kMaxCoordinate);
  auto maximized = doc.find("maximized");
  if (!width || !height || maximized == doc.end() || !maximized->is_boolean()) return std::nullopt;
  WindowState state{{*width, *height}, std::nullopt, maximized->get<bool>()};
  if (doc.contains("x") || doc.contains("y")) {
    // A window on a screen left of or above the primary one has negative coordinates. If x or y is
    // missing or out of range, the whole state is dropped, not just the position.
    auto x = integer(doc, "x", -kMaxCoordinate, kMaxCoordinate), y = integer(doc, "y", -kMaxCoordinate, kMaxCoordinate);
    if (!x || !y) return std::nullopt;
    state.position = Point{*x, *y};
  }
  return state;
}

std::string window_state_text(const WindowState& state) {
  json doc = {{"width", state.size.width}, {"height", state.size.height}, {"maximized", state.maximized}};
  if (state.position) {
    doc["x"] = state.position->x;
    doc["y"] = state.position->y;
  }
  return doc.dump() + "\n";
}

WindowState place_window(const std::optional<WindowState>& saved, const std::vector<Rect>& work_areas,
                         Size default_size, Size min_size) {
  if (!saved) return {default_size, std::nullopt, false};
  // Starting from the minimum keeps the upper bound at or above the lower one, which std::clamp
  // requires, even with no work areas or only tiny ones. Width and height grow separately: areas
  // of 1920x1080 and 1080x1920 allow 1920x1920.
  Size largest = min_size;
  for (const Rect& area : work_areas) {
    largest.width = std::max(largest.width, area.width);
    largest.height = std::max(largest.height, area.height);
  }
  WindowState placed = *saved;
  placed.size = {std::clamp(saved->size.width, min_size.width, largest.width),
                 std::clamp(saved->size.height, min_size.height, largest.height)};
  if (placed.position) {
    // Uses the size already clamped, so this is the middle of the title bar as the window will
    // open: position (100, 50) with width 800 gives (500, 66).
    Point grip{placed.position->x + placed.size.width / 2, placed.position->y + kTitleBarHeight};
    if (std::none_of(work_areas.begin(), work_areas.end(), [&](const Rect& r) { return contains(r, grip); }))
      placed.position.reset();
  }
  return placed;
}

std::optional<WindowState> load_window_state(const std::filesystem::path& file) {
  std::error_code error;
  auto size = std::filesystem::file_size(file, error);
  // Checked before the string is allocated, so an oversized file is never read in.
  if (error || size > kMaxStateBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::string text(size, '\0');
  // Also fails when the file has shrunk since its size was taken.
  if (!in.read(text.data(), static_cast<std::streamsize>(size))) return std::nullopt;
  return parse_window_state(text);
}

std::optional<std::string> save_window_state(const std::filesystem::path& file, const WindowState& state) {
  return write_file_atomically(file, window_state_text(state));
}

}  // namespace vorna
