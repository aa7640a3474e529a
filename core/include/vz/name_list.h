// What an X-macro list of names expands to: an enum's entries, and the same names as text, in order.
#pragma once

#include <string_view>

#define VZ_ENUM_ENTRY(name) name,
#define VZ_NAME_ENTRY(name) std::string_view(#name),
