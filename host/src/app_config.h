// The application's settings, fixed when the executable is built.
#pragma once
#include "feed.h"
#include "update_service.h"

namespace vorna {

inline constexpr char kProductName[] = "VORNA ZIVOR 3D";
inline constexpr char kVersion[] = VORNA_VERSION;
// Names the per-user folders where the page's storage lives.
inline constexpr char kIdentifier[] = "org.vornazivor.vornazivor3d";

#ifdef _WIN32
inline constexpr char kTarget[] = "windows";
#else
inline constexpr char kTarget[] = "linux";
#endif

// Release builds: the endpoint and public key set in CMake. Test builds: a loopback feed and a
// test trust anchor (update_config_test.cpp).
UpdateConfig update_config();

// The system this build is for and its installer kind; they pick the feed's platform entry and
// how an update is applied. Windows builds are published as NSIS installers; on Linux the kind
// is the mark the package left beside the program, if any. Test builds may play Windows.
BuildInfo build_info(const std::filesystem::path& program);

inline BuildInfo build_for(const std::string& target, const std::filesystem::path& program) {
  return {kVersion, target, "x86_64", target == "windows" ? "nsis" : installed_bundle_type(program)};
}

}  // namespace vorna
