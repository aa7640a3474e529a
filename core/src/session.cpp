#include "vz/session.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "vz/digest.h"
#include "vz/fmath.h"
#include "vz/numtext.h"

namespace vz {

using nlohmann::json;

namespace {

constexpr double kMaxFrame = 0.05;   // a stall slows the game instead of making it jump
constexpr double kSteadyFrame = 0.00025;
constexpr double kMaxStep = 10;      // the most run time one step call covers
constexpr double kSlowFps = 48;      // a one-second window under this counts as slow
constexpr int kSlowWindows = 3;      // consecutive slow windows before stepping down
constexpr double kSensMin = 0.5, kSensMax = 1.8;
constexpr double kZoomMin = 0.55, kZoomMax = 2.4;  // closest and farthest camera zoom
constexpr double kZoomKey = 1.15;                   // one press of a zoom key

bool isLevel(const std::string& s) { return s == "high" || s == "medium" || s == "low"; }

std::optional<json> parsed(const StoredValues& stored, const std::string& key) {
  auto it = stored.find(key);
  if (it == stored.end()) return std::nullopt;
  json v = json::parse(it->second, nullptr, false);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

// Whole numbers go out as integers, as the page's own JSON would write them.
json num(double v) {
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9e15) return static_cast<int64_t>(v);
  return v;
}

// A number as the page's own text would show it.
std::string decimal(double v) { return jsNumberText(v); }

// A stored value taken as a number the way the page's Number() takes it: a JSON number, or a text
// that holds one ("2" reads as 2).
std::optional<double> numberIn(const json& v) {
  if (v.is_number()) return v.get<double>();
  if (!v.is_string()) return std::nullopt;
  const std::string& s = v.get_ref<const std::string&>();
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || s.find_first_not_of(" \t\n\r", end - s.c_str()) != std::string::npos || !std::isfinite(d))
    return std::nullopt;
  return d;
}

}  // namespace

Profile Profile::parse(const StoredValues& stored) {
  Profile p;
  if (auto v = parsed(stored, "gfx"); v && v->is_string()) {
    auto s = v->get<std::string>();
    if (s == "auto" || isLevel(s)) p.gfx = s;
  }
  if (auto v = parsed(stored, "zoom")) {
    if (auto zoom = numberIn(*v); zoom && *zoom != 0) p.zoom = std::clamp(*zoom, kZoomMin, kZoomMax);
  }
  if (auto v = parsed(stored, "sens"); v && v->is_number()) p.sens = v->get<double>();
  if (auto v = parsed(stored, "music"); v && v->is_boolean()) p.music = v->get<bool>();
  if (auto v = parsed(stored, "sound"); v && v->is_boolean()) p.sound = v->get<bool>();
  if (auto v = parsed(stored, "stats"); v && v->is_object()) {
    // A field that is missing, not a number or not finite keeps its default rather than poisoning
    // the record; the rest is held to what a player could reach.
    auto field = [&](const char* name, double& out, double low = 0, double high = 1e12) {
      auto it = v->find(name);
      if (it != v->end() && it->is_number() && std::isfinite(it->get<double>()))
        out = std::clamp(it->get<double>(), low, high);
    };
    field("games", p.stats.games);
    field("totalCoins", p.stats.totalCoins);
    field("bestScore", p.stats.bestScore);
    field("longest", p.stats.longest);
    field("bestCombo", p.stats.bestCombo, 1, 8);
    field("kills", p.stats.kills);
    field("coils", p.stats.coils);
    field("time", p.stats.time);
  }
  if (auto v = parsed(stored, "achs"); v && v->is_array()) {
    // Only known ids, each once: one pass however long the stored list is.
    std::array<bool, ACHS.size()> seen{};
    for (const auto& id : *v) {
      const Achievement* a = id.is_string() ? findAchievement(id.get_ref<const std::string&>()) : nullptr;
      if (a && !std::exchange(seen[a - ACHS.data()], true)) p.achs.emplace_back(a->id);
    }
  }
  return p;
}

