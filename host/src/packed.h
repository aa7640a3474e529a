// Tables generated at build time by vorna-pack.
#pragma once
#include "content.h"

namespace vorna::packed {

extern const PackedTable content;  // the page
extern const PackedTable icons;    // window icons, PNG

// Where each table's compressed bytes lie in memory.
extern const std::span<const std::uint8_t> content_pack, icons_pack;

}  // namespace vorna::packed
