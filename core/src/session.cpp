/*
 * Drives the game for its host: it holds the profile, the live run, an optional watched recording
 * and an optional ghost, and moves between states such as Menu, Play, Dying and Over. frame
 * steadies the elapsed time, steps the run or advances the recording, meters the frame rate and
 * then has render place the camera and fill frameData. What a run notes passes through hear, which
 * turns it into state changes, achievements, camera kicks or events. Events wait in events_ until
 * takeEvents empties it. start does nothing while Loading; booted leads out of that state through
 * the menu.
 */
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
#include "frame_pack.h"

namespace vz {

using nlohmann::json;

namespace {

constexpr double kMaxFrame = 0.05;   // a stall slows the game instead of making it jump
// In seconds, a quarter of a millisecond. With 0.0167 held, a frame of 0.0168 still counts as
// 0.0167, while one of 0.0333 becomes the new held value.
constexpr double kSteadyFrame = 0.00025;
constexpr double kMaxStep = 10;      // the most run time one step call covers
constexpr double kSlowFps = 48;      // a one-second window under this counts as slow
constexpr int kSlowWindows = 3;      // consecutive slow windows before stepping down
constexpr double kSensMin = 0.5, kSensMax = 1.8;
constexpr double kZoomKey = 1.15;                   // one press of a zoom key

// Whole numbers go out as integers, as the page's own JSON would write them.
json num(double v) {
  // The bound keeps the value in the range where a double holds whole numbers exactly, and well
  // inside int64_t. 12.0 goes out as 12, and 12.5 stays a double.
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9e15) return static_cast<int64_t>(v);
  return v;
}

// A number as the page's own text would show it.
std::string decimal(double v) { return jsNumberText(v); }

}  // namespace

// run_ is built from options_, which has already taken over the argument, so options_ must stay
// declared before run_ in the class.
Session::Session(PageOptions options, const StoredValues& stored)
    : profile(Profile::parse(stored)),
      options_(std::move(options)),
      run_(nullptr, {.classic = options_.classic,
                     .scripted = options_.test,
                     .autopilot = options_.autoMode && !options_.test}) {
  // "auto" is a policy, not a level: it begins at high, and meterFrameRate may lower it from
  // there.
  level = profile.gfx == "auto" ? "high" : profile.gfx;
  emit(GfxEvent{level});  // the renderer starts at the stored level
  zoom = options_.test ? 1 : profile.zoom;
  frameData.body.resize(4 * (TUNE.lenCap + 1));
  frameData.coins = run_.coins.matrices;
  if (auto it = stored.find("view"); it != stored.end()) storedView_ = it->second;
}

// The session shares ownership of the world while the run gets a bare pointer, so world_ has to
// outlive the run's use of it. The world must not be null, since it is dereferenced for the
// digest, the fades and the rig.
void Session::useWorld(std::shared_ptr<World> world) {
  world_ = std::move(world);
  run_.useWorld(world_.get());
  worldDigest_ = worldDigest(*world_);
  // The run has just replaced its coin field, so the matrices taken in the constructor no longer
  // belong to it.
  frameData.coins = run_.coins.matrices;
  frameData.fades.resize(2 * world_->occluders.size());
  // A new rig knows nothing of earlier settings, so the zoom and calm kept in the session are
  // applied to it again.
  rig.emplace(*world_, storedView_);
  rig->zoom = zoom;
  rig->calm = calm_;
  emit(ViewNameEvent{std::string(rig->view().name)});
}

void Session::cycleView() {
  if (!rig || (state != State::Play && state != State::Watch)) return;
  const View& v = rig->cycle();
  storeText("view", std::string(v.id));  // bare text, not JSON
  emit(ViewNameEvent{std::string(v.name)});
  banner(std::string(v.name), 900);
}

// Carries out what the session can do itself and returns an empty string. For "start" and "fps" it
// returns the word instead, leaving the action to the caller. "play" depends on the state: it
// toggles the pause in a run or a recording, and asks for a start in the menu or after a run.
std::string_view Session::command(std::string_view name) {
  // Dying is in neither group, so pause and start commands do nothing while a death plays out.
  bool running = state == State::Play || state == State::Pause, between = state == State::Menu || state == State::Over;
  if (name == "camera") cycleView();
  else if ((name == "pause" || name == "play") && state == State::Watch) watchPause(!watch_->paused);
  else if ((name == "pause" || name == "play") && running) togglePause();
  else if (((name == "start" || name == "play") && between) || (name == "again" && state == State::Over))
    return "start";
  else if (name == "fps") return "fps";
  else if (name == "zoomIn") zoomBy(1 / kZoomKey);
  else if (name == "zoomOut") zoomBy(kZoomKey);
  return "";
}

