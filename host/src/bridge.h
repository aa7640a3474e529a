// The page-global host bridge: one script injected at document start in the top frame, and JSON
// calls {token, method, params} that the host answers with a value or an error.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "replay_store.h"

namespace vorna {

// The name of the page global, shared with game/js/updates.js.
inline constexpr std::string_view kBridgeGlobal = "__VORNA__";

// The only calls the main window may make.
inline constexpr std::array<std::string_view, 10> kGrantedCalls = {
    "updater.check", "updater.download", "updater.install", "updater.downloadAndInstall", "process.relaunch",
    "replays.list", "replays.read", "replays.write", "replays.saveAs", "replays.openFile"};

struct CallRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct PageCall {
  std::string method;
  std::optional<int> rid;  // the update a download or install call names
  std::string replay;      // the replay a read or write names, checked against the store's names
  std::vector<std::uint8_t> bytes;  // what a replay write keeps or a save-as saves
  std::string suggested;   // the file name a save-as offers: letters, digits, - and _, then .vzr
};

// The calls are a few short fields; anything longer is not ours. Only a replay write or save-as
// carries a record, as base64 text, and is allowed the length of the largest one.
inline constexpr std::size_t kMaxCallBytes = 4096;
inline constexpr std::size_t kMaxMessageBytes = kMaxCallBytes + (kMaxReplayBytes + 2) / 3 * 4;

// A fresh secret for one run; only the injected bridge knows it, so frames without the bridge
// cannot call the host.
std::string make_call_token();

// The bridge also names the desktop's GL renderer (`gpu`, at most kMaxGpuNameBytes): the web view
// masks its own answer, and the page picks costly effects by it.
inline constexpr std::size_t kMaxGpuNameBytes = 256;
std::string bridge_script(std::string_view token, std::string_view gpu);

// Checks a page's message before anything is dispatched: our own origin, a bounded message, the
// run's token, a granted method, an update id where the method needs one, and a replay's name
// and bytes (bounded) where it needs them. Throws CallRefused
// with the reason.
PageCall authorize(std::string_view message, std::string_view token, std::string_view page_url);

}  // namespace vorna
