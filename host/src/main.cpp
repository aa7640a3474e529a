// VORNA ZIVOR 3D: the desktop host. Opens the window, serves the packed page and offers it the
// update and relaunch services.
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app_config.h"
#include "bridge.h"
#include "packed.h"
#include "process.h"
#include "services.h"
#include "shell.h"
#include "smoke.h"

namespace {

using namespace vorna;

constexpr char kUsage[] = R"(Usage: vorna-host [OPTION]
Plays VORNA ZIVOR 3D in a window of its own. Starting it again brings the running game to the front.

  --smoke SHOT.png  open the game until its menu is drawn, save a screenshot and exit
                    (0 when the menu came)
  --help            show this help and exit
  --version         show the version and exit

F11 switches the window to full screen and back.
)";

struct Options {
  bool help = false, version = false, relaunched = false;
  std::optional<std::string> smoke_png;
  std::vector<std::string> game_args;  // what a relaunch passes on
};

// Stops at the first unknown argument by throwing, even when --help came before it.
Options read_options(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help") options.help = true;
    else if (args[i] == "--version") options.version = true;
    else if (args[i] == kRelaunchOption) options.relaunched = true;
    else if (args[i] == "--smoke") {
      // Throws when nothing follows, so the read of the next argument stays within args.
      if (i + 1 == args.size()) throw std::runtime_error("--smoke needs the file to save the screenshot in");
      options.smoke_png = args[++i];
    } else throw std::runtime_error("unknown option " + args[i] + " (vorna-host --help lists them)");
    if (args[i] != kRelaunchOption) options.game_args.push_back(args[i]);
  }
  return options;
}

// Help and version are the whole answer, so an output that cannot take them is a failure.
int print(const std::string& text) {
  // Output is buffered, so a full disk or closed pipe may show only at the flush.
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
    throw std::runtime_error(std::string("cannot write to standard output: ") + std::strerror(errno));
  return 0;
}

// Sets up the parts in the order they depend on each other and returns the exit code. Help and
// version return before a window, a token or an instance mode exists; if both are given, help
// wins.
int run(const std::vector<std::string>& args, std::chrono::system_clock::time_point started) {
  Options options = read_options(args);
  if (options.help) return print(kUsage);
  if (options.version) return print(std::string(kProductName) + " " + kVersion + "\n");

  check_extent(packed::content, packed::content_pack, "content");
  check_extent(packed::icons, packed::icons_pack, "icons");
  // The same token goes into the page's script and into authorize below, so a call is judged by
  // the token this run handed out.
  std::string token = make_call_token();
  ShellSetup setup;
  setup.window = {kProductName, 1280, 800, 960, 600, "#1c1430", packed::icons};
  setup.identifier = kIdentifier;
  setup.content = packed::content;
  setup.bridge_script = bridge_script(token, desktop_gpu());
  // a smoke run neither meets a running game nor moves its window
  setup.instance = options.smoke_png ? Instance::Independent : options.relaunched ? Instance::TakeOver : Instance::Single;
  // A smoke run leaves window_state unset.
  if (!options.smoke_png) setup.window_state = user_settings_folder() / kIdentifier / "window.json";
  Command self{executable_path(), options.game_args};
  auto updates = std::make_shared<const UpdateService>(update_config(), build_info(self.program));
  // The shell's callback needs the services, and the services need the shell. The optional breaks
  // the circle: the callback refers to it while it is still empty, and it is filled once the shell
  // exists. It must be filled before a message reaches handle.
  std::optional<HostServices> services;
  // Captures by reference: token and services are declared before the shell and so outlive it.
  Shell shell(setup, [&](std::string_view message, std::string_view page_url, PageReply reply) {
    PageCall call;
    try {
      call = authorize(message, token, page_url);
    } catch (const CallRefused& refused) {
      // A refused call is answered with the reason and goes no further; the game runs on.
      return reply.reject(refused.what());
    }
    services->handle(call, std::move(reply));
  });
  services.emplace(shell, updates, self, ReplayStore(user_data_folder() / kIdentifier / "replays"));
  if (options.smoke_png) watch_for_menu(shell, *options.smoke_png, started);
  return shell.run();
}

}  // namespace

int main(int argc, char** argv) {
  // Taken before anything else, so that the smoke run's clock includes the whole setup.
  auto started = std::chrono::system_clock::now();
  // Comes before run, which may print help, the version or an error.
  vorna::use_parent_console();
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc), started);
  } catch (const std::exception& error) {
    // Failures thrown anywhere in run end here, as one line on standard error and exit code 1.
    std::fprintf(stderr, "error while running %s: %s\n", vorna::kProductName, error.what());
    return 1;
  }
}
