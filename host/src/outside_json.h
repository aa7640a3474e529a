// JSON that comes from outside the host (the update feed, the page's calls) is bounded in size
// and nesting before anything is built from it, so no later copy, dump or lookup can recurse
// without end.
#pragma once
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorna {

inline constexpr int kMaxJsonDepth = 16;

struct OutsideJsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws OutsideJsonError when the text is longer than max_bytes, opens more than kMaxJsonDepth
// nested arrays or objects, or is not JSON.
nlohmann::json parse_outside_json(std::string_view text, std::size_t max_bytes);

// The value when it is an integer within [low, high]; compared wide, so nothing wraps into range.
std::optional<int> bounded_integer(const nlohmann::json& value, int low, int high);

}  // namespace vorna
