// The update service: asks the feed for a newer signed build, downloads and verifies it, and
// turns it into an installer command.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "feed.h"
#include "installer.h"

namespace vorna {

struct UpdateConfig {
  std::vector<std::string> endpoints;  // HTTPS only
  std::string pubkey;                  // Base64 of the whole minisign public-key file
  InstallMode install_mode = InstallMode::Passive;
  std::string ca_file;                 // extra trust anchors; empty in release builds
  long feed_timeout_s = 60;            // whole transfers, however they trickle
  long download_timeout_s = 30 * 60;
};

// What the check offers the page.
struct Offer {
  std::string version;
  std::string current_version;
  std::optional<std::string> date;
  std::optional<std::string> notes;
  nlohmann::json raw_json;
  Target target;
};

inline constexpr std::size_t kMaxInstallerBytes = std::size_t{512} << 20;

class UpdateService {
 public:
  UpdateService(UpdateConfig config, BuildInfo build);

  // Nothing when no newer version is published. Blocks on the network.
  std::optional<Offer> check() const;

  // The installer's bytes, only once their signature holds. Blocks on the network.
  std::vector<std::uint8_t> download(const Offer& offer) const;

  // Writes the verified installer into a temporary folder and gives the command that starts it.
  Handover prepare_install(std::span<const std::uint8_t> verified, const std::vector<std::string>& game_args) const;

 private:
  // The first feed an endpoint gives, in the configured order; nothing on 204.
  std::optional<Feed> fetch_feed() const;

  UpdateConfig config_;
  BuildInfo build_;
};

}  // namespace vorna