void Session::setZoom(double z) {
  if (!rig || !std::isfinite(z)) return;
  zoom = std::clamp(z, ZOOM_MIN, ZOOM_MAX);
  rig->zoom = zoom;
  // Only the stored value is rounded to three decimals: a zoom of 1.520875 is stored as 1.521 and
  // used in full.
  store("zoom", std::round(zoom * 1000) / 1000);
}

void Session::musicBox(bool on) {
  profile.music = on;
  store("music", on);
}

void Session::setCalm(bool on) {
  calm_ = on;
  if (rig) rig->calm = on;
}

void Session::setAspect(double aspect) {
  // The comparison also turns away NaN, so the rig keeps its last usable aspect.
  if (rig && aspect > 0) rig->aspect = aspect;
}

void Session::setState(State s) {
  state = s;
  emit(StateEvent{stateName(s)});
}

// The value is written as JSON, so a string is stored with its quotes; storeText is for bare text.
void Session::store(const std::string& key, const json& value) { storeText(key, value.dump()); }

void Session::storeText(const std::string& key, const std::string& text) {
  emit(StoreEvent{key, text});
}

void Session::banner(const std::string& text, int ms, const std::string& color) {
  emit(BannerEvent{text, ms, color});
}

void Session::sound(Sound name) { emit(SoundEvent{name, {}, run_.t, run_.chimeCombo()}); }

// Leaves an empty list behind, so an event is handed over once.
std::vector<Event> Session::takeEvents() { return std::exchange(events_, {}); }

void Session::booted() {
  menu();
  run_.park(0, 40, std::numbers::pi);
}

void Session::menu() {
  watch_.reset();
  emit(MenuEvent{profile.sens, profile.music, profile.sound, profile.ghost, profile.gfx});
  setState(State::Menu);
}

void Session::start(const StartOptions& opts, const MenuChoices& choices, double epochMs) {
  if (state == State::Loading) return;
  watch_.reset();
  // A test session plays no music, but the choice itself is still stored below.
  bool music = choices.music && !options_.test;
  emit(AudioEvent{choices.sound, music});
  // The slider's range; a value it could not hold is brought into it.
  profile.sens = std::isnan(choices.sens) ? 1 : std::clamp(choices.sens, kSensMin, kSensMax);
  profile.music = choices.music;
  profile.sound = choices.sound;
  profile.ghost = choices.ghost;
  store("sens", num(profile.sens));
  store("music", choices.music);
  store("sound", choices.sound);
  store("ghost", choices.ghost);
  // An unknown level is ignored. Choosing the same setting again changes nothing either, so under
  // "auto" a level already stepped down stays down for the next run.
  if (choices.gfx != profile.gfx && (choices.gfx == "auto" || isLevel(choices.gfx))) {
    profile.gfx = choices.gfx;
    store("gfx", profile.gfx);
    level = profile.gfx == "auto" ? "high" : profile.gfx;
    emit(GfxEvent{level});
  }

  // Without a usable seed the start time in whole milliseconds becomes the seed; it goes to the
  // recorder too, so the draws can be repeated.
  double runSeed = opts.seed && std::isfinite(*opts.seed) ? *opts.seed : std::floor(epochMs);
  auto finite = [](std::optional<double> v, double fallback) { return v && std::isfinite(*v) ? *v : fallback; };
  // Missing or non-finite values fall back to defaults, and the rest are brought into range. The
  // recorder below gets these settled values, not the caller's, because the run starts from them.
  const RunStart from{.rnd = runStream(options_.seed, runSeed),
                      .x = std::clamp(finite(opts.x, 0), -EDGE, EDGE),
                      .z = std::clamp(finite(opts.z, 78), -EDGE, EDGE),
                      .heading = wrapAngle(finite(opts.heading, std::numbers::pi)),
                      .len = std::clamp(opts.len.value_or(TUNE.startLen), 1, TUNE.lenCap),
                      .sens = profile.sens};
  run_.start(from);
  if (ghost_) ghost_->restart();
  recorder_.begin(gameVersion(), {.worldSeed = options_.seed,
                                  .worldDigest = worldDigest_,
                                  .runSeed = runSeed,
                                  .x = from.x,
                                  .z = from.z,
                                  .heading = from.heading,
                                  .len = from.len,
                                  .sens = from.sens,
                                  .classic = options_.classic,
                                  .scripted = options_.test});
  // Zero means no frame has been rendered yet; over then uses the body's current length.
  maxLen_ = 0;
  runAchs_.clear();
  if (rig) rig->first = true;
  setState(State::Play);
  emit(HintEvent{});
  sound(Sound::start);
  banner("MINE THE COINS!", 1400);
}

