// The props the valley is dressed with. One list makes both the names the world places them by and
// the names the page looks them up by in its libraries (through the tables): a prop the page does
// not hold fails its tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vz/name_list.h"

namespace vz {

// The libraries props are placed from; puffFar holds the puff trees, lighter, for the wooded rim.
#define VZ_PROP_LIBRARIES(X) X(city) X(casino) X(nature) X(animals) X(puff) X(puffFar)

// Every prop the world places, by the library it comes from.
#define VZ_PROPS(X)                                                                                       \
  X(city, Fountain_03) X(city, Palm_03) X(city, Spotlight_02) X(city, Bus_Stop_02) X(city, Trash_Can_06)  \
  X(city, Car_06) X(city, Car_13) X(city, Car_16) X(city, Car_19) X(city, Futuristic_Car_1) X(city, Van) \
  X(city, Billboard_2x1_03) X(city, Billboard_2x1_05) X(city, Billboard_4x1_03) X(city, Billboard_4x1_04) \
  X(city, Eco_Building_Slope) X(city, Eco_Building_Terrace) X(city, Eco_Building_Grid)                   \
  X(city, Regular_Building_TwistedTower_Large)                                                           \
  X(casino, ATM_01) X(casino, SafeBox_01) X(casino, Flower_03)                                           \
  X(nature, CommonTree_1) X(nature, CommonTree_2) X(nature, CommonTree_3) X(nature, CommonTree_4)        \
  X(nature, CommonTree_5) X(nature, Bush_Common) X(nature, Bush_Common_Flowers) X(nature, Flower_3_Group) \
  X(nature, Flower_4_Group) X(nature, Grass_Common_Tall) X(nature, Grass_Wispy_Tall) X(nature, Clover_1) \
  X(nature, Fern_1) X(nature, Mushroom_Common) X(nature, Rock_Medium_1) X(nature, Rock_Medium_2)         \
  X(nature, Rock_Medium_3)                                                                               \
  X(animals, deer) X(animals, horse) X(animals, chicken) X(animals, dog)                                 \
  X(puff, puff0) X(puff, puff1) X(puff, puff2) X(puff, puff3) X(puff, puff4) X(puff, puff5)

enum class PropLibrary : uint8_t { VZ_PROP_LIBRARIES(VZ_ENUM_ENTRY) };
inline constexpr std::array PROP_LIBRARIES = {VZ_PROP_LIBRARIES(VZ_NAME_ENTRY)};
inline constexpr std::string_view libraryName(PropLibrary l) { return PROP_LIBRARIES[static_cast<size_t>(l)]; }

enum class Prop : uint8_t {
#define VZ_PROP_ENUM(library, name) name,
  VZ_PROPS(VZ_PROP_ENUM)
#undef VZ_PROP_ENUM
};

struct PropName {
  PropLibrary library;
  std::string_view name;
};
inline constexpr std::array PROPS = {
#define VZ_PROP_NAME(library, name) PropName{PropLibrary::library, #name},
    VZ_PROPS(VZ_PROP_NAME)
#undef VZ_PROP_NAME
};
inline constexpr const PropName& propName(Prop p) { return PROPS[static_cast<size_t>(p)]; }

}  // namespace vz
