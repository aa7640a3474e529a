#include "vz/session.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "vz/fmath.h"

namespace vz {

using nlohmann::json;

namespace {

constexpr double kMaxFrame = 0.05;   // a stall slows the game instead of making it jump
constexpr double kSlowFps = 48;      // a one-second window under this counts as slow
constexpr int kSlowWindows = 3;      // consecutive slow windows before stepping down
constexpr double kSubstep = 0.22;    // longest movement substep, metres
constexpr double kDyingTime = 1.6, kDyingTimeScripted = 0.05;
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

// A number as the page's own text would show it: whole numbers in plain digits, others shortest.
std::string decimal(double v) {
  if (v != std::trunc(v) || std::fabs(v) >= 1e21) return json(v).dump();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

}  // namespace

Profile Profile::parse(const StoredValues& stored) {
  Profile p;
  if (auto v = parsed(stored, "gfx"); v && v->is_string()) {
    auto s = v->get<std::string>();
    if (s == "auto" || isLevel(s)) p.gfx = s;
  }
  if (auto v = parsed(stored, "zoom"); v && v->is_number() && v->get<double>() != 0)
    p.zoom = std::clamp(v->get<double>(), kZoomMin, kZoomMax);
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
      sim({.x = 0, .z = 40, .y = 0, .heading = std::numbers::pi}),
      options_(std::move(options)) {
  level = profile.gfx == "auto" ? "high" : profile.gfx;
  zoom = options_.test ? 1 : profile.zoom;
  frameData.body.resize(4 * (TUNE.lenCap + 1));
  if (auto it = stored.find("view"); it != stored.end()) storedView_ = it->second;
}

void Session::useWorld(std::shared_ptr<World> world) {
  world_ = std::move(world);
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

void Session::sound(const std::string& name) {
  emit({{"kind", "sound"}, {"name", name}, {"args", json::array()}, {"t", t}, {"combo", score.combo}});
}

std::vector<Event> Session::takeEvents() { return std::exchange(events_, {}); }

double Session::ground(double x, double z, double prevY) const {
  return world_ ? world_->surface(x, z, prevY).y : 0;
}

void Session::booted() {
  menu();
  sim = ZivorSim({.x = 0, .z = 40, .y = ground(0, 40, std::numeric_limits<double>::infinity()),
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
  profile.sens = choices.sens;
  profile.music = choices.music;
  profile.sound = choices.sound;
  store("sens", num(choices.sens));
  store("music", choices.music);
  store("sound", choices.sound);
  if (choices.gfx != profile.gfx && (choices.gfx == "auto" || isLevel(choices.gfx))) {
    profile.gfx = choices.gfx;
    store("gfx", profile.gfx);
    level = profile.gfx == "auto" ? "high" : profile.gfx;
    emit({{"kind", "gfx"}, {"level", level}});
  }

  double runSeed = opts.seed.value_or(std::floor(epochMs));
  rnd = Rng(hashStr(std::string_view("run:" + options_.seed + ":" + decimal(runSeed))));

  double x = opts.x.value_or(0), z = opts.z.value_or(78);
  sim = ZivorSim({.x = x, .z = z, .y = ground(x, z, std::numeric_limits<double>::infinity()), .heading = opts.heading.value_or(std::numbers::pi),
                  .len = opts.len.value_or(TUNE.startLen)});
  score = Score();
  active.fill(0);
  burn = deadT = 0;
  cuts = maxLen = 0;
  cause.reset();
  runAchs.clear();
  t = 0;
  if (rig) rig->first = true;
  setState(State::Play);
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

void Session::die(const std::string& msg) {
  if (state != State::Play) return;
  setState(State::Dying);
  deadT = options_.test ? kDyingTimeScripted : kDyingTime;
  cause = msg;
  sound("death");
  banner("LIQUIDATED", 1500, "#ff5468");
}

void Session::step(double dt) {
  if (state != State::Play && state != State::Dying) return;
  t += dt;
  for (double& left : active) left = std::max(0.0, left - dt);
  int combo = score.combo;
  score.tick(dt);
  if (score.combo != combo) emit({{"kind", "combo"}, {"combo", score.combo}});
  if (state == State::Dying) {
    deadT -= dt;
    if (deadT <= 0) over();
    return;
  }
  moveStandIn(dt);
  if (t >= 60) earn("survive60");
  if (score.score >= 500) earn("score500");
  if (score.score >= 1000) earn("score1000");
}

// Temporary stand-in for the run step until the actors exist: keys steer, the head crawls over the
// surface (no walls, no wrap), and a bite cuts (or, in classic mode, ends the run).
void Session::moveStandIn(double dt) {
  double rate = TUNE.turnRate * profile.sens;
  sim.heading = wrapAngle(sim.heading + input.turn * rate * dt);
  bool sprinting = input.sprint && sim.len > TUNE.minLen;
  double speed = TUNE.speed * (sprinting ? TUNE.sprint : 1);
  if (sprinting) {
    burn += dt;
    if (burn >= TUNE.burnEvery) {
      burn = 0;
      if (sim.len > TUNE.minLen) sim.shrinkTo(sim.len - 1);
    }
  }
  double dist = speed * dt;
  int n = std::max(1, static_cast<int>(std::ceil(dist / kSubstep)));
  for (int i = 0; i < n && state == State::Play; ++i) {
    double x = sim.x + fm::sin(sim.heading) * dist / n, z = sim.z + fm::cos(sim.heading) * dist / n;
    sim.advance(x, ground(x, z, sim.y), z);
    auto c = sim.selfContact();
    if (!c || c->kind != Contact::Bite) continue;
    Cut res = cutAt(sim.len, c->j, options_.classic);
    if (res.dead) {
      die("🐍 BIT YOURSELF!");
    } else {
      sim.shrinkTo(res.len);
      banner("✂️ CUT! \u2212" + std::to_string(res.dropped), 1200, "#ff6e9c");
      sound("death");
      cuts += 1;
    }
    break;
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
  frameData.header[Slot::dt] = static_cast<float>(dt);
  pack();
  packSnake(pageMs / 1000);
}

void Session::frame(double elapsed, double pageMs) {
  if (state == State::Loading) return;
  double dt = std::isfinite(elapsed) ? std::clamp(elapsed, 0.0, kMaxFrame) : 0;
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
