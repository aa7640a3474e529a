// The kinds of event the core hands the page, in one list the page reads through the tables: a kind
// the page has no handler for fails its tests, and an unknown kind is an error in scripted mode.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace vz {

inline constexpr std::array<std::string_view, 15> EVENT_KINDS = {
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
    "hud",         // the HUD's texts that changed
};

inline bool isEventKind(std::string_view kind) {
  return std::find(EVENT_KINDS.begin(), EVENT_KINDS.end(), kind) != EVENT_KINDS.end();
}

}  // namespace vz
