/*
 * Builds the script that gives the page its host calls, and checks each message the page sends
 * before the host acts on it. The call token joins the two ends: bridge_script writes it into the
 * script, the script sends it with each call, and authorize compares it with the token its caller
 * passes. An accepted message becomes a PageCall, whose replay fields are filled by replay_call. A
 * refused one ends in a thrown CallRefused, so a returned PageCall has passed the checks for its
 * method.
 */
#include "bridge.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <limits>

#include "origin.h"
#include "outside_json.h"

namespace vorna {

std::string make_call_token() {
  // sodium_init returns 1 when it has already run, so only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("the random source failed to start");
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  // Two hex digits per byte and a closing zero: 32 bytes need 65 characters. Hex needs no escaping
  // inside the script's quoted token.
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
// Bound because a detached postMessage would lose the handler it has to be called on.
constexpr std::string_view kTransport = R"JS(  const handler = window.webkit.messageHandlers.vorna;
  const post = handler.postMessage.bind(handler);)JS";
#endif

constexpr std::size_t kMaxSuggestedName = 48;

// The name a save dialog offers: only the page's letters, digits, - and _ are kept.
std::string suggested_file(const nlohmann::json& params) {
  // Dropped characters do not count towards the limit: `my run #3` gives `myrun3.vzr`. A missing
  // name, one that is not text or one with nothing left gives `replay.vzr`.
  std::string stem;
  if (auto file = params.find("file"); file != params.end() && file->is_string())
    for (char c : file->get_ref<const std::string&>())
      if (stem.size() < kMaxSuggestedName && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) stem += c;
  return (stem.empty() ? "replay" : stem) + ".vzr";
}

// A replay read, write or save-as: a name from the store's set (or a file name to suggest), and
// for a write or save-as the record's bytes.
PageCall replay_call(PageCall call, const nlohmann::json& params) {
  if (call.method == "replays.saveAs") {
    call.suggested = suggested_file(params);
  } else {
    auto name = params.find("name");
    if (name == params.end() || !name->is_string() || !valid_replay_name(name->get_ref<const std::string&>()))
      throw CallRefused("\"" + call.method + "\" needs a replay's name");
    call.replay = *name;
  }
  // A read is complete with its name; any data sent along is ignored.
  if (call.method == "replays.read") return call;
  auto data = params.find("data");
  if (data == params.end() || !data->is_string()) throw CallRefused("\"" + call.method + "\" needs the record as base64");
  const auto& text = data->get_ref<const std::string&>();
  // Room for the longest possible result, cut to the real length below: 8 characters reserve 9
  // bytes and decode to at most 6.
  call.bytes.resize(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  // With no ignore set and no end pointer, libsodium fails on any stray character, line breaks and
  // trailing text included.
  if (sodium_base642bin(call.bytes.data(), call.bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    throw CallRefused("\"" + call.method + "\" needs the record as base64");
  call.bytes.resize(length);
  // Empty text decodes without error, so zero is refused here. The upper bound is needed too,
  // because the message limit leaves room for other fields that a slightly oversized record could
  // use.
  if (length == 0 || length > kMaxReplayBytes) throw CallRefused("a replay is 1 to " + std::to_string(kMaxReplayBytes) + " bytes");
  return call;
}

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
    replays: freeze({
      list: () => call("replays.list"),
      read: (name) => call("replays.read", { name }),
      write: (name, data) => call("replays.write", { name, data }),
      saveAs: (data, file) => call("replays.saveAs", { data, file }),
      openFile: () => call("replays.openFile"),
    }),
  }) });
})();
)JS";
  // The counts are the lengths of the placeholders, so they must change with them.
  script.replace(script.find("@TRANSPORT@"), 11, kTransport);
  script.replace(script.find("@TOKEN@"), 7, token);
  script.replace(script.find("@GLOBAL@"), 8, kBridgeGlobal);
  // a driver's text, so it goes in as a JSON string (a JS literal too)
  std::string name = nlohmann::json(std::string(gpu.substr(0, kMaxGpuNameBytes))).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Filled last, so a driver's name that happens to contain a placeholder is not searched for one.
  // The cut to kMaxGpuNameBytes can split a UTF-8 character; the replace handler substitutes the
  // broken bytes where dump would otherwise throw.
  script.replace(script.find("@GPU@"), 5, name);
  return script;
}

PageCall authorize(std::string_view message, std::string_view token, std::string_view page_url) {
  static const CallRefused kStranger("host calls are only accepted from the game's own page");
  if (!on_own_origin(page_url)) throw kStranger;
  nlohmann::json doc;
  try {
    doc = parse_outside_json(message, kMaxMessageBytes);
  } catch (const OutsideJsonError& refused) {
    throw CallRefused(std::string("a host call is refused: ") + refused.what());
  }
  if (!doc.is_object()) throw CallRefused("a host call must be a JSON object");
  // Fields are only looked at, never copied, until the token has matched.
  auto sent = doc.find("token");
  // The lengths are compared first because sodium_memcmp reads token.size() bytes from both sides.
  // Its time does not depend on where the bytes differ. A wrong token gets the same refusal as a
  // wrong origin.
  if (sent == doc.end() || !sent->is_string() || sent->get_ref<const std::string&>().size() != token.size() ||
      sodium_memcmp(sent->get_ref<const std::string&>().data(), token.data(), token.size()) != 0)
    throw kStranger;
  auto method = doc.find("method");
  if (method == doc.end() || !method->is_string()) throw CallRefused("a host call must name its method");
  const auto& name = method->get_ref<const std::string&>();
  if (std::find(kGrantedCalls.begin(), kGrantedCalls.end(), name) == kGrantedCalls.end())
    throw CallRefused("the host call \"" + name + "\" is not permitted");
  // The parser had to allow for the largest record before the method was known. Now that it is,
  // the other methods are held to the small limit.
  if (name != "replays.write" && name != "replays.saveAs" && message.size() > kMaxCallBytes)
    throw CallRefused("a host call is refused: it is larger than " + std::to_string(kMaxCallBytes) + " bytes");
  PageCall call{name, std::nullopt, {}, {}};
  auto params = doc.find("params");
  // Absent parameters are accepted here, but an explicit null is not an object and is refused.
  if (params != doc.end() && !params->is_object())
    throw CallRefused("the parameters of \"" + name + "\" must be an object");
  // These methods take no parameters, so whatever object was sent is dropped.
  if (name == "updater.check" || name == "process.relaunch" || name == "replays.list" || name == "replays.openFile")
    return call;
  if (name.starts_with("replays.")) return replay_call(std::move(call), params == doc.end() ? nlohmann::json::object() : *params);
  if (params != doc.end())
    if (auto rid = params->find("rid"); rid != params->end())
      call.rid = bounded_integer(*rid, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  // Also reached when the page's record has no rid, since stringify leaves out undefined fields.
  if (!call.rid) throw CallRefused("\"" + name + "\" needs the update's rid");
  return call;
}

}  // namespace vorna
