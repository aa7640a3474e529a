// The update service: asks the feed for a newer signed build, downloads and verifies it, and
// turns it into an installer command.
#pragma once
#include <cstdint>
#include <filesystem>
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

// The installer kind named by the file "bundle-type" beside the program, which a package or
// installer leaves there; "unknown" when there is none or it names no kind we know.
std::string installed_bundle_type(const std::filesystem::path& program);

class UpdateService {
 public:
  UpdateService(UpdateConfig config, BuildInfo build);

  // Nothing when no newer version is published. Blocks on the network.
  std::optional<Offer> check() const;

  // The installer's bytes, only once their signature holds. Blocks on the network.
  std::vector<std::uint8_t> download(const Offer& offer) const;

  // Turns the verified bytes into what starts the update. self: this game's program and arguments.
  // Windows: the installer, written into a temporary folder. Linux: the game again, from the
  // archived folder swapped in for the installed one.
  Handover prepare_install(std::span<const std::uint8_t> verified, const Command& self) const;

  // Installed by the system's package manager, which alone may replace it.
  bool package_managed() const;

 private:
  // The first feed an endpoint gives, in the configured order; nothing on 204.
  std::optional<Feed> fetch_feed() const;

  UpdateConfig config_;
  BuildInfo build_;
};

}  // namespace vorna
