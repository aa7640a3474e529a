// Every draw here comes from the run stream, in the order the passes below make them.
#include "vz/villains.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

#include "vz/fmath.h"

namespace vz {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSquash = 0.35;        // seconds a downed villain takes to flatten
constexpr double kPrinterSink = 1.6;    // how deep a printer lies buried
constexpr double kPrinterOffset = 2.4;  // a printer stands this far along +x from its Fed
constexpr size_t kMaxCatalogText = 64 * 1024;

// Angle 0 points along +z and grows toward +x, so a target straight along +x gives pi / 2.
// Movement uses sin for x and cos for z to match.
double bearing(double fromX, double fromZ, double toX, double toZ) { return fm::atan2(toX - fromX, toZ - fromZ); }

// std::hypot is not bit-identical across the two builds' libraries; sqrt is.
void advanceClip(Villain& v, double dt) { v.clipAdvance += v.anim == Clip::Walk ? 1.15 * dt : dt; }

double flat(double ax, double az, double bx, double bz) {
  double dx = ax - bx, dz = az - bz;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

std::optional<Kind> kindNamed(std::string_view key) {
  // The place in KINDS is the Kind's value, so the table must keep the enum's order.
  for (size_t i = 0; i < KINDS.size(); ++i)
    if (KINDS[i].key == key) return static_cast<Kind>(i);
  return std::nullopt;
}

RigCatalog RigCatalog::complete() {
  RigCatalog c;
  c.clips.fill((1u << CLIPS.size()) - 1);
  return c;
}

std::optional<RigCatalog> RigCatalog::parse(std::string_view text, std::string& error) {
  if (text.size() > kMaxCatalogText) {
    error = "rig catalogue too large";
    return std::nullopt;
  }
  // With exceptions off, broken JSON comes back as a discarded value and is reported through error
  // like the other failures.
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "rig catalogue is not a JSON object";
    return std::nullopt;
  }
  RigCatalog c;
  for (auto& [key, clips] : doc.items()) {
    auto kind = kindNamed(key);
    if (!kind) {
      error = "rig catalogue names an unknown kind: " + key;
      return std::nullopt;
    }
    if (!clips.is_array() || clips.size() > 64) {
      error = "rig catalogue: the clips of " + key + " are not a short list";
      return std::nullopt;
    }
    for (const auto& name : clips) {
      if (!name.is_string()) {
        error = "rig catalogue: a clip name of " + key + " is not text";
        return std::nullopt;
      }
      // A clip name not in CLIPS is skipped, unlike an unknown kind, which fails the whole
      // catalogue. Naming a clip twice sets the same bit.
      auto at = std::find(CLIPS.begin(), CLIPS.end(), name.get<std::string>());
      if (at != CLIPS.end()) c.clips[static_cast<size_t>(*kind)] |= 1u << (at - CLIPS.begin());
    }
  }
  return c;
}

// The names come from the shared field macro, so a field added there turns up here in the same
// order.
std::vector<std::string_view> villainFieldNames() {
  return {
#define VZ_VILLAIN_FIELD_NAME(name) #name,
      VZ_VILLAIN_FIELDS(VZ_VILLAIN_FIELD_NAME)
#undef VZ_VILLAIN_FIELD_NAME
  };
}

Villains::Villains(const World* world, RigCatalog rigs, int firstId) : world_(world), rigs_(rigs), nextId_(firstId) {}

double Villains::ground(double x, double z, double prevY) const {
  // Without a world everything stands at height 0, and blocked reports nothing in the way.
  return world_ ? world_->surface(x, z, prevY).y : 0;
}

bool Villains::blocked(double x, double z, double r) const {
  return world_ && (world_->isWater(x, z) || world_->solid(x, z, r));
}

int Villains::live() const {
  return static_cast<int>(std::count_if(list.begin(), list.end(), [](const Villain& v) { return v.alive; }));
}

void Villains::director(double dt, const ZivorSim& sim, int mined, Rng& rnd) {
  spawnT -= dt;
  // Those left far behind vanish at once: remove sets no dying time, so the erase below takes them
  // on the same call. Erasing shifts the list, so indices and pointers from earlier calls may no
  // longer hold.
  for (Villain& v : list)
    if (v.alive && flat(v.x, v.z, sim.x, sim.z) > FAR) remove(v);
  std::erase_if(list, [](const Villain& v) { return !v.alive && v.dying <= 0; });
  const int alive = live();
  if (spawnT > 0 || alive >= CAP) return;
  // The wait is set before the attempt, so a failed one also waits. With nothing mined it is 5.2
  // s, or 3.12 s while fewer than four live; from 30 mined it stays at 2.8 or 1.68 s.
  spawnT = std::max(2.8, 5.2 - 0.08 * mined) * (alive < 4 ? 0.6 : 1);
  if (world_) attempt(sim, mined, rnd);
}

// One spawn attempt: a kind by weight, then up to 12 spots round the head.
void Villains::attempt(const ZivorSim& sim, int mined, Rng& rnd) {
  constexpr std::array<Kind, 4> order = {Kind::Banker, Kind::Irs, Kind::Sec, Kind::Fed};
  // Weights pair with order by position. At first they sum to 68, of which Sec has 8; with more
  // than 8 mined they sum to 100 and Fed becomes possible.
  const std::array<double, 4> weights = {35, 25, mined > 3 ? 25.0 : 8.0, mined > 8 ? 15.0 : 0.0};
  const Kind kind = order[rnd.weighted(weights)];
  for (int i = 0; i < 12; ++i) {
    // Up to about 63 degrees to either side of the heading, and a quarter of the time turned round
    // to lie behind the head.
    double a = sim.heading + rnd.range(-1.1, 1.1);
    if (rnd.chance(0.25)) a += kPi;
    double d = kind == Kind::Sec ? rnd.range(12, 24) : rnd.range(30, 70);
    double x = sim.x + fm::sin(a) * d, z = sim.z + fm::cos(a) * d;
    if (std::fabs(x) > EDGE - 5 || std::fabs(z) > EDGE - 5 || blocked(x, z, 1.2))
      continue;
    auto homesWithin = [&](const std::vector<Spot>& homes, double nearest) {
      std::vector<Spot> out;
      for (const Spot& s : homes)
        if (double h = flat(s.x, s.z, sim.x, sim.z); h > nearest && h < 80) out.push_back(s);
      return out;
    };
    if (kind == Kind::Fed) {
      auto pads = homesWithin(world_->homes.printer, 22);
      // Having no fitting pad ends the attempt, while an Irs without a fitting home keeps the
      // random spot.
      if (pads.empty()) return;
      const Spot& pad = rnd.pick(std::span<const Spot>(pads));
      x = pad.x, z = pad.z;
    } else if (kind == Kind::Irs) {
      auto homes = homesWithin(world_->homes.irs, 25);
      if (!homes.empty()) {
        const Spot& home = rnd.pick(std::span<const Spot>(homes));
        x = home.x, z = home.z;
      }
    }
    spawn(kind, x, z, rnd);
    return;
  }
}

Villain* Villains::spawn(Kind kind, double x, double z, Rng& rnd) {
  // Refused before the id and the draws, so a refusal leaves nextId_ and the stream as they were.
  if (kind == Kind::Banker && (!world_ || world_->homes.banker.empty())) return nullptr;
  Villain v;
  v.id = nextId_++;
  v.kind = kind;
  v.x = x, v.z = z;
  v.y = ground(x, z, 99);
  // Drawn for every kind, ahead of the banker's own draws in takeRoute; moving it would change
  // what later draws return.
  v.heading = rnd.range(0, 6.28);
  switch (kind) {
    case Kind::Banker:
      takeRoute(v, rnd);
      play(v, Clip::Walk);
      break;
    case Kind::Sec:
      v.state = VillainState::Warn;
      v.t = 1.1;
      v.visible = false;
      v.ring = true;
      v.ringX = x, v.ringY = v.y, v.ringZ = z;
      sfxQueue.push_back(Sound::diggerWarn);
      break;
    case Kind::Irs:
      play(v, Clip::Walk);
      v.home = {x, z};
      break;
    case Kind::Fed:
      v.state = VillainState::Digup;
      v.t = 1.0;
      v.printer = true;
      v.printerY = v.y - kPrinterSink;
      play(v, Clip::Clap);
      break;
  }
  v.rootX = v.x, v.rootY = v.y, v.rootZ = v.z, v.rootYaw = v.heading;
  // Stored as a copy; the returned pointer leads into the list, and a later spawn or erase may
  // invalidate it.
  list.push_back(v);
  return &list.back();
}

void Villains::takeRoute(Villain& v, Rng& rnd) {
  double best = std::numeric_limits<double>::infinity();
  for (int lane : world_->homes.banker) {
    const auto& pts = world_->lanes[lane].pts;
    for (size_t k = 0; k < pts.size(); k += 3)
      if (double d = flat(pts[k].x, pts[k].z, v.x, v.z); d < best) {
        best = d;
        v.route = lane;
        v.k = static_cast<int>(k);
      }
  }
  v.dir = rnd.chance(0.5) ? 1 : -1;
  v.side = rnd.chance(0.5) ? 1 : -1;
  Spot p = routePoint(v, v.k);
  v.x = p.x, v.z = p.z;
}

// The middle of the sidewalk, 1.8 m outside the lane's edge on the villain's side.
Spot Villains::routePoint(const Villain& v, int k) const {
  const Lane& lane = world_->lanes[v.route];
  const int n = static_cast<int>(lane.pts.size());
  // A closed lane wraps, with + n because % keeps the sign: k = -2 of 10 points gives 8. An open
  // lane stops at its ends.
  const int i = lane.closed ? ((k % n) + n) % n : std::clamp(k, 0, n - 1);
  Vec2 a = lane.pts[i], b = lane.pts[std::min(n - 1, i + 1)];
  double len = length(b - a);
  // Where a and b coincide, as at the last point, len is 0 and the guard avoids dividing by it.
  Vec2 dir = (b - a) * (1 / (len > 0 ? len : 1));
  Vec2 p = a + ccw(dir) * (v.side * (lane.w / 2 + 1.8));
  return {p.x, p.z};
}

void Villains::play(Villain& v, Clip clip, double fade) {
  // A clip the kind's rig lacks leaves the present one running, and asking for the running clip
  // does not touch its fade.
  if (v.anim == clip || !rigs_.has(v.kind, clip)) return;
  v.anim = clip;
  v.fade = fade;
}

void Villains::remove(Villain& v) {
  // dying stays untouched, so a removed villain goes without flattening; kill adds that.
  v.alive = false;
  v.ring = v.throwing = v.printer = v.bills = false;
}

void Villains::kill(Villain& v) {
  if (!v.alive) return;
  remove(v);
  v.dying = kSquash;
}

// Moves clips without moving villains. update advances them too, so calling both for the same
// stretch of time counts it twice.
void Villains::animate(double dt) {
  for (Villain& v : list)
    if (v.alive) advanceClip(v, dt);
}

std::vector<Printer> Villains::printers() const {
  std::vector<Printer> out;
  for (size_t i = 0; i < list.size(); ++i) {
    const Villain& v = list[i];
    // A sinking printer is left out, and the last value is true only while printing.
    if (v.alive && v.kind == Kind::Fed && (v.state == VillainState::Print || v.state == VillainState::Digup))
      out.push_back({static_cast<int>(i), v.x + kPrinterOffset, v.printerY, v.z, v.state == VillainState::Print});
  }
  return out;
}

std::vector<VillainEvent> Villains::update(double dt, const VillainContext& ctx) {
  std::vector<VillainEvent> events;
  t += dt;
  for (size_t i = 0; i < list.size(); ++i) {
    Villain& v = list[i];
    // Comes before the alive test because kill clears alive, and before the freeze test, so
    // flattening goes on in frozen time.
    if (v.dying > 0) {
      v.dying -= dt;
      double q = std::max(0.0, v.dying / kSquash);
      v.scaleXZ = 1.6 * (1 + 0.6 * (1 - q));
      v.scaleY = q;
      continue;
    }
    if (!v.alive) continue;
    if (!ctx.frozen) advanceClip(v, dt);
    // These two timers run on during a freeze, while the daze and state timers below wait.
    v.cool = std::max(0.0, v.cool - dt);
    v.close = std::max(0.0, v.close - dt);
    v.wasFrozen = ctx.frozen;
    if (ctx.frozen) continue;
    if (v.dazed > 0) {
      v.dazed -= dt;
      v.roll = 0.08 * fm::sin(18 * t) * std::min(1.0, v.dazed);
      if (v.dazed <= 0) {
        v.dazed = 0;
        v.roll = 0;
        play(v, v.kind == Kind::Sec ? Clip::Run : Clip::Walk);
      }
      continue;
    }
    const int index = static_cast<int>(i);
    Steer steer = v.kind == Kind::Banker ? banker(v)
                  : v.kind == Kind::Sec  ? sec(v, index, dt, ctx, events)
                  : v.kind == Kind::Irs  ? irs(v, index, dt, ctx, events)
                                         : fed(v, index, dt, ctx, events);
    // sec and fed can remove the villain inside its own step.
    if (!v.alive) continue;
    if (steer.speed > 0) walk(v, index, steer, dt, ctx, events);
    // Tested after walking, so the last step of the chase still happens. Burrowing then sinks it
    // about 3.2 * 0.7 = 2.24 deep.
    if (v.state == VillainState::Chase && v.t <= 0) {
      v.state = VillainState::Burrow;
      v.t = 0.7;
      play(v, Clip::Sad);
    }
    place(v, ctx);
  }
  return events;
}

Villains::Steer Villains::banker(Villain& v) {
  // Aims two points ahead and moves on once within 1.2 of that point. k may run outside a closed
  // lane's range, since routePoint wraps it; on an open lane the direction turns at the ends.
  Spot p = routePoint(v, v.k + 2 * v.dir);
  if (flat(p.x, p.z, v.x, v.z) < 1.2) {
    v.k += 2 * v.dir;
    const Lane& lane = world_->lanes[v.route];
    const int n = static_cast<int>(lane.pts.size());
    if (!lane.closed && (v.k <= 0 || v.k >= n - 1)) v.dir = -v.dir;
  }
  return {bearing(v.x, v.z, p.x, p.z), info(v.kind).speed};
}

// Warns with its dirt ring, bursts out and chases the head, then burrows away.
Villains::Steer Villains::sec(Villain& v, int index, double dt, const VillainContext& ctx, Events& events) {
  v.t -= dt;
  switch (v.state) {
    case VillainState::Warn:
      v.ringScale = 1 + 0.08 * fm::sin(14 * t);
      if (v.t <= 0) {
        v.state = VillainState::Chase;
        v.t = 4;
        v.visible = true;
        play(v, Clip::Run);
        events.push_back({VillainEvent::Burst, index});
      }
      return {v.heading, 0};
    case VillainState::Chase: return {bearing(v.x, v.z, ctx.sim.x, ctx.sim.z), info(v.kind).speed};
    case VillainState::Burrow:
      v.y -= 3.2 * dt;
      if (v.t <= 0) remove(v);
      return {v.heading, 0};
    default: return {v.heading, 0};  // a state not its own: it stands
  }
}

// Wanders round its home; near the head it winds up and throws a clipboard where the head is going.
Villains::Steer Villains::irs(Villain& v, int index, double dt, const VillainContext& ctx, Events& events) {
  const ZivorSim& sim = ctx.sim;
  switch (v.state) {
    case VillainState::Walk: {
      if (flat(v.x, v.z, sim.x, sim.z) < 17 && v.cool <= 0) {
        v.state = VillainState::Windup;
        v.t = 0.9;
        play(v, Clip::Clap);
        return {v.heading, 0};
      }
      if (!v.wander || flat(v.wander->x, v.wander->z, v.x, v.z) < 1.5) {
        double wx = v.home.x + ctx.rnd.range(-12, 12);
        double wz = v.home.z + ctx.rnd.range(-12, 12);
        v.wander = Spot{wx, wz};
      }
      return {bearing(v.x, v.z, v.wander->x, v.wander->z), info(v.kind).speed};
    }
    case VillainState::Windup:
      v.heading = bearing(v.x, v.z, sim.x, sim.z);
      v.t -= dt;
      if (v.t <= 0) {
        // The prediction reaches 1.1 s ahead, equal to the flight time, so the board lands where
        // the head should be by then.
        auto [px, pz] = ctx.predict(1.1);
        double gy = ground(px, pz, sim.y + 1);
        v.state = VillainState::Throw;
        v.throwing = true;
        v.flight = {v.x, v.z, v.y + 1.8, px, pz, gy, 0, 1.1};
        v.boardX = v.x, v.boardY = v.y + 1.8, v.boardZ = v.z;
        // Counts on through the flight, so about 4.9 s remain after landing.
        v.cool = 6;
        play(v, Clip::Happy);
      }
      return {v.heading, 0};
    case VillainState::Throw: {
      Flight& f = v.flight;
      f.t += dt;
      double u = std::min(1.0, f.t / f.T);
      v.boardX = lerp(f.x0, f.x1, u);
      // A straight line between the two heights plus an arch that peaks at 5 halfway through the
      // flight.
      v.boardY = lerp(f.y0, f.y1, u) + 5 * fm::sin(kPi * u);
      v.boardZ = lerp(f.z0, f.z1, u);
      v.boardRx = 9 * t, v.boardRy = 5 * t;
      v.markOpacity = 0.35 + 0.3 * fm::sin(16 * t);
      if (u >= 1) {
        // Only the landing spot is tested, so the board can pass over the body in flight. A miss
        // adds no event.
        if (int hit = ctx.bodyHit(f.x1, f.z1, 1.6, f.y1, 0); hit >= 0)
          events.push_back({VillainEvent::Audit, index, hit, f.x1, f.z1});
        v.throwing = false;
        v.state = VillainState::Walk;
        play(v, Clip::Walk);
      }
      return {v.heading, 0};
    }
    default: return {v.heading, 0};  // a state not its own: it stands
  }
}

// Faces the head while its printer rises, prints for 12 s and sinks; it never walks.
Villains::Steer Villains::fed(Villain& v, int index, double dt, const VillainContext& ctx, Events& events) {
  v.t -= dt;
  v.heading = bearing(v.x, v.z, ctx.sim.x, ctx.sim.z);
  switch (v.state) {
    case VillainState::Digup:
      // t falls from 1 to 0, so the printer comes up 1.6 in one second: at 0.5 it lies 0.8 deep.
      v.printerY = v.y - kPrinterSink * std::max(0.0, v.t);
      if (v.t <= 0) {
        v.state = VillainState::Print;
        v.t = 12;
        v.bills = true;
        events.push_back({VillainEvent::Printer, index});
      }
      break;
    case VillainState::Print:
      v.wheel += 12 * dt;
      if (v.t <= 0) {
        v.state = VillainState::Sink;
        v.t = 1;
        v.bills = false;
      }
      break;
    case VillainState::Sink:
      v.printerY = v.y - kPrinterSink * (1 - std::max(0.0, v.t));
      if (v.t <= 0) remove(v);
      break;
    default: break;  // a state not its own: it stands
  }
  return {v.heading, 0};
}

void Villains::walk(Villain& v, int index, Steer steer, double dt, const VillainContext& ctx, Events& events) {
  // Turns at most 3 radians a second, 0.06 in a step of 0.02 s; wrapAngle picks the shorter way
  // round.
  v.heading += std::clamp(wrapAngle(steer.want - v.heading), -3 * dt, 3 * dt);
  double step = steer.speed * dt;
  double nx = v.x + fm::sin(v.heading) * step, nz = v.z + fm::cos(v.heading) * step;
  // Bumping the body turns the villain round and dazes it for a second without moving it; a
  // blocked spot only turns it by a random angle.
  if (ctx.bodyHit(nx, nz, VR, v.y, 2) >= 0) {
    v.heading += kPi;
    v.dazed = 1.0;
    play(v, Clip::Sad, 0.1);
    events.push_back({VillainEvent::Bump, index});
  } else if (!blocked(nx, nz, VR)) {
    v.x = nx, v.z = nz;
  } else {
    v.heading += ctx.rnd.range(1.5, 3);
  }
  v.heading = wrapAngle(v.heading);  // bounded, however long it roams
  // Closes 20% of the height gap in a step of 0.02 s; the cap of 1 stops a long step from
  // overshooting.
  v.y += (ground(v.x, v.z, v.y) - v.y) * std::min(1.0, 10 * dt);
}

void Villains::place(Villain& v, const VillainContext& ctx) {
  v.rootX = v.x, v.rootY = v.y, v.rootZ = v.z, v.rootYaw = v.heading;
  double dx = ctx.cam[0] - v.x, dy = ctx.cam[1] - v.y, dz = ctx.cam[2] - v.z;
  double d = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Grows with camera distance: 40 away gives 2, and it stops changing below 15 and beyond 52.
  v.badge = clamp(d / 20, 0.75, 2.6);
  v.printerYaw = v.heading + 0.4;
}

int Villains::writeLooks(std::span<float> out) {
  int n = 0;
  for (Villain& v : list) {
    if (!v.alive && v.dying <= 0) continue;
    // Stops at the last whole record that fits; villains left out keep their clipAdvance for the
    // next call.
    if (static_cast<size_t>(n + 1) * villainStride > out.size()) break;
    float* f = out.data() + static_cast<size_t>(n++) * villainStride;
    auto flag = [](bool b) { return b ? 1.0f : 0.0f; };
    const Flight& fl = v.flight;
    const double lookX = v.x + kPrinterOffset;
    // The position in this array is the record's layout, so whatever reads the floats depends on
    // this exact order.
    const std::array<double, villainStride> values = {
        static_cast<double>(v.id), static_cast<double>(v.kind), static_cast<double>(v.state), flag(v.alive),
        flag(v.visible), v.rootX, v.rootY, v.rootZ, v.rootYaw, v.roll, v.scaleXZ, v.scaleY, v.badge,
        static_cast<double>(v.anim), v.fade, v.clipAdvance, flag(v.wasFrozen),
        flag(v.ring), v.ringX, v.ringY, v.ringZ, v.ringScale,
        flag(v.throwing), v.boardX, v.boardY, v.boardZ, v.boardRx, v.boardRy,
        fl.x1, fl.y1, fl.z1, v.markOpacity,
        flag(v.printer), lookX, v.printerY, v.z, v.printerYaw, v.wheel, flag(v.bills)};
    std::transform(values.begin(), values.end(), f, [](double d) { return static_cast<float>(d); });
    // Clip time gathers across updates and is handed over once.
    v.clipAdvance = 0;
  }
  return n;
}

}  // namespace vz
