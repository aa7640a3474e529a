// Tables generated at build time by vorna-pack.
#pragma once
#include "content.h"

namespace vorna::packed {

extern const PackedTable content;  // the page
extern const PackedTable icons;    // window icons, PNG

}  // namespace vorna::packed
