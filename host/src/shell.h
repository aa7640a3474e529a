// The platform part: one window with a web view that shows the packed page, serves it under the
// app's own origin, injects the bridge and hands page calls to the host. One backend per
// platform (shell_gtk.cpp here); everything else in the host is platform-neutral.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "content.h"

namespace vorna {

struct ShellError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct WindowSpec {
  std::string title;
  int width, height;          // initial inner size, logical pixels
  int min_width, min_height;  // smallest inner size
  std::string background;     // "#rrggbb", shown before the page paints
  PackedTable icons;          // PNG images of several sizes
};

// How this run shares the desktop with other runs of the game.
enum class Instance {
  Single,       // a second launch brings this window to the front and ends
  TakeOver,     // this run was started by a game that is ending (relaunch, update) and replaces it
  Independent,  // neither asks nor answers (--smoke)
};

// Where the web view keeps the page's storage: a folder per user named by the app identifier,
// which also names the running game on the desktop.
struct ShellSetup {
  WindowSpec window;
  std::string identifier;
  PackedTable content;
  std::string bridge_script;  // injected at document start in the top frame of our own origin
  Instance instance = Instance::Single;
  std::filesystem::path window_state;  // where size, place and maximised state are kept; empty: nowhere
};

// Answers one page call; exactly one of the two is called, on the window's thread.
struct PageReply {
  std::function<void(const std::string& json)> resolve;
  std::function<void(const std::string& message)> reject;
};

// message: the text the page posted, cut to its first kMaxMessageBytes + 1 UTF-16 units before it is
// converted (so a longer one is still longer than any call); page_url: the URL the view shows when it arrived.
using PageCallHandler = std::function<void(std::string_view message, std::string_view page_url, PageReply reply)>;

class Shell {
 public:
  // Throws ShellError when there is no display or the web view cannot be made.
  Shell(const ShellSetup& setup, PageCallHandler on_call);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Shows the window, loads the page and runs the event loop until the window closes or quit().
  // Returns the exit code; throws ShellError when the web view fails while running. When the
  // game is already running, brings its window to the front instead and returns 0.
  int run();
  void quit(int exit_code);

  // A file dialog over the window for a replay file: the path the player chose, or nothing when they
  // cancelled. A save dialog offers `suggested` as the name and asks before replacing a file.
  enum class FileDialog { Open, Save };
  void choose_replay_file(FileDialog kind, const std::string& suggested,
                          std::function<void(std::optional<std::filesystem::path>)> done);

  // A desktop notification; nothing when the desktop has no notification service.
  void notify(const std::string& title, const std::string& body);

  // For --smoke: runs a function body in the page (it may await) and gives its return value as
  // text, nothing on error; and a PNG of the view.
  void evaluate(const std::string& body, std::function<void(std::optional<std::string>)> done);
  void snapshot(const std::string& png_path, std::function<void(std::string error)> done);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The name of the GL renderer this desktop gives windows ("llvmpipe (…)", a GPU's name), or empty
// when there is no display or no GL. Opens the display if it is not open yet.
std::string desktop_gpu();

// Runs fn on the window's thread, from any thread. Nothing runs once the event loop has ended.
void run_on_window_thread(std::function<void()> fn);

// Calls fn on the window's thread every interval_ms until it returns false.
void every(int interval_ms, std::function<bool()> fn);

}  // namespace vorna
