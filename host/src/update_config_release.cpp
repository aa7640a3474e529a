/*
 * Supplies update settings with one endpoint and an empty certificate file, and describes the
 * program for the target kTarget.
 */
#include "app_config.h"

namespace vorna {

UpdateConfig update_config() {
  return {.endpoints = {VORNA_UPDATE_ENDPOINT},
          .pubkey = VORNA_UPDATE_PUBKEY,
          .install_mode = InstallMode::Passive,
          .ca_file = {}};  // the system's trust anchors
}

BuildInfo build_info(const std::filesystem::path& program) {
  return build_for(kTarget, program);
}

}  // namespace vorna
