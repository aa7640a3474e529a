// The update feed: what the endpoint answers, and how this build picks its installer from it.
#pragma once
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "semver.h"

namespace vorna {

struct UpdateError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where an installer is and what signs it.
struct Target {
  std::string url;
  std::string signature;  // Base64 of the whole minisign signature file
};

struct Feed {
  std::string version;
  Version parsed_version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::optional<std::map<std::string, Target>> platforms;
  std::optional<std::string> url, signature;
  nlohmann::json document;  // the whole feed, bounded in size and depth
};

inline constexpr std::size_t kMaxFeedBytes = 1 << 20;

// What the running build is; it fills the endpoint placeholders and names its platform keys.
struct BuildInfo {
  std::string version;
  std::string target;       // operating system
  std::string arch;
  std::string bundle_type;  // installer kind the build was packaged with, or "unknown"
};

// Throws UpdateError naming the field that is missing or malformed, or why the whole is refused.
Feed parse_feed(std::string_view body);

// RFC 3339 date-time, e.g. 2026-12-15T02:20:23.5+01:00.
bool valid_rfc3339(std::string_view text);

// Platform keys in the order they are tried. Windows: installer-specific first, then the plain
// one; Linux: the plain one.
std::vector<std::string> platform_keys(const BuildInfo& build);

// Throws UpdateError naming the missing key or field.
Target pick_target(const Feed& feed, std::span<const std::string> keys);

// Replaces {{current_version}}, {{target}}, {{arch}} and {{bundle_type}}, plain or percent-encoded.
std::string fill_placeholders(std::string url, const BuildInfo& build);

}  // namespace vorna
