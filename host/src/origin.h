// The app's own origin: the custom scheme the page is served under.
#pragma once
#include <string_view>

namespace vorna {

inline constexpr std::string_view kScheme = "vorna";
inline constexpr std::string_view kOrigin = "vorna://app";
inline constexpr std::string_view kStartUrl = "vorna://app/index.html";

// True when a URL is on the app's own origin (the exact scheme and host, any path).
inline bool on_own_origin(std::string_view url) {
  return url.starts_with(kOrigin) && url.size() > kOrigin.size() && url[kOrigin.size()] == '/';
}

}  // namespace vorna