void Session::togglePause() {
  if (state != State::Play && state != State::Pause) return;
  bool pausing = state == State::Play;
  setState(pausing ? State::Pause : State::Play);
  emit(MusicPauseEvent{pausing});
}

void Session::quit() {
  emit(MusicPauseEvent{false});
  menu();
}

void Session::earn(const std::string& id) {
  // The run reports some achievements again on every step, such as survive60 after its first
  // minute, so repeats must end here before anything is stored or shown.
  if (std::find(profile.achs.begin(), profile.achs.end(), id) != profile.achs.end()) return;
  profile.achs.push_back(id);
  runAchs_.push_back(id);
  store("achs", profile.achs);
  // An id without an entry is still stored in the profile, but gets no banner or sound.
  if (const Achievement* a = findAchievement(id)) {
    banner(std::string(a->icon) + " " + std::string(a->name) + "!", 1800, "#ffd700");
    sound(Sound::achievement);
  }
}

void Session::over() {
  Profile::Stats& s = profile.stats;
  double best = s.bestScore;
  const Score& score = run_.score;
  const double t = run_.t;
  int len = maxLen_ ? maxLen_ : run_.sim.len;
  // s refers to the profile itself, so the records must be judged before the totals below are
  // updated, or no score could beat the best.
  bool scoreRecord = score.score > s.bestScore;
  bool lenRecord = maxLen_ > s.longest;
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
  // Both casts drop the fraction: 125.7 seconds show as 2:05.
  std::snprintf(clock, sizeof clock, "%d:%02d", static_cast<int>(t / 60), static_cast<int>(std::fmod(t, 60)));
  std::vector<OverRow> rows = {
      {"⛏ Coins mined", std::to_string(score.mined), false},
      {"🐍 Longest", std::to_string(len), lenRecord},
      {"🔗 Best combo", "x" + std::to_string(score.bestCombo), comboRecord},
      {"💀 Villains down", std::to_string(score.kills), false},
      {"🌀 Coils", std::to_string(score.coils), false},
      {"😱 Close calls", std::to_string(score.closeCalls), false},
      {"⏱ Time", clock, false},
      {"🏆 Best", whole(std::max<double>(best, score.score)), false},
  };
  std::string line;
  for (const auto& id : runAchs_)
    if (const Achievement* a = findAchievement(id))
      line += (line.empty() ? "" : " · ") + std::string(a->icon) + " " + std::string(a->name);
  emit(OverEvent{run_.cause.value_or("LIQUIDATED"), score.score, scoreRecord, std::move(rows), line});
}

void Session::render(double dt, double pageMs) {
  Run& shown = watch_ ? watch_->run() : run_;
  if (state == State::Menu) {
    // The menu camera circles the origin at 0.05 rad a second, about 126 seconds a turn, at a
    // distance of 70 and a height of 34.
    double a = pageMs / 1000 * 0.05;
    camPos = {70 * fm::sin(a), 34, 70 * fm::cos(a)};
    camTarget = {0, 4, 0};
    if (world_) world_->fadeOccluders({}, dt);
  } else if (rig) {
    rig->update(dt, shown.sim);
    camPos = {rig->eye.x, rig->eye.y, rig->eye.z};
    camTarget = {rig->target.x, rig->target.y, rig->target.z};
    fov = rig->fov;
    // The rig is made only in useWorld, after world_ is set, so this branch needs no test for a
    // world.
    world_->fadeOccluders(rig->hidden, dt);
  } else {
    // No valley yet (the core on its own): a plain chase view.
    const ZivorSim& sim = run_.sim;
    double back = 9 * zoom, up = 5 * zoom;
    camPos = {sim.x - fm::sin(sim.heading) * back, sim.y + up, sim.z - fm::cos(sim.heading) * back};
    camTarget = {sim.x, sim.y + 1, sim.z};
  }
  if (watch_) voice(shown, watch_->speed == 1);
  else {
    // Sampled on each render because burning or a cut can shorten the snake again before over asks
    // for its longest.
    maxLen_ = std::max(maxLen_, run_.sim.len);
    voice(run_, true);
  }
  auto& h = frameData.header;
  h[Slot::state] = static_cast<float>(state);
  h[Slot::dt] = static_cast<float>(dt);
  packFrame(frameData, shown, world_.get(),
            {.pos = camPos, .target = camTarget, .fov = fov, .yaw = rig ? rig->yaw : 0, .menu = state == State::Menu},
            pageMs / 1000);
  if (watch_) showCoins(watch_->run(), run_);
  // The ghost shows beside a run in progress until its own has ended.
  const Run* g = ghost();
  // Dying counts as running, so the ghost does not vanish the moment the player dies.
  bool running = state == State::Play || state == State::Pause || state == State::Dying;
  packGhost(frameData, running && g && !g->ended() ? g : nullptr, pageMs / 1000);
  if (state == State::Play || state == State::Watch) packHud(shown);
  // Written last: voice above may still add events, and the count has to include them.
  h[Slot::events] = static_cast<float>(events_.size());
}