Session::Session(PageOptions options, const StoredValues& stored)
    : profile(Profile::parse(stored)),
      sim({.x = 0, .y = 0, .z = 40, .heading = std::numbers::pi}),
      options_(std::move(options)) {
  level = profile.gfx == "auto" ? "high" : profile.gfx;
  emit({{"kind", "gfx"}, {"level", level}});  // the renderer starts at the stored level
  zoom = options_.test ? 1 : profile.zoom;
  frameData.body.resize(4 * (TUNE.lenCap + 1));
  frameData.coins = coins.matrices;
  if (auto it = stored.find("view"); it != stored.end()) storedView_ = it->second;
}

void Session::useWorld(std::shared_ptr<World> world) {
  world_ = std::move(world);
  worldDigest_ = worldDigest(*world_);
  coins = CoinField(world_.get());
  frameData.coins = coins.matrices;
  frameData.fades.resize(2 * world_->occluders.size());
  rig.emplace(*world_, storedView_);
  rig->zoom = zoom;
  emit({{"kind", "viewname"}, {"name", rig->view().name}});
}

void Session::cycleView() {
  if (!rig || state != State::Play) return;
  const View& v = rig->cycle();
  storeText("view", std::string(v.id));  // bare text, not JSON
  emit({{"kind", "viewname"}, {"name", v.name}});
  banner(std::string(v.name), 900);
}

std::string_view Session::key(std::string_view code) {
  bool running = state == State::Play || state == State::Pause, between = state == State::Menu || state == State::Over;
  if (code == "KeyC" || code == "PadView") cycleView();
  else if ((code == "KeyP" || code == "Escape" || code == "PadStart") && running) togglePause();
  else if (((code == "Enter" || code == "PadStart") && between) || (code == "KeyR" && state == State::Over))
    return "start";
  else if (code == "F3") return "fps";
  else if (code == "Equal" || code == "NumpadAdd" || code == "PadZoomIn") zoomBy(1 / kZoomKey);
  else if (code == "Minus" || code == "NumpadSubtract" || code == "PadZoomOut") zoomBy(kZoomKey);
  return "";
}

void Session::setZoom(double z) {
  if (!rig || !std::isfinite(z)) return;
  zoom = std::clamp(z, kZoomMin, kZoomMax);
  rig->zoom = zoom;
  store("zoom", std::round(zoom * 1000) / 1000);
}

void Session::musicBox(bool on) {
  profile.music = on;
  store("music", on);
}

void Session::setAspect(double aspect) {
  if (rig && aspect > 0) rig->aspect = aspect;
}

void Session::setState(State s) {
  state = s;
  emit({{"kind", "state"}, {"state", stateName(s)}});
}

void Session::store(const std::string& key, const json& value) { storeText(key, value.dump()); }

void Session::storeText(const std::string& key, const std::string& text) {
  emit({{"kind", "store"}, {"key", key}, {"value", text}});
}

void Session::banner(const std::string& text, int ms, const std::string& color) {
  emit({{"kind", "banner"}, {"text", text}, {"ms", ms}, {"color", color}});
}

void Session::sound(const std::string& name, json args) {
  emit({{"kind", "sound"}, {"name", name}, {"args", std::move(args)}, {"t", t}, {"combo", score.combo}});
}

void Session::toast(const std::string& text, double x, double y, double z, std::string_view color) {
  emit({{"kind", "toast"}, {"text", text}, {"x", x}, {"y", y}, {"z", z}, {"color", color}});
}

void Session::kick(double strength) {
  if (rig) rig->kick(strength);
}

std::vector<Event> Session::takeEvents() { return std::exchange(events_, {}); }

Surface Session::surface(double x, double z, double prevY) const {
  return world_ ? world_->surface(x, z, prevY) : Surface{0, SurfaceKind::Ground, -1};
}

