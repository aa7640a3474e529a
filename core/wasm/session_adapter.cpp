/*
 * Carries the page's calls into the session and its answers back, mostly as JSON text. Option text
 * is read leniently: a malformed text or a value of the wrong type falls back to a default or is
 * dropped, so the session receives typed values. Calls that can be refused hand the reason back in
 * their return value. Record bytes go in as spans over the caller's string, with no copy made
 * here.
 */
#include "session_adapter.h"

#include <cmath>

using nlohmann::json;

namespace {

json parseOr(const std::string& text, json fallback) {
  // The false turns parse exceptions off, so bad text comes back as a discarded value. Valid JSON
  // that is not an object, such as [1], gives the fallback too, and callers can look up keys on
  // the result.
  json v = json::parse(text, nullptr, false);
  return v.is_discarded() || !v.is_object() ? fallback : v;
}

// Reads a number, or nothing when the key is missing or holds another type. A fraction read as an
// int is cut towards zero: a len of 12.7 becomes 12.
template <class T>
std::optional<T> field(const json& o, const char* name) {
  // contains comes first because operator[] on a const object must not be given a missing key.
  if (!o.contains(name) || !o[name].is_number()) return std::nullopt;
  return o[name].get<T>();
}

// A flag from the page: anything but a boolean reads as the default.
bool flag(const json& o, const char* name, bool otherwise) {
  return o.contains(name) && o[name].is_boolean() ? o[name].get<bool>() : otherwise;
}

vz::PageOptions pageOptions(const json& o) {
  vz::PageOptions p;
  if (o.contains("seed") && o["seed"].is_string()) p.seed = o["seed"];
  p.test = flag(o, "test", false);
  p.classic = flag(o, "classic", false);
  p.autoMode = flag(o, "auto", false);
  return p;
}

// Values that are not strings are dropped: {"a": "1", "b": 2} yields just a.
vz::StoredValues storedValues(const json& o) {
  vz::StoredValues out;
  for (const auto& [key, value] : o.items())
    if (value.is_string()) out[key] = value;
  return out;
}

}  // namespace

SessionHandle::SessionHandle(const std::string& optionsJson, const std::string& storedJson)
    : s_(pageOptions(parseOr(optionsJson, json::object())), storedValues(parseOr(storedJson, json::object()))) {}

void SessionHandle::start(const std::string& optsJson, const std::string& choicesJson, double epochMs) {
  json o = parseOr(optsJson, json::object()), c = parseOr(choicesJson, json::object());
  // The braces fill StartOptions by position, so this order has to match its declaration. An
  // absent field is passed on as empty, not as zero.
  vz::StartOptions opts{field<double>(o, "seed"), field<double>(o, "x"), field<double>(o, "z"),
                        field<double>(o, "heading"), field<int>(o, "len")};
  vz::MenuChoices choices;
  choices.sens = field<double>(c, "sens").value_or(1);
  choices.music = flag(c, "music", true);
  choices.sound = flag(c, "sound", true);
  choices.ghost = flag(c, "ghost", true);
  if (c.contains("gfx") && c["gfx"].is_string()) choices.gfx = c["gfx"];
  s_.start(opts, choices, epochMs);
}

std::string SessionHandle::useGhost(const std::string& bytes) {
  std::string why;
  auto best = s_.useGhost(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), why);
  return best ? json{{"best", *best}}.dump() : json{{"error", why}}.dump();
}

std::string SessionHandle::useRigs(const std::string& catalogueJson) {
  std::string error;
  auto rigs = vz::RigCatalog::parse(catalogueJson, error);
  // A refused catalogue never reaches the session; the caller gets the parser's message instead.
  if (rigs) s_.useRigs(*rigs);
  return error;
}

std::string SessionHandle::spawn(const std::string& kind, double x, double z) {
  auto k = vz::kindNamed(kind);
  if (!k) return json{{"error", "unknown villain kind \"" + kind.substr(0, 40) + "\" (banker, sec, irs or fed)"}}.dump();
  // NaN and infinity are turned away before the session sees them.
  if (!std::isfinite(x) || !std::isfinite(z)) return json{{"error", "a villain's position must be finite numbers"}}.dump();
  auto index = s_.spawn(*k, x, z);
  if (!index) return json{{"error", "no villain spawned (no run, no road for a Banker, or too many villains)"}}.dump();
  return json{{"index", *index}}.dump();
}

std::string SessionHandle::takeEvents() {
  // Starts as an array so that no events give [] and not null.
  json out = json::array();
  for (const auto& e : s_.takeEvents()) out.push_back(vz::toJson(e));
  return out.dump();
}

// Each live villain as the automation sees it.
json SessionHandle::villains() const {
  // Dead villains are skipped, so a place in this list can differ from the one in the session's
  // list: with the first dead, the second becomes entry 0.
  json out = json::array();
  for (const vz::Villain& v : s_.run().villains.list)
    if (v.alive) out.push_back({{"kind", vz::info(v.kind).key}, {"x", v.x}, {"z", v.z}, {"dazed", v.dazed}});
  return out;
}

// While there is no camera rig the view reads "chase", and cause is null unless the run has one.
std::string SessionHandle::snap() const {
  const auto& sim = s_.run().sim;
  return json{{"state", vz::stateName(s_.state)},
              {"x", sim.x},
              {"y", sim.y},
              {"z", sim.z},
              {"heading", sim.heading},
              {"len", sim.len},
              {"score", s_.run().score.score},
              {"cuts", s_.run().cuts},
              {"coils", s_.run().score.coils},
              {"view", s_.rig ? std::string(s_.rig->view().id) : std::string("chase")},
              {"cam", s_.camPos},
              {"cause", s_.run().cause ? json(*s_.run().cause) : json(nullptr)},
              {"villains", villains()}}
      .dump();
}

emscripten::val SessionHandle::record() const {
  std::string why;
  auto bytes = s_.record(why);
  // A refusal is a plain string, so the page can tell it from a record by its type.
  if (!bytes) return emscripten::val(why);
  // A copy the page keeps: the view over wasm memory would not outlive this call.
  return emscripten::val::global("Uint8Array").new_(emscripten::typed_memory_view(bytes->size(), bytes->data()));
}

std::string SessionHandle::watch(const std::string& bytes) {
  std::string why;
  auto summary = s_.watch(recordBytes(bytes), why);
  return (summary ? vz::summaryJson(*summary) : nlohmann::ordered_json{{"error", why}}).dump();
}
