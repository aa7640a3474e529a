// The events the core hands the page, oldest first: each kind a small struct, in one list the page
// reads through the tables. A kind the page has no handler for fails its tests, and an unknown kind
// is an error in scripted mode. They cross as JSON (toJson), and only in the frames that hold any.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "vz/sounds.h"

namespace vz {

struct StateEvent {
  std::string_view state;  // a name of STATES
};
struct MenuEvent {
  double sens;
  bool music, sound, ghost;
  std::string gfx;
};
struct StoreEvent {
  std::string key, value;  // the value's stored text
};
struct BannerEvent {
  std::string text;
  int ms;
  std::string color;
};
struct ToastEvent {
  std::string text;
  double x, y, z;
  std::string color;
};
// `t`: the run time it sounds at; `combo`: the combo as that step began, the coin chime's pitch
// (the step's coins raise the combo after their chimes).
struct SoundEvent {
  Sound sound;
  std::vector<int> args;
  double t;
  int combo;
};
struct AudioEvent {
  bool sound, music;
};
struct MusicPauseEvent {
  bool paused;
};
struct GfxEvent {
  std::string level;
};
struct HintEvent {};
// One line of the game-over card: what, how much, and whether it is a new record.
struct OverRow {
  std::string label, value;
  bool record;
};
struct OverEvent {
  std::string sub;
  int score;
  bool newBest;
  std::vector<OverRow> rows;
  std::string achs;  // the achievements of the run, in one line
};
struct FpsEvent {
  std::string text;
};
struct ViewNameEvent {
  std::string name;
};
// The replay being watched: its valley, length, pause and speed.
struct WatchEvent {
  std::string seed;
  double duration;
  bool paused;
  double speed;
};
// A power-up tile of the HUD: its icon, colour and index in PU.
struct HudTile {
  std::string_view icon, c;
  size_t i;
};
// The HUD's texts; only those that changed are set.
struct HudEvent {
  std::optional<std::string> score, best, len, mined, combo, ghost;
  std::optional<bool> speedmine, halving;
  std::optional<std::vector<HudTile>> pus;
};

// One list makes the kinds' names, in the order of Event's alternatives.
#define VZ_EVENTS(X)                                                                                  \
  X(state, StateEvent)               /* the session's state changed */                                \
  X(menu, MenuEvent)                 /* fill the menu's options */                                    \
  X(store, StoreEvent)               /* write a stored value */                                       \
  X(banner, BannerEvent) X(toast, ToastEvent) X(sound, SoundEvent)                                    \
  X(audio, AudioEvent)               /* sound and music switched on or off */                         \
  X(musicPause, MusicPauseEvent)     /* the music sequencer holds or goes on */                       \
  X(gfx, GfxEvent)                   /* the graphics level in force */                                \
  X(hint, HintEvent)                 /* show the controls hint */                                     \
  X(over, OverEvent)                 /* fill the game-over card */                                    \
  X(fps, FpsEvent)                   /* the frame-rate meter's text */                                \
  X(viewname, ViewNameEvent)         /* the camera view's name */                                     \
  X(watch, WatchEvent)               /* the replay being watched: its length, pause and speed */      \
  X(hud, HudEvent)                   /* the HUD's texts that changed */

// One thing for the page to do.
using Event = std::variant<StateEvent, MenuEvent, StoreEvent, BannerEvent, ToastEvent, SoundEvent, AudioEvent,
                           MusicPauseEvent, GfxEvent, HintEvent, OverEvent, FpsEvent, ViewNameEvent, WatchEvent,
                           HudEvent>;

#define VZ_EVENT_NAME(name, Type) std::string_view(#name),
inline constexpr std::array EVENT_KINDS = {VZ_EVENTS(VZ_EVENT_NAME)};
#undef VZ_EVENT_NAME

namespace detail {
enum class EventIndex : size_t {
#define VZ_EVENT_INDEX(name, Type) name,
  VZ_EVENTS(VZ_EVENT_INDEX)
#undef VZ_EVENT_INDEX
};
#define VZ_EVENT_CHECK(name, Type)                                                                     \
  static_assert(std::is_same_v<std::variant_alternative_t<static_cast<size_t>(EventIndex::name), Event>, Type>, \
                "Event's alternatives follow VZ_EVENTS");
VZ_EVENTS(VZ_EVENT_CHECK)
#undef VZ_EVENT_CHECK
}  // namespace detail
static_assert(EVENT_KINDS.size() == std::variant_size_v<Event>);

inline std::string_view kindOf(const Event& e) { return EVENT_KINDS[e.index()]; }

// What the page reads: {"kind": ..., and the event's fields}.
nlohmann::json toJson(const Event& e);

inline constexpr const char* DEFAULT_BANNER = "#ffe36b";

}  // namespace vz
