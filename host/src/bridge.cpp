#include "bridge.h"

#include <sodium.h>

#include <algorithm>
#include <limits>

#include "origin.h"
#include "outside_json.h"

namespace vorna {

std::string make_call_token() {
  if (sodium_init() < 0) throw std::runtime_error("the random source failed to start");
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  return sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
}

namespace {

// post(text) sends a call and resolves to the host's answer, undefined when none comes.
#ifdef _WIN32
// WebView2 runs the script in frames too, and its messages have no reply: answers come back as
// {id, ok} or {id, error}.
constexpr std::string_view kTransport = R"JS(  if (window !== window.top) return;
  const view = window.chrome.webview;
  const waiting = new Map();
  let last = 0;
  view.addEventListener("message", ({ data }) => {
    const call = waiting.get(data?.id);
    if (!call) return;
    waiting.delete(data.id);
    if ("error" in data) call.reject(new Error(data.error));
    else call.resolve(data.ok);
  });
  const post = (text) => new Promise((resolve, reject) => {
    waiting.set(++last, { resolve, reject });
    view.postMessage(`${last} ${text}`);
  });)JS";
#else
constexpr std::string_view kTransport = R"JS(  const handler = window.webkit.messageHandlers.vorna;
  const post = handler.postMessage.bind(handler);)JS";
#endif

}  // namespace

std::string bridge_script(std::string_view token, std::string_view gpu) {
  // Everything the bridge relies on is captured before the page's own scripts run.
  std::string script = R"JS((() => {
@TRANSPORT@
  const { stringify, parse } = JSON;
  const { freeze, defineProperty } = Object;
  const token = "@TOKEN@";
  // No answer at all means the host has ended for an installer or a relaunch: nothing follows.
  const call = async (method, params = {}) => {
    const answer = await post(stringify({ token, method, params }));
    return answer === undefined ? new Promise(() => {}) : parse(answer);
  };
  const record = (u) => u && freeze({
    version: u.version, currentVersion: u.currentVersion, date: u.date, body: u.body, rawJson: u.rawJson,
    download: () => call("updater.download", { rid: u.rid }),
    install: () => call("updater.install", { rid: u.rid }),
    downloadAndInstall: () => call("updater.downloadAndInstall", { rid: u.rid }),
  });
  defineProperty(window, "@GLOBAL@", { value: freeze({
    gpu: @GPU@,
    updater: freeze({ check: async () => record(await call("updater.check")) }),
    process: freeze({ relaunch: () => call("process.relaunch") }),
  }) });
})();
)JS";
  script.replace(script.find("@TRANSPORT@"), 11, kTransport);
  script.replace(script.find("@TOKEN@"), 7, token);
  script.replace(script.find("@GLOBAL@"), 8, kBridgeGlobal);
  // a driver's text, so it goes in as a JSON string (a JS literal too)
  std::string name = nlohmann::json(std::string(gpu.substr(0, kMaxGpuNameBytes))).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  script.replace(script.find("@GPU@"), 5, name);
  return script;
}

PageCall authorize(std::string_view message, std::string_view token, std::string_view page_url) {
  static const CallRefused kStranger("host calls are only accepted from the game's own page");
  if (!on_own_origin(page_url)) throw kStranger;
  nlohmann::json doc;
  try {
    doc = parse_outside_json(message, kMaxCallBytes);
  } catch (const OutsideJsonError& refused) {
    throw CallRefused(std::string("a host call is refused: ") + refused.what());
  }
  if (!doc.is_object()) throw CallRefused("a host call must be a JSON object");
  // Fields are only looked at, never copied, until the token has matched.
  auto sent = doc.find("token");
  if (sent == doc.end() || !sent->is_string() || sent->get_ref<const std::string&>().size() != token.size() ||
      sodium_memcmp(sent->get_ref<const std::string&>().data(), token.data(), token.size()) != 0)
    throw kStranger;
  auto method = doc.find("method");
  if (method == doc.end() || !method->is_string()) throw CallRefused("a host call must name its method");
  const auto& name = method->get_ref<const std::string&>();
  if (std::find(kGrantedCalls.begin(), kGrantedCalls.end(), name) == kGrantedCalls.end())
    throw CallRefused("the host call \"" + name + "\" is not permitted");
  PageCall call{name, std::nullopt};
  auto params = doc.find("params");
  if (params != doc.end() && !params->is_object())
    throw CallRefused("the parameters of \"" + name + "\" must be an object");
  if (name == "updater.check" || name == "process.relaunch") return call;
  if (params != doc.end())
    if (auto rid = params->find("rid"); rid != params->end())
      call.rid = bounded_integer(*rid, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  if (!call.rid) throw CallRefused("\"" + name + "\" needs the update's rid");
  return call;
}

}  // namespace vorna
