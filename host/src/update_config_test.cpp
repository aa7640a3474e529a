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
  return {.endpoints = {env("VORNA_TEST_FEED")},
          .pubkey = env("VORNA_TEST_PUBKEY"),
          .install_mode = InstallMode::Passive,
          .ca_file = env("VORNA_TEST_CA")};
}

}  // namespace vorna
