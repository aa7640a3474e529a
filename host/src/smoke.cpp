#include "smoke.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>

namespace vorna {
namespace {

using Clock = std::chrono::system_clock;

// Waits for two more animation frames, so the menu's first full frame has been drawn, then
// reports when the page painted first and when the menu was on screen, from the host's start, and
// when each of the page's boot stages ended, from the page's start.
constexpr char kDrawnTiming[] = R"JS(
  await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));
  const paint = performance.getEntriesByName('first-contentful-paint')[0];
  return JSON.stringify({origin: performance.timeOrigin, now: performance.now(), paint: paint ? paint.startTime : null, boot: window.game?.bootTimes ?? null});
)JS";

void report_timing(const std::optional<std::string>& text, Clock::time_point started) {
  auto t = nlohmann::json::parse(text.value_or("{}"), nullptr, false);
  if (!t.is_object()) t = nlohmann::json::object();
  double origin = t.value("origin", 0.0) - std::chrono::duration<double, std::milli>(started.time_since_epoch()).count();
  if (t["paint"].is_number())
    std::printf("smoke: first frame %.0f ms after start\n", origin + t["paint"].get<double>());
  else
    std::printf("smoke: the page reported no first-paint time\n");
  std::printf("smoke: menu drawn %.0f ms after start\n", origin + t.value("now", 0.0));
  if (t["boot"].is_object()) std::printf("smoke: boot stages, ms from the page's start: %s\n", t["boot"].dump().c_str());
}

}  // namespace

void watch_for_menu(Shell& shell, std::string png_path, Clock::time_point started) {
  struct State {
    std::string last = "(no state yet)";
    bool asking = false;  // a question to the page is open
    bool menu = false;    // reached; now waiting for it to be drawn and shot
    bool finished = false;
  };
  auto state = std::make_shared<State>();
  auto shoot = [&shell, png_path, started, state](std::optional<std::string> timing) {
    report_timing(timing, started);
    shell.snapshot(png_path, [&shell, png_path, state](std::string error) {
      state->finished = true;
      if (!error.empty()) std::fprintf(stderr, "smoke: %s\n", error.c_str());
      else std::printf("smoke: menu reached; screenshot %s\n", png_path.c_str());
      std::fflush(stdout);
      shell.quit(error.empty() ? 0 : 1);
    });
  };
  every(100, [&shell, started, state, shoot] {
    if (state->finished) return false;
    if (Clock::now() - started > kSmokeTimeout) {
      std::fprintf(stderr, "smoke: %s within %lld s; the page's state was \"%s\"\n",
                   state->menu ? "the menu was not drawn" : "the page did not reach its menu",
                   static_cast<long long>(kSmokeTimeout.count()), state->last.c_str());
      shell.quit(1);
      return false;
    }
    if (state->asking || state->menu) return true;
    state->asking = true;
    shell.evaluate("return document.body?.dataset.state ?? ''", [&shell, started, state, shoot](std::optional<std::string> s) {
      state->asking = false;
      state->last = s.value_or("(no answer)");
      if (state->last != "menu") return;
      state->menu = true;
      std::printf("smoke: menu state %lld ms after start\n", static_cast<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count()));
      shell.evaluate(kDrawnTiming, shoot);
    });
    return true;
  });
}

}  // namespace vorna
