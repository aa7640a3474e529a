// The kinds of event the core hands the page, in one list the page reads through the tables: a kind
// the page has no handler for fails its tests, and an unknown kind is an error in scripted mode.
#pragma once

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "vz/sounds.h"

namespace vz {

inline constexpr std::array<std::string_view, 16> EVENT_KINDS = {
    "state",  // the session's state changed
    "menu",   // fill the menu's options
    "store",  // write a stored value
    "banner", "toast", "sound",
    "combo",       // the sound module's combo
    "audio",       // sound and music switched on or off
    "musicPause",  // the music sequencer holds or goes on
    "gfx",         // the graphics level in force
    "hint",        // show the controls hint
    "over",        // fill the game-over card
    "fps",         // the frame-rate meter's text
    "viewname",    // the camera view's name
    "watch",       // the replay being watched: its length, pause and speed
    "hud",         // the HUD's texts that changed
};

inline bool isEventKind(std::string_view kind) {
  return std::find(EVENT_KINDS.begin(), EVENT_KINDS.end(), kind) != EVENT_KINDS.end();
}


// One thing for the page to do, in order: {"kind": ..., ...}.
using Event = nlohmann::json;

inline constexpr const char* DEFAULT_BANNER = "#ffe36b";

inline Event bannerEvent(const std::string& text, int ms, const std::string& color) {
  return {{"kind", "banner"}, {"text", text}, {"ms", ms}, {"color", color}};
}

// `t`: the run time it sounds at; `combo`: the combo then, for the chime's pitch.
inline Event soundEvent(Sound sound, nlohmann::json args, double t, int combo) {
  return {{"kind", "sound"}, {"name", soundName(sound)}, {"args", std::move(args)}, {"t", t}, {"combo", combo}};
}

inline Event toastEvent(const std::string& text, double x, double y, double z, std::string_view color) {
  return {{"kind", "toast"}, {"text", text}, {"x", x}, {"y", y}, {"z", z}, {"color", color}};
}

}  // namespace vz
