#include "app_config.h"

namespace vorna {

UpdateConfig update_config() {
  return {.endpoints = {VORNA_UPDATE_ENDPOINT},
          .pubkey = VORNA_UPDATE_PUBKEY,
          .install_mode = InstallMode::Passive,
          .ca_file = {}};  // the system's trust anchors
}

}  // namespace vorna