std::optional<Hit> Session::solid(double x, double z, double r, double y) const {
  return world_ ? world_->solid(x, z, r, y) : std::nullopt;
}

bool Session::open(double x, double z) const { return !world_ || world_->open(x, z, 2); }

void Session::booted() {
  menu();
  sim = ZivorSim({.x = 0, .y = surface(0, 40, std::numeric_limits<double>::infinity()).y, .z = 40,
                  .heading = std::numbers::pi});
}

void Session::menu() {
  emit({{"kind", "menu"},
        {"sens", profile.sens},
        {"music", profile.music},
        {"sound", profile.sound},
        {"gfx", profile.gfx}});
  setState(State::Menu);
}

void Session::start(const StartOptions& opts, const MenuChoices& choices, double epochMs) {
  if (state == State::Loading) return;
  bool music = choices.music && !options_.test;
  emit({{"kind", "audio"}, {"sound", choices.sound}, {"music", music}});
  // The slider's range; a value it could not hold is brought into it.
  profile.sens = std::isnan(choices.sens) ? 1 : std::clamp(choices.sens, kSensMin, kSensMax);
  profile.music = choices.music;
  profile.sound = choices.sound;
  store("sens", num(profile.sens));
  store("music", choices.music);
  store("sound", choices.sound);
  if (choices.gfx != profile.gfx && (choices.gfx == "auto" || isLevel(choices.gfx))) {
    profile.gfx = choices.gfx;
    store("gfx", profile.gfx);
    level = profile.gfx == "auto" ? "high" : profile.gfx;
    emit({{"kind", "gfx"}, {"level", level}});
  }

  double runSeed = opts.seed && std::isfinite(*opts.seed) ? *opts.seed : std::floor(epochMs);
  rnd = Rng(hashStr(std::string_view("run:" + options_.seed + ":" + decimal(runSeed))));
  villains = Villains(world_.get(), rigs_, villains.nextId());

  auto finite = [](std::optional<double> v, double fallback) { return v && std::isfinite(*v) ? *v : fallback; };
  double x = std::clamp(finite(opts.x, 0), -EDGE, EDGE), z = std::clamp(finite(opts.z, 78), -EDGE, EDGE);
  int len = std::clamp(opts.len.value_or(TUNE.startLen), 1, TUNE.lenCap);
  double heading = wrapAngle(finite(opts.heading, std::numbers::pi));
  sim = ZivorSim({.x = x, .y = surface(x, z, std::numeric_limits<double>::infinity()).y, .z = z, .heading = heading, .len = len});
  recorder_.begin(gameVersion(), {.worldSeed = options_.seed,
                                  .worldDigest = worldDigest_,
                                  .runSeed = runSeed,
                                  .x = x,
                                  .z = z,
                                  .heading = heading,
                                  .len = len,
                                  .sens = profile.sens,
                                  .classic = options_.classic,
                                  .scripted = options_.test});
  score = Score();
  active.fill(0);
  burn = deadT = laserT = bullT = eatFx = 0;
  cuts = maxLen = laserKills = 0;
  cause.reset();
  runAchs.clear();
  loopFx.reset();
  laserTargets.clear();
  crates.clear();
  coins.reset();
  if (rig) rig->first = true;
  setState(State::Play);
  t = 0;
  emit({{"kind", "hint"}});
  sound("start");
  banner("MINE THE COINS!", 1400);
}

void Session::togglePause() {
  if (state != State::Play && state != State::Pause) return;
  bool pausing = state == State::Play;
  setState(pausing ? State::Pause : State::Play);
  emit({{"kind", "musicPause"}, {"paused", pausing}});
}

void Session::quit() {
  emit({{"kind", "musicPause"}, {"paused", false}});
  menu();
}

