// The replay record's byte layout, little-endian throughout:
//   header  "VZRP", format version, game version, world seed, world digest, run seed, start x z heading, length,
//           sensitivity, flags (bit 0: classic, bit 1: scripted), step count
//   steps   entries of consecutive equal steps: a flags byte (bit 0: a new dt follows; bits 1-2:
//           turn 0, +1, −1 or a raw double follows; bit 3: sprint; bit 4: an aim follows), the dt
//           (varint 0 and a raw double, or 1 + the zigzag change in whole microseconds), the aim
//           (zigzag change from the last aim), then the entry's step count
//   footer  state, score, mined, length, best combo, kills, coils, cuts, time, cause, digest
//   checksum 64-bit FNV-1a over everything before it
#include "vz/replay.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "vz/digest.h"

namespace vz {

namespace {

constexpr char kMagic[4] = {'V', 'Z', 'R', 'P'};
constexpr uint64_t kFormat = 1;
constexpr size_t kChecksumBytes = 8;
// kTurnMask covers the two turn bits in place, while kTurnRaw is the code after shifting down. The
// other flags are single bits, so a step's options combine in one byte.
constexpr uint8_t kNewDt = 1, kTurnShift = 1, kTurnMask = 3 << kTurnShift, kSprint = 1 << 3, kAim = 1 << 4;
constexpr uint8_t kTurnRaw = 3;
constexpr uint8_t kClassic = 1, kScripted = 2;
constexpr double kMicro = 1e6;

// Maps 0, -1, 1, -2 to 0, 1, 2, 3, so small changes of either sign stay short as varints. For -1
// the shift gives all ones but the last bit, and the xor with all ones leaves 1.
uint64_t zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

// A dt of whole microseconds is stored as a small change; anything else (1/60) as its bits.
std::optional<int64_t> micros(double dt) {
  // The reader rebuilds dt as k / kMicro, so only a value that survives this trip exactly may be
  // stored so. 0.016 gives 16000; 1/60 rounds to 16667, which divides back to another double and
  // is refused. The negated range test also turns away NaN.
  double k = std::round(dt * kMicro);
  if (!(k > 0 && k <= kMicro) || k / kMicro != dt) return std::nullopt;
  return static_cast<int64_t>(k);
}

uint64_t checksum(std::span<const uint8_t> bytes) {
  Digest d;
  d.add(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return d.value();
}

// Appends values to out in the forms Reader takes back. It checks no limits: text or counts that
// decode would refuse are written all the same.
class Writer {
 public:
  void byte(uint8_t b) { out.push_back(b); }
  void varint(uint64_t v) {
    // Seven bits at a time, lowest first, with the high bit set while more follow: 300 becomes
    // 0xAC 0x02.
    for (; v >= 0x80; v >>= 7) byte(static_cast<uint8_t>(v | 0x80));
    byte(static_cast<uint8_t>(v));
  }
  void integer(int64_t v) { varint(zigzag(v)); }
  void u64(uint64_t v) {
    // Shifting fixes the byte order whatever the machine's own is.
    for (int i = 0; i < 8; ++i) byte(static_cast<uint8_t>(v >> (8 * i)));
  }
  // The exact bits are kept, because a rounded input could send the replayed run another way.
  void f64(double v) { u64(__builtin_bit_cast(uint64_t, v)); }
  void text(const std::string& s) {
    varint(s.size());
    out.insert(out.end(), s.begin(), s.end());
  }
  std::vector<uint8_t> out;
};

// Reads until the first fault; after one, every read gives zero and `fault` says what broke.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> in) : in_(in) {}
  bool ok() const { return fault.empty(); }
  bool atEnd() const { return at_ == in_.size(); }
  uint8_t byte() {
    if (!ok()) return 0;
    if (at_ >= in_.size()) return fail("the record ends early"), 0;
    return in_[at_++];
  }
  uint64_t varint() {
    uint64_t v = 0;
    // Ten bytes at most, at shifts 0 to 63. After an earlier fault the loop does not run, and the
    // call to fail below it leaves the first fault in place.
    for (int shift = 0; shift < 64 && ok(); shift += 7) {
      uint8_t b = byte();
      v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    return fail("a number in the record runs on too long"), 0;
  }
  int64_t integer() { return unzigzag(varint()); }
  // A whole number in [lo, hi]; `what` names it in the fault.
  int64_t between(int64_t lo, int64_t hi, const char* what) {
    int64_t v = integer();
    // The zero given on a fault may itself lie outside [lo, hi], so callers must check ok() before
    // relying on the value.
    if (ok() && (v < lo || v > hi)) fail(std::string(what) + " is out of range"), v = 0;
    return v;
  }
  uint64_t u64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(byte()) << (8 * i);
    return v;
  }
  double f64(const char* what) {
    double v = __builtin_bit_cast(double, u64());
    if (ok() && !std::isfinite(v)) fail(std::string(what) + " is not a finite number"), v = 0;
    return v;
  }
  std::string text(const char* what) {
    uint64_t n = varint();
    if (!ok()) return {};
    // The length is held against the bytes left before the string is made, so a false length
    // cannot cause a large allocation. at_ never passes the end, so the subtraction cannot wrap.
    if (n > MAX_TEXT || n > in_.size() - at_) return fail(std::string(what) + " is too long"), std::string();
    std::string s(reinterpret_cast<const char*>(in_.data() + at_), n);
    at_ += n;
    return s;
  }
  void fail(const std::string& why) {
    // The first fault is kept, since the later ones mostly follow from it.
    if (ok()) fault = why;
  }
  std::string fault;

 private:
  std::span<const uint8_t> in_;
  size_t at_ = 0;
};

// Turns a stored digest back into the 16 lowercase digits that Digest::hex gives, so the two
// compare equal as text.
std::string hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// Each entry is coded against the one before it. last, lastMicros and lastAim must start and
// change here just as they do in readSteps, or the later entries decode to other values.
void writeSteps(Writer& w, const std::vector<StepRun>& steps) {
  StepInput last;
  int64_t lastMicros = 0;
  int32_t lastAim = 0;
  for (const StepRun& run : steps) {
    const StepInput& in = run.input;
    // The turns 0, 1 and -1 fit in the flags byte; another value costs eight more bytes.
    uint8_t turn = in.turn == 0 ? 0 : in.turn == 1 ? 1 : in.turn == -1 ? 2 : kTurnRaw;
    uint8_t flags = static_cast<uint8_t>(turn << kTurnShift);
    if (in.dt != last.dt) flags |= kNewDt;
    if (in.sprint) flags |= kSprint;
    if (in.aim) flags |= kAim;
    w.byte(flags);
    if (flags & kNewDt) {
      if (auto k = micros(in.dt)) {
        // Adding 1 keeps 0 free to announce a raw double. Going from 16000 to 17000 microseconds
        // is a change of 1000, zigzag 2000, stored as 2001.
        w.varint(1 + zigzag(*k - lastMicros));
        lastMicros = *k;
      } else {
        // lastMicros stays as it was, so the next whole-microsecond dt is still measured from the
        // last such one.
        w.varint(0);
        w.f64(in.dt);
      }
    }
    if (turn == kTurnRaw) w.f64(in.turn);
    if (in.aim) {
      w.integer(*in.aim - lastAim);
      // Carried over steps without an aim, so the next change counts from the last aim given.
      lastAim = *in.aim;
    }
    w.varint(run.count);
    last = in;
  }
}

// The entries until `stepCount` steps are read; each entry takes at least two bytes, so the list
// is bounded by the record's size as well as by the step count.
std::vector<StepRun> readSteps(Reader& r, uint64_t stepCount) {
  std::vector<StepRun> steps;
  StepInput last;
  int64_t lastMicros = 0;
  int32_t lastAim = 0;
  for (uint64_t total = 0; total < stepCount && r.ok();) {
    // Only dt can carry over from the previous entry; turn, sprint and aim are set afresh below.
    StepInput in = last;
    uint8_t flags = r.byte();
    if (flags & ~(kNewDt | kTurnMask | kSprint | kAim)) r.fail("a step has unknown flags");
    if (flags & kNewDt) {
      uint64_t code = r.varint();
      if (code == 0) {
        in.dt = r.f64("a step's dt");
      } else {
        // Undoes the writer's coding: 2001 less 1 is 2000, which unzigzags to 1000 and is added to
        // the last value.
        lastMicros += unzigzag(code - 1);
        in.dt = static_cast<double>(lastMicros) / kMicro;
      }
    }
    if (r.ok() && !(in.dt > 0 && in.dt <= MAX_STEP_DT)) r.fail("a step's dt is out of range");
    uint8_t turn = (flags & kTurnMask) >> kTurnShift;
    in.turn = turn == 0 ? 0 : turn == 1 ? 1 : turn == 2 ? -1 : r.f64("a step's turn");
    if (r.ok() && std::fabs(in.turn) > 1) r.fail("a step's turn is out of range");
    in.sprint = flags & kSprint;
    in.aim.reset();
    if (flags & kAim) {
      int64_t aim = lastAim + r.integer();
      if (r.ok() && std::abs(aim) > AIM_STEPS) r.fail("a step's aim is out of range");
      in.aim = lastAim = static_cast<int32_t>(aim);
    }
    uint64_t count = r.varint();
    // A count of zero would add an entry that plays no step. total is below stepCount inside the
    // loop, so the subtraction cannot wrap.
    if (r.ok() && (count == 0 || count > stepCount - total)) r.fail("the steps do not add up to the step count");
    // Leaves before the push, so a faulty entry never reaches the list.
    if (!r.ok()) break;
    steps.push_back({in, static_cast<uint32_t>(count)});
    total += count;
    last = in;
  }
  return steps;
}

}  // namespace

const char* gameVersion() { return VORNA_VERSION; }

// Clears the previous record and its problem, so one Recorder can serve run after run.
void Recorder::begin(const std::string& version, const RecordStart& start) {
  record_ = Record{};
  record_.gameVersion = version;
  record_.start = start;
  started_ = true;
  problem_.clear();
}

void Recorder::add(const StepInput& in) {
  // Once the limit is passed, later steps are dropped and write refuses, because a record missing
  // its last steps would not replay to the same end.
  if (!started_ || !problem_.empty()) return;
  if (record_.stepCount >= MAX_STEPS) {
    problem_ = "the run is too long to keep as a record";
    return;
  }
  ++record_.stepCount;
  auto& steps = record_.steps;
  // Equal steps in a row share one entry, and a full counter starts a new one.
  if (!steps.empty() && steps.back().input == in && steps.back().count < UINT32_MAX) ++steps.back().count;
  else steps.push_back({in, 1});
}

// why must be empty on entry: text already in it counts as a refusal. The summary goes into a
// copy, so the recorder's own record stays unchanged.
std::optional<std::vector<uint8_t>> Recorder::write(const RunSummary& summary, std::string& why) const {
  if (!started_) why = "no run has been played";
  else if (!problem_.empty()) why = problem_;
  else if (record_.start.worldSeed.size() > MAX_TEXT) why = "the world seed is too long to keep in a record";
  if (!why.empty()) return std::nullopt;
  Record r = record_;
  r.summary = summary;
  return encode(r);
}

// decode reads the fields in this same order, so a change to one needs the same change in the
// other, and a new kFormat if old records should be told apart.
std::vector<uint8_t> encode(const Record& rec) {
  Writer w;
  for (char c : kMagic) w.byte(static_cast<uint8_t>(c));
  w.varint(kFormat);
  w.text(rec.gameVersion);
  const RecordStart& s = rec.start;
  w.text(s.worldSeed);
  // Digests are held as hexadecimal text but stored as eight bytes.
  w.u64(std::strtoull(s.worldDigest.c_str(), nullptr, 16));
  w.f64(s.runSeed);
  w.f64(s.x);
  w.f64(s.z);
  w.f64(s.heading);
  w.integer(s.len);
  w.f64(s.sens);
  w.byte((s.classic ? kClassic : 0) | (s.scripted ? kScripted : 0));
  w.varint(rec.stepCount);
  writeSteps(w, rec.steps);
  const RunSummary& m = rec.summary;
  w.text(m.state);
  for (int v : {m.score, m.mined, m.len, m.bestCombo, m.kills, m.coils, m.cuts}) w.integer(v);
  w.f64(m.time);
  w.text(m.cause);
  w.u64(std::strtoull(m.digest.c_str(), nullptr, 16));
  // The argument is worked out before u64 appends anything, so the checksum covers what precedes
  // it and not itself.
  w.u64(checksum(w.out));
  // out is a member of w and not a local variable, so without the move it would be copied.
  return std::move(w.out);
}

// Checks run from the outside in: size, mark, format, checksum, then the fields. A refusal returns
// no record and a reason; a success returns the record and an empty reason.
Decoded decode(std::span<const uint8_t> bytes, const std::string& version) {
  auto refuse = [](std::string why) { return Decoded{std::nullopt, std::move(why)}; };
  if (bytes.size() > MAX_RECORD_BYTES)
    return refuse("the record is too large (" + std::to_string(bytes.size()) + " bytes; at most " +
                  std::to_string(MAX_RECORD_BYTES) + ")");
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return refuse("not a replay record (no VZRP mark at its start)");
  Reader r(bytes.subspan(sizeof kMagic));
  // Read ahead of the checksum, so a record of another format is refused by its version and not
  // reported as damaged.
  uint64_t format = r.varint();
  if (r.ok() && format != kFormat)
    return refuse("a replay of format version " + std::to_string(format) + "; this game reads version " +
                  std::to_string(kFormat));
  // At least 13 bytes: the mark, one byte of format and the checksum. This also keeps the
  // subtraction below from wrapping.
  if (bytes.size() < sizeof kMagic + kChecksumBytes + 1) return refuse("the record is cut short");
  auto body = bytes.subspan(0, bytes.size() - kChecksumBytes);
  Reader tail(bytes.subspan(body.size()));
  if (tail.u64() != checksum(body)) return refuse("the record is damaged or cut short (its checksum does not match)");

  // The new reader ends where the checksum begins, so no field can run into it. The varint skipped
  // next is the format, already checked.
  r = Reader(body.subspan(sizeof kMagic));
  r.varint();
  Record rec;
  rec.gameVersion = r.text("the game version");
  if (r.ok() && rec.gameVersion != version)
    return refuse("a replay of game version " + rec.gameVersion + "; this is version " + version);
  RecordStart& s = rec.start;
  s.worldSeed = r.text("the world seed");
  s.worldDigest = hex(r.u64());
  s.runSeed = r.f64("the run seed");
  s.x = r.f64("the start point");
  s.z = r.f64("the start point");
  s.heading = r.f64("the start heading");
  s.len = static_cast<int>(r.between(1, 1 << 20, "the start length"));
  s.sens = r.f64("the steering sensitivity");
  uint8_t flags = r.byte();
  if (flags & ~(kClassic | kScripted)) r.fail("the record has unknown options");
  s.classic = flags & kClassic;
  s.scripted = flags & kScripted;
  rec.stepCount = r.varint();
  // Tested before the steps are read, so readSteps works with a bounded count.
  if (r.ok() && rec.stepCount > MAX_STEPS)
    return refuse("the record claims " + std::to_string(rec.stepCount) + " steps; a record holds at most " +
                  std::to_string(MAX_STEPS));
  rec.steps = readSteps(r, rec.stepCount);
  RunSummary& m = rec.summary;
  m.state = r.text("the state");
  // The numbers travel as 64-bit integers, so these bounds keep the cast to int from changing
  // them.
  constexpr int64_t kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  for (int* v : {&m.score, &m.mined, &m.len, &m.bestCombo, &m.kills, &m.coils, &m.cuts})
    *v = static_cast<int>(r.between(kMin, kMax, "a summary number"));
  m.time = r.f64("the run time");
  m.cause = r.text("the cause of death");
  m.digest = hex(r.u64());
  if (r.ok() && !r.atEnd()) r.fail("the record has bytes after its summary");
  // One test is enough for the fields above, because after a fault the reader gives zeros and
  // keeps its first message.
  if (!r.ok()) return refuse("the record is malformed: " + r.fault);
  return {std::move(rec), {}};
}

}  // namespace vz