void Session::step(double dt) {
  // Written as a negated comparison so that NaN is turned away along with zero and negative times.
  if (!(dt > 0) || !std::isfinite(dt)) return;
  // In equal frame-sized pieces, as the frame loop would take them: movement, contacts and timers
  // never see more than one frame's time at once.
  dt = std::min(dt, kMaxStep);
  // A dt of 0.12 gives ceil(2.4) = 3 pieces of 0.04 each, none longer than kMaxFrame.
  const int pieces = static_cast<int>(std::ceil(dt / kMaxFrame));
  for (int i = 0; i < pieces && (state == State::Play || state == State::Dying); ++i) stepOnce(dt / pieces);
  // The ghost is brought to the run's own time after all the pieces, so the two stay level however
  // the step was cut.
  if (ghost()) ghost_->follow(run_.t);
}

void Session::stepOnce(double dt) {
  // The recorder takes the input the run returns, with mouse and autopilot already turned into
  // turn or aim, so a replay needs neither the pointer nor the camera.
  recorder_.add(run_.step(dt, input, viewpoint()));
  hear(run_.takeNotes());
  // The notes are heard first, so the run's last events go out ahead of the results.
  if (run_.ended() && state == State::Dying) over();
}

Viewpoint Session::viewpoint() const {
  // Without a rig the yaw is empty, and mouse steering falls back to the snake's heading. The eye
  // is where the last render put the camera.
  return {.yaw = rig ? std::optional(rig->yaw) : std::nullopt, .eye = camPos};
}

// What the run said, in the order it said it.
void Session::hear(std::vector<RunNote> notes) {
  for (RunNote& n : notes) {
    if (auto* e = std::get_if<Event>(&n)) emit(std::move(*e));
    else if (auto* a = std::get_if<Earned>(&n)) earn(a->id);
    else if (std::holds_alternative<DeathBegan>(n)) setState(State::Dying);
    else if (auto* k = std::get_if<Kick>(&n); k && rig) rig->kick(k->strength);
  }
}

void Session::die(const std::string& msg) {
  if (state != State::Play) return;
  // The recorder logs only step inputs, and this death comes from none of them.
  recorder_.taint("the run was ended from outside it, so it cannot be replayed");
  run_.die(msg);
  hear(run_.takeNotes());
}

std::optional<int> Session::spawn(Kind kind, double x, double z) {
  if (state == State::Loading) return std::nullopt;
  auto placed = run_.spawn(kind, x, z);
  // A refused placement leaves the run as it was, so only a successful one spoils the record.
  if (placed) recorder_.taint("a villain was placed from outside the run, so it cannot be replayed");
  return placed;
}

void Session::frame(double elapsed, double pageMs) {
  if (state == State::Loading) return;
  // A non-finite time counts as none, a negative one becomes zero, and a two-second stall passes
  // as 0.05 seconds.
  double dt = std::isfinite(elapsed) ? std::clamp(elapsed, 0.0, kMaxFrame) : 0;
  // A steady display's frame times jitter by a fraction of a millisecond; holding one value (in
  // tenths of a millisecond) while they stay close keeps the game's pace within 2% and lets a replay
  // record hold the frames as one long run.
  if (std::fabs(dt - steadyDt_) < kSteadyFrame) dt = steadyDt_;
  else steadyDt_ = dt = std::round(dt * 1e4) / 1e4;
  if (!options_.test && (state == State::Play || state == State::Dying)) step(dt);
  if (state == State::Watch) {
    watch_->advance(dt, viewpoint());
    hearWatched();
  }
  meterFrameRate(dt);  // before the frame is packed: its events go out with this frame
  render(dt, pageMs);
}

