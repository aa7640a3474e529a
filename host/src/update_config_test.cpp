// Only in the test build of the host: the end-to-end tests serve a feed on 127.0.0.1 with a
// certificate authority and signing key they make themselves, and pass them in here.
#include <cstdlib>

#include "app_config.h"

namespace vorna {
namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

UpdateConfig update_config() {
  UpdateConfig config{.endpoints = {env("VORNA_TEST_FEED")},
                      .pubkey = env("VORNA_TEST_PUBKEY"),
                      .install_mode = InstallMode::Passive,
                      .ca_file = env("VORNA_TEST_CA")};
  // a trickling server is given up on in a test's time
  if (std::string limit = env("VORNA_TEST_TIMEOUT_S"); !limit.empty())
    config.feed_timeout_s = config.download_timeout_s = std::stol(limit);
  return config;
}

// VORNA_TEST_TARGET=windows runs the Windows installer path here.
BuildInfo build_info(const std::filesystem::path& program) {
  std::string target = env("VORNA_TEST_TARGET");
  return build_for(target.empty() ? kTarget : target, program);
}

}  // namespace vorna
