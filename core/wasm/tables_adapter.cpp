// The tables as JSON text (see tables_adapter.h).
#include "tables_adapter.h"

#include <nlohmann/json.hpp>

#include "vz/camera.h"
#include "vz/coins.h"
#include "vz/events.h"
#include "vz/input.h"
#include "vz/rules.h"
#include "vz/session.h"
#include "vz/tube.h"
#include "vz/villains.h"

// Gathers the core's constants into one JSON object, built afresh on each call. nlohmann::json
// sorts the keys of an object, so the order written here is lost, while arrays keep theirs; that
// matters wherever an entry is chosen by its position.
std::string tablesJson() {
  using nlohmann::json;
  const vz::Tune& t = vz::TUNE;
  // A braced list of pairs that each start with a string becomes an object. The keys are written
  // by hand, so a new field of Tune stays out of the JSON until it is added here.
  json tune = {{"segLen", t.segLen}, {"startLen", t.startLen}, {"minLen", t.minLen}, {"safeNeck", t.safeNeck},
               {"safeTail", t.safeTail}, {"lenCap", t.lenCap}, {"girthMax", t.girthMax},
               {"girthPerCoin", t.girthPerCoin}, {"R", t.R}, {"speed", t.speed}, {"sprint", t.sprint},
               {"burnEvery", t.burnEvery}, {"turnRate", t.turnRate}, {"swim", t.swim}, {"sticky", t.sticky},
               {"biteR", t.biteR}, {"grazeAngle", t.grazeAngle}, {"comboMax", t.comboMax},
               {"comboGrace", t.comboGrace}, {"speedMineN", t.speedMineN}, {"speedMineWindow", t.speedMineWindow},
               {"speedMineDur", t.speedMineDur}, {"halvingEvery", t.halvingEvery}, {"halvingDur", t.halvingDur},
               {"closeCall", t.closeCall}, {"auditCap", t.auditCap}, {"dropLife", t.dropLife}};
  json pu = json::array();
  for (const auto& p : vz::PU) pu.push_back({{"id", p.id}, {"icon", p.icon}, {"name", p.name}, {"dur", p.dur}, {"c", p.c}});
  using vz::ZivorTube;
  json tube = {{"SUB", ZivorTube::SUB}, {"NR", ZivorTube::NR}, {"MAXR", ZivorTube::MAXR}};
  // The coin field's types in its order: the six coins, then gold.
  json coinTypes = json::array();
  // One shape for both sources, so GOLD carries the same four keys as the entries of COINS.
  auto addType = [&](const vz::CoinType& c) { coinTypes.push_back({{"n", c.n}, {"c", c.c}, {"rim", c.rim}, {"s", c.s}}); };
  for (const auto& c : vz::COINS) addType(c);
  // Appended last: with the six coins at 0 to 5, gold is entry 6.
  addType(vz::GOLD);
  json coin = {{"CAP", vz::CoinField::CAP}, {"CR", vz::CoinField::CR}};
  json crates = {{"MAX", vz::Crates::MAX}, {"FLOATS", vz::Frame::CRATE_FLOATS}};
  json views = json::array();
  for (const auto& v : vz::VIEWS)
    views.push_back({{"id", v.id}, {"name", v.name}, {"back", v.back}, {"up", v.up}, {"look", v.look}, {"fov", v.fov}});
  json kinds = json::array();
  for (const auto& k : vz::KINDS)
    kinds.push_back({{"key", k.key}, {"file", k.file}, {"color", k.color}, {"msg", k.msg}, {"pts", k.pts}, {"speed", k.speed}});
  json props = json::array();
  // The library is stored as a value that libraryName turns into text, so the page sees a name and
  // not a number.
  for (const auto& p : vz::PROPS) props.push_back({{"library", vz::libraryName(p.library)}, {"name", p.name}});
  json villain = {{"HEIGHT", vz::HEIGHT}, {"VR", vz::VR}, {"CAP", vz::Villains::CAP},
                  {"CLIPS", vz::CLIPS}, {"STATES", vz::VILLAIN_STATES}, {"FIELDS", vz::villainFieldNames()}};
  // STEER_MODES must keep the order of the SteerMode enum: SessionHandle::setInput takes a
  // position in it and casts that to the enum. With n entries the valid modes are 0 to n - 1, and
  // any other number is read as Keys.
  return json{{"TUNE", tune},
              {"KINDS", kinds},
              {"VILLAIN", villain},
              {"VIEWS", views},
              {"TUBE", tube},
              {"COIN_TYPES", coinTypes},
              {"COIN", coin},
              {"CRATES", crates},
              {"PU", pu},
              {"STATES", vz::STATES},
              {"EVENT_KINDS", vz::EVENT_KINDS},
              {"SOUNDS", vz::SOUNDS},
              {"PROPS", props},
              {"STORED_KEYS", vz::STORED_KEYS},
              {"STEER_MODES", vz::STEER_MODES},
              {"COMMANDS", vz::COMMANDS}}
      .dump();
}