void Session::meterFrameRate(double dt) {
  fpsTime_ += dt;
  fpsFrames_ += 1;
  if (fpsTime_ <= 1) return;
  double fps = fpsFrames_ / fpsTime_;
  fpsTime_ = 0;
  fpsFrames_ = 0;
  emit(FpsEvent{decimal(std::floor(fps + 0.5)) + " fps · " + level});
  // Returning here leaves slowWindows_ as it was, so a pause neither adds to the count nor clears
  // it.
  if (profile.gfx != "auto" || state != State::Play) return;
  // One window at or above 48 fps starts the count again. Three slow ones in a row take high to
  // medium, and three more take medium to low; nothing here raises the level.
  slowWindows_ = fps < kSlowFps ? slowWindows_ + 1 : 0;
  if (slowWindows_ >= kSlowWindows && level != "low") {
    level = level == "high" ? "medium" : "low";
    slowWindows_ = 0;
    emit(GfxEvent{level});
  }
}

void Session::voice(Run& run, bool audible) {
  if (audible)
    for (Sound name : run.villains.sfxQueue) emit(SoundEvent{name, {}, run.t, run.chimeCombo()});
  // Emptied even when silent, or sounds from a fast stretch would pile up and all play on the
  // return to normal speed.
  run.villains.sfxQueue.clear();
}

std::optional<RunSummary> Session::watch(std::span<const uint8_t> bytes, std::string& why) {
  if (state == State::Loading || !world_) {
    why = "the valley is still being built";
    return std::nullopt;
  }
  // Decoding and opening come before anything is changed, so a record that fails either leaves the
  // current run going and only fills in why.
  Decoded d = decode(bytes, gameVersion());
  if (!d.record) {
    why = d.error;
    return std::nullopt;
  }
  auto opened = Watch::open(*d.record, *world_, run_.rigs());
  if (auto* error = std::get_if<std::string>(&opened)) {
    why = *error;
    return std::nullopt;
  }
  if (state == State::Play || state == State::Pause || state == State::Dying) quit();  // the run is abandoned
  // Must come after quit, which goes through menu and would clear watch_ again.
  watch_.emplace(std::move(std::get<Watch>(opened)));
  if (rig) rig->first = true;
  emit(AudioEvent{profile.sound, false});
  setState(State::Watch);
  announceWatch();
  return watch_->summary();
}

void Session::announceWatch() {
  const RecordStart& s = watch_->start();
  emit(WatchEvent{s.worldSeed, watch_->duration(), watch_->paused, watch_->speed});
}

void Session::watchPause(bool paused) {
  if (!watching()) return;
  // Play at the end starts again from the start.
  if (!paused && watch_->atEnd()) watch_->seek(0);
  // Set after the seek, so the announcement shows the final state of both.
  watch_->paused = paused;
  announceWatch();
}

void Session::watchSpeed(double speed) {
  if (!watching()) return;
  watch_->setSpeed(speed);
  announceWatch();
}

void Session::watchSeek(double t) {
  if (!watching() || !std::isfinite(t)) return;
  watch_->seek(t);
  if (rig) rig->first = true;
}

// What the watched run says: its events and camera kicks as in play (its sounds only at normal
// speed); its achievements and its death are the recorded run's own and change nothing here.
void Session::hearWatched() {
  bool audible = watch_->speed == 1;
  // Notes are taken at any speed, so those skipped while silent are gone rather than heard late.
  for (RunNote& n : watch_->run().takeNotes()) {
    if (auto* e = std::get_if<Event>(&n)) {
      if (audible || !std::holds_alternative<SoundEvent>(*e)) emit(std::move(*e));
    } else if (auto* k = std::get_if<Kick>(&n); k && rig) rig->kick(k->strength);
  }
}

std::optional<std::vector<uint8_t>> Session::record(std::string& why) const {
  return recorder_.write(summarize(run_), why);
}

std::optional<int> Session::useGhost(std::span<const uint8_t> bytes, std::string& why) {
  // The old ghost goes first, so a failed load leaves no ghost at all rather than the previous
  // one.
  ghost_.reset();
  if (!world_) {
    why = "no valley yet";
    return std::nullopt;
  }
  Decoded d = decode(bytes, gameVersion());
  if (!d.record) {
    why = d.error;
    return std::nullopt;
  }
  ghost_ = Ghost::of(*d.record, *world_, run_.rigs(), why);
  if (!ghost_) return std::nullopt;
  return ghost_->best();
}

// Covers the session's state name and the run's own digest; the camera, waiting events and profile
// are left out.
std::string Session::digest() const {
  Digest d;
  d.add(stateName(state));
  run_.digest(d);
  return d.hex();
}

}  // namespace vz