void Session::earn(const std::string& id) {
  if (std::find(profile.achs.begin(), profile.achs.end(), id) != profile.achs.end()) return;
  profile.achs.push_back(id);
  runAchs.push_back(id);
  store("achs", profile.achs);
  if (const Achievement* a = findAchievement(id)) {
    banner(std::string(a->icon) + " " + std::string(a->name) + "!", 1800, "#ffd700");
    sound("achievement");
  }
}

void Session::over() {
  Profile::Stats& s = profile.stats;
  double best = s.bestScore;
  int len = maxLen ? maxLen : sim.len;
  bool scoreRecord = score.score > s.bestScore;
  bool lenRecord = maxLen > s.longest;
  bool comboRecord = score.bestCombo > s.bestCombo;
  s.games += 1;
  s.totalCoins += score.mined;
  s.bestScore = std::max<double>(s.bestScore, score.score);
  s.longest = std::max<double>(s.longest, len);
  s.bestCombo = std::max<double>(s.bestCombo, score.bestCombo);
  s.kills += score.kills;
  s.coils += score.coils;
  s.time += t;
  store("stats", {{"games", num(s.games)},
                  {"totalCoins", num(s.totalCoins)},
                  {"bestScore", num(s.bestScore)},
                  {"longest", num(s.longest)},
                  {"bestCombo", num(s.bestCombo)},
                  {"kills", num(s.kills)},
                  {"coils", num(s.coils)},
                  {"time", num(s.time)}});
  setState(State::Over);

  auto whole = [](double v) { return decimal(std::floor(v)); };
  char clock[32];
  std::snprintf(clock, sizeof clock, "%d:%02d", static_cast<int>(t / 60), static_cast<int>(std::fmod(t, 60)));
  json rows = json::array({
      {"⛏ Coins mined", std::to_string(score.mined), false},
      {"🐍 Longest", std::to_string(len), lenRecord},
      {"🔗 Best combo", "x" + std::to_string(score.bestCombo), comboRecord},
      {"💀 Villains down", std::to_string(score.kills), false},
      {"🌀 Coils", std::to_string(score.coils), false},
      {"😱 Close calls", std::to_string(score.closeCalls), false},
      {"⏱ Time", clock, false},
      {"🏆 Best", whole(std::max<double>(best, score.score)), false},
  });
  std::string line;
  for (const auto& id : runAchs)
    if (const Achievement* a = findAchievement(id))
      line += (line.empty() ? "" : " · ") + std::string(a->icon) + " " + std::string(a->name);
  emit({{"kind", "over"},
        {"sub", cause.value_or("LIQUIDATED")},
        {"score", score.score},
        {"newBest", scoreRecord},
        {"rows", rows},
        {"achs", line}});
}

void Session::render(double dt, double pageMs) {
  if (state == State::Menu) {
    double a = pageMs / 1000 * 0.05;
    camPos = {70 * fm::sin(a), 34, 70 * fm::cos(a)};
    camTarget = {0, 4, 0};
    if (world_) world_->fadeOccluders({}, dt);
  } else if (rig) {
    rig->update(dt, sim);
    camPos = {rig->eye.x, rig->eye.y, rig->eye.z};
    camTarget = {rig->target.x, rig->target.y, rig->target.z};
    fov = rig->fov;
    world_->fadeOccluders(rig->hidden, dt);
  } else {
    // No valley yet (the core on its own): a plain chase view.
    double back = 9 * zoom, up = 5 * zoom;
    camPos = {sim.x - fm::sin(sim.heading) * back, sim.y + up, sim.z - fm::cos(sim.heading) * back};
    camTarget = {sim.x, sim.y + 1, sim.z};
  }
  maxLen = std::max(maxLen, sim.len);
  coins.render(camPos[0], camPos[2]);
  for (const std::string& name : villains.sfxQueue) sound(name);
  villains.sfxQueue.clear();
  frameData.header[Slot::dt] = static_cast<float>(dt);
  pack();
  packSnake(pageMs / 1000);
  packField();
}

