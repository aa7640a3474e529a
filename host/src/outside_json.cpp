/*
 * Parses JSON text under a byte limit and a nesting limit, then narrows numbers taken from it to
 * int. Size is checked before the parser runs, depth while it runs and syntax once it has ended.
 */
#include "outside_json.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace vorna {

nlohmann::json parse_outside_json(std::string_view text, std::size_t max_bytes) {
  using nlohmann::json;
  if (text.size() > max_bytes) throw OutsideJsonError("it is larger than " + std::to_string(max_bytes) + " bytes");
  struct TooDeep {};
  // The callback sees how many containers are open before each new one; the parse stops at the
  // first that would go too deep.
  auto bounded = [](int depth, json::parse_event_t event, json&) {
    // The outermost container arrives with depth 0, so with a limit of 16 the sixteenth nested one
    // (depth 15) passes and the seventeenth (depth 16) throws.
    if (depth >= kMaxJsonDepth && (event == json::parse_event_t::object_start || event == json::parse_event_t::array_start))
      throw TooDeep{};
    return true;
  };
  json doc;
  try {
    doc = json::parse(text, bounded, false);
  } catch (const TooDeep&) {
    throw OutsideJsonError("it is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  }
  if (doc.is_discarded()) throw OutsideJsonError("it is not JSON");
  return doc;
}

std::optional<int> bounded_integer(const nlohmann::json& value, int low, int high) {
  if (!value.is_number_integer()) return std::nullopt;
  // An unsigned value above the int64 range would turn negative in the next read:
  // 18446744073709551615 would become -1 and pass a range that holds -1. Raising a negative high
  // to 0 keeps the cast from making it a huge limit.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::max(high, 0)))
    return std::nullopt;
  auto wide = value.get<std::int64_t>();
  return wide >= low && wide <= high ? std::optional(static_cast<int>(wide)) : std::nullopt;
}

}  // namespace vorna
