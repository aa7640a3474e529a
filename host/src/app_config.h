// The application's settings, fixed when the executable is built.
#pragma once
#include "feed.h"
#include "update_service.h"

namespace vorna {

inline constexpr char kProductName[] = "VORNA ZIVOR 3D";
inline constexpr char kVersion[] = "1.0.37";
// Names the per-user folders where the page's storage lives.
inline constexpr char kIdentifier[] = "org.vornazivor.vornazivor3d";

// The system and installer kind this build is published for; they pick the feed's platform entry.
inline BuildInfo build_info() { return {kVersion, "windows", "x86_64", "nsis"}; }

// Release builds: the endpoint and public key set in CMake. Test builds: a loopback feed and a
// test trust anchor (update_config_test.cpp).
UpdateConfig update_config();

}  // namespace vorna
