#include "smoke.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>

namespace vorna {
namespace {

using Clock = std::chrono::system_clock;

double ms_since_epoch(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

// When the page painted first and when its menu came, relative to the host's start.
void report_timing(Shell& shell, Clock::time_point started, std::function<void()> then) {
  shell.evaluate(
      "JSON.stringify({origin: performance.timeOrigin, now: performance.now(),"
      " paint: performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? null})",
      [started, then](std::optional<std::string> text) {
        auto t = nlohmann::json::parse(text.value_or("{}"), nullptr, false);
        double origin = t.value("origin", 0.0) - ms_since_epoch(started);
        if (t.is_object() && t["paint"].is_number())
          std::printf("smoke: first frame %.0f ms after start\n", origin + t["paint"].get<double>());
        else
          std::printf("smoke: the page reported no first-paint time\n");
        std::printf("smoke: menu %.0f ms after start\n", origin + t.value("now", 0.0));
        then();
      });
}

}  // namespace

void watch_for_menu(Shell& shell, std::string png_path, Clock::time_point started) {
  struct State {
    std::string last = "(no state yet)";
    bool waiting = false;  // for an answer from the page
  };
  auto state = std::make_shared<State>();
  every(100, [&shell, png_path, started, state] {
    if (Clock::now() - started > kSmokeTimeout) {
      std::fprintf(stderr, "smoke: the page did not reach its menu within %lld s; its state was \"%s\"\n",
                   static_cast<long long>(kSmokeTimeout.count()), state->last.c_str());
      shell.quit(1);
      return false;
    }
    if (state->waiting) return true;
    state->waiting = true;
    shell.evaluate("document.body?.dataset.state ?? ''", [&shell, png_path, started, state](std::optional<std::string> s) {
      state->last = s.value_or("(no answer)");
      if (state->last != "menu") {
        state->waiting = false;
        return;
      }
      report_timing(shell, started, [&shell, png_path] {
        // one more moment so the menu's first frames are drawn
        every(500, [&shell, png_path] {
          shell.snapshot(png_path, [&shell, png_path](std::string error) {
            if (!error.empty()) std::fprintf(stderr, "smoke: %s\n", error.c_str());
            else std::printf("smoke: menu reached; screenshot %s\n", png_path.c_str());
            std::fflush(stdout);
            shell.quit(error.empty() ? 0 : 1);
          });
          return false;
        });
      });
    });
    return true;
  });
}

}  // namespace vorna
