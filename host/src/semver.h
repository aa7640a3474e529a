// Semantic versions (MAJOR.MINOR.PATCH[-pre][+build]) and their order.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // dot-separated pre-release identifiers; build metadata is dropped
};

std::optional<Version> parse_version(std::string_view text);

// Precedence as semantic versioning defines it: a pre-release sorts before its release.
std::strong_ordering compare(const Version& a, const Version& b);

}  // namespace vorna
