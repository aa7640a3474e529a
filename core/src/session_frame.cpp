// The events the session hands the page, and the HUD's texts whenever one of them changes.
#include <algorithm>
#include <cmath>

#include "vz/events.h"
#include "vz/session.h"

namespace vz {

using nlohmann::json;

// Appends to the queue, so events leave in the order they were emitted; the argument is moved
// from.
void Session::emit(Event e) { events_.push_back(std::move(e)); }

namespace {

// "GHOST +120", "GHOST −40", "GHOST ±0"; no ghost: empty.
std::string ghostText(std::optional<long long> lead) {
  // An empty text, rather than no text at all, lets a lead shown before be cleared.
  if (!lead) return "";
  std::string sign = *lead > 0 ? "+" : *lead < 0 ? "−" : "±";
  return "GHOST " + sign + std::to_string(*lead < 0 ? -*lead : *lead);
}

}  // namespace

// The HUD's texts; only those whose values differ from the last ones handed over go out.
void Session::packHud(const Run& run) {
  unsigned powerUps = 0;
  // Bit i stands for PU[i], so comparing one integer detects a power-up switching on or off.
  for (size_t i = 0; i < PU.size(); ++i)
    if (run.on(static_cast<int>(i))) powerUps |= 1u << i;
  const Score& score = run.score;
  const ZivorSim& sim = run.sim;
  // The best follows the running score once that passes the stored one. Girth becomes a rounded
  // percentage over 1, so 1.25 gives 25, and -1 means no percentage is shown.
  HudValues now{score.score, static_cast<long long>(std::floor(std::max<double>(profile.stats.bestScore, score.score))),
                sim.len, sim.girth > 1.001 ? static_cast<int>(std::floor((sim.girth - 1) * 100 + 0.5)) : -1,
                score.mined, score.combo, score.speedT > 0, score.halving > 0, powerUps, std::nullopt};
  if (const Run* g = ghost(); g && state != State::Watch) now.ghostLead = static_cast<long long>(score.score) - g->score.score;
  const HudValues* was = lastHud_ ? &*lastHud_ : nullptr;
  if (was && *was == now) return;
  // With nothing handed over yet, every field counts as changed, so the first event is complete.
  auto differs = [&](auto HudValues::*field) { return !was || was->*field != now.*field; };
  HudEvent changed;
  if (differs(&HudValues::score)) changed.score = std::to_string(now.score);
  if (differs(&HudValues::best)) changed.best = std::to_string(now.best);
  // Length and girth share one text, so a change in either rebuilds it: 40 and 25 give "40 +25%".
  if (differs(&HudValues::len) || differs(&HudValues::girthPercent)) {
    std::string len = std::to_string(now.len);
    if (now.girthPercent >= 0) len.append(" +").append(std::to_string(now.girthPercent)).append("%");
    changed.len = len;
  }
  if (differs(&HudValues::mined)) changed.mined = std::to_string(now.mined);
  if (differs(&HudValues::combo)) changed.combo = std::string("x").append(std::to_string(now.combo));
  if (differs(&HudValues::speedmine)) changed.speedmine = now.speedmine;
  if (differs(&HudValues::halving)) changed.halving = now.halving;
  if (differs(&HudValues::ghostLead)) changed.ghost = ghostText(now.ghostLead);
  if (differs(&HudValues::powerUps)) {
    // The optional is filled even when no power-up is on: an empty list clears the tiles, an
    // absent one means no change.
    auto& tiles = changed.pus.emplace();
    for (size_t i = 0; i < PU.size(); ++i)
      if (powerUps & (1u << i)) tiles.push_back({PU[i].icon, PU[i].c, i});
  }
  emit(std::move(changed));
  lastHud_ = now;
}

}  // namespace vz