void Session::step(double dt) {
  if (!(dt > 0) || !std::isfinite(dt)) return;
  // In equal frame-sized pieces, as the frame loop would take them: movement, contacts and timers
  // never see more than one frame's time at once.
  dt = std::min(dt, kMaxStep);
  const int pieces = static_cast<int>(std::ceil(dt / kMaxFrame));
  for (int i = 0; i < pieces && (state == State::Play || state == State::Dying); ++i) stepOnce(dt / pieces);
}

void Session::replayStep(const StepInput& in) {
  if ((state == State::Play || state == State::Dying) && in.dt > 0 && std::isfinite(in.dt)) stepOnce(in.dt, &in);
}

void Session::frame(double elapsed, double pageMs) {
  if (state == State::Loading) return;
  double dt = std::isfinite(elapsed) ? std::clamp(elapsed, 0.0, kMaxFrame) : 0;
  // A steady display's frame times jitter by a fraction of a millisecond; holding one value (in
  // tenths of a millisecond) while they stay close keeps the game's pace within 2% and lets a replay
  // record hold the frames as one long run.
  if (std::fabs(dt - steadyDt_) < kSteadyFrame) dt = steadyDt_;
  else steadyDt_ = dt = std::round(dt * 1e4) / 1e4;
  if (!options_.test && (state == State::Play || state == State::Dying)) step(dt);
  render(dt, pageMs);
  meterFrameRate(dt);
}

void Session::meterFrameRate(double dt) {
  fpsTime_ += dt;
  fpsFrames_ += 1;
  if (fpsTime_ <= 1) return;
  double fps = fpsFrames_ / fpsTime_;
  fpsTime_ = 0;
  fpsFrames_ = 0;
  emit({{"kind", "fps"}, {"text", decimal(std::floor(fps + 0.5)) + " fps · " + level}});
  if (profile.gfx != "auto" || state != State::Play) return;
  slowWindows_ = fps < kSlowFps ? slowWindows_ + 1 : 0;
  if (slowWindows_ >= kSlowWindows && level != "low") {
    level = level == "high" ? "medium" : "low";
    slowWindows_ = 0;
    emit({{"kind", "gfx"}, {"level", level}});
  }
}

}  // namespace vz

namespace vz {

RunSummary Session::summary() const {
  return {.state = stateName(state),
          .score = score.score,
          .mined = score.mined,
          .len = sim.len,
          .bestCombo = score.bestCombo,
          .kills = score.kills,
          .coils = score.coils,
          .cuts = cuts,
          .time = t,
          .cause = cause.value_or(""),
          .digest = digest()};
}

std::optional<std::vector<uint8_t>> Session::record(std::string& why) const {
  return recorder_.write(summary(), why);
}

std::string Session::digest() const {
  Digest d;
  d.add(stateName(state));
  d.add(t);
  d.add(static_cast<uint64_t>(rnd.s));
  for (const BodyPoint& p : sim.body) {
    d.add(p.x);
    d.add(p.y);
    d.add(p.z);
    d.add(static_cast<uint64_t>(p.gap));
  }
  d.add(sim.heading);
  d.add(sim.girth);
  d.add(sim.dist);
  for (int v : {score.score, score.mined, score.combo, score.bestCombo, score.kills, score.coils, cuts})
    d.add(static_cast<uint64_t>(v));
  for (double a : active) d.add(a);
  d.add(burn);
  d.add(bullT);
  for (const Coin& c : coins.coins) {
    d.add(static_cast<uint64_t>(c.alive));
    d.add(c.x);
    d.add(c.y);
    d.add(c.z);
  }
  for (const Crate& c : crates.list) {
    d.add(c.x);
    d.add(c.z);
    d.add(static_cast<uint64_t>(c.k));
  }
  d.add(crates.t);
  for (const Villain& v : villains.list) {
    d.add(v.x);
    d.add(v.z);
    d.add(static_cast<uint64_t>(v.alive) << 8 | static_cast<uint64_t>(v.kind));
  }
  return d.hex();
}

}  // namespace vz
