// VORNA ZIVOR 3D: the desktop host. Opens the window, serves the packed page and offers it the
// update and relaunch services.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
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

int run(const std::vector<std::string>& args, std::chrono::system_clock::time_point started) {
  std::optional<std::string> smoke_png;
  if (args.size() == 2 && args[0] == "--smoke") smoke_png = args[1];
  else if (!args.empty() && args[0].starts_with("--"))
    throw std::runtime_error("unknown option " + args[0] + " (the only option is --smoke SHOT.png)");

  check_extent(packed::content, packed::content_pack, "content");
  check_extent(packed::icons, packed::icons_pack, "icons");
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("the HTTP client failed to start");
  std::string token = make_call_token();
  ShellSetup setup;
  setup.window = {kProductName, 1280, 800, 960, 600, "#1c1430", packed::icons};
  setup.identifier = kIdentifier;
  setup.content = packed::content;
  setup.bridge_script = bridge_script(token);
  auto updates = std::make_shared<const UpdateService>(update_config(), build_info());
  std::optional<HostServices> services;
  Shell shell(setup, [&](std::string_view message, std::string_view page_url, PageReply reply) {
    PageCall call;
    try {
      call = authorize(message, token, page_url);
    } catch (const CallRefused& refused) {
      return reply.reject(refused.what());
    }
    services->handle(call, std::move(reply));
  });
  services.emplace(shell, updates, Command{executable_path(), args});
  if (smoke_png) watch_for_menu(shell, *smoke_png, started);
  return shell.run();
}

}  // namespace

int main(int argc, char** argv) {
  auto started = std::chrono::system_clock::now();
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc), started);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "error while running %s: %s\n", vorna::kProductName, error.what());
    return 1;
  }
}
