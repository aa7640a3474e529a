/*
 * Carries an update from feed to handover in three steps the caller runs in order. check compares
 * the feed's version with the running one and returns an offer holding the chosen target; download
 * fetches that target and verifies its signature; prepare_install turns the verified bytes into a
 * command. The methods are const and share just the configuration and build info, so the offer and
 * bytes pass through the caller. Failures detected here are thrown as UpdateError.
 */
#include "update_service.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iomanip>

#include "http.h"
#include "minisign.h"

namespace vorna {
namespace {

bool success(long status) { return status >= 200 && status < 300; }

}  // namespace

UpdateService::UpdateService(UpdateConfig config, BuildInfo build)
    : config_(std::move(config)), build_(std::move(build)) {}

std::optional<Feed> UpdateService::fetch_feed() const {
  if (config_.endpoints.empty()) throw UpdateError("no update endpoint is configured");
  std::string failures;
  // An UpdateError from one endpoint is noted and the next is tried; an exception of another type
  // leaves the loop at once.
  for (const auto& endpoint : config_.endpoints) {
    std::string url = fill_placeholders(endpoint, build_);
    try {
      HttpResponse answer = https_get(url, "application/json",
                                      {.total_timeout_s = config_.feed_timeout_s, .max_bytes = kMaxFeedBytes}, config_.ca_file);
      // Must precede the success test: 204 lies within 200 to 299, so its empty body would
      // otherwise go to parse_feed. It also ends the search, leaving later endpoints unasked.
      if (answer.status == 204) return std::nullopt;
      if (!success(answer.status)) throw UpdateError(url + " answered with status " + std::to_string(answer.status));
      return parse_feed(answer.body);
    } catch (const UpdateError& error) {
      failures += (failures.empty() ? "" : "; ") + std::string(error.what());
    }
  }
  throw UpdateError("no update endpoint gave a feed: " + failures);
}

std::optional<Offer> UpdateService::check() const {
  auto feed = fetch_feed();
  if (!feed) return std::nullopt;
  Target target = pick_target(*feed, platform_keys(build_));
  auto running = parse_version(build_.version);
  if (!running) throw UpdateError("the running version " + build_.version + " is not a semantic version");
  // An equal or older feed version gives no offer: running 1.2.0 against a feed of 1.2.0 or 1.1.9
  // stops here.
  if (compare(feed->parsed_version, *running) <= 0) return std::nullopt;
  return Offer{feed->version, build_.version, feed->pub_date, feed->notes, std::move(feed->document), target};
}

std::vector<std::uint8_t> UpdateService::download(const Offer& offer) const {
  HttpResponse answer =
      https_get(offer.target.url, "application/octet-stream",
                {.total_timeout_s = config_.download_timeout_s, .max_bytes = kMaxInstallerBytes}, config_.ca_file);
  if (!success(answer.status))
    throw UpdateError("Download request failed with status: " + std::to_string(answer.status));
  std::vector<std::uint8_t> bytes(answer.body.begin(), answer.body.end());
  verify_signature(decode_public_key(config_.pubkey), offer.target.signature, bytes);
  return bytes;
}

std::string installed_bundle_type(const std::filesystem::path& program) {
  static constexpr std::string_view kKinds[] = {"nsis", "msi", "deb", "rpm", "appimage"};
  // A missing file leaves kind empty, which matches no entry. The read stops at 16 characters, so
  // an overlong word is cut yet still exceeds the longest kind, "appimage", at 8.
  std::ifstream in(program.parent_path() / "bundle-type");
  std::string kind;
  in >> std::setw(16) >> kind;
  return std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds) ? kind : "unknown";
}

bool UpdateService::package_managed() const { return build_.bundle_type == "deb" || build_.bundle_type == "rpm"; }

Handover UpdateService::prepare_install(std::span<const std::uint8_t> verified, const Command& self) const {
  if (package_managed()) throw UpdateError("this install belongs to the system's package manager");
  if (build_.target == "linux") return swap_in_folder(verified, self, kMaxInstallerBytes);
  Installer installer = extract_installer(verified, kMaxInstallerBytes);
  WrittenInstaller written = write_installer(installer);
  // getenv may return null, from which no std::string may be built, hence the nullopt below.
  const char* system_root = std::getenv("SYSTEMROOT");
  // the installer needs its folder once it has started; otherwise the folder goes with the handover
  return {install_command(installer.kind, written.file.string(), config_.install_mode, /*restart=*/true, self.args,
                          system_root ? std::optional<std::string>(system_root) : std::nullopt),
          [folder = written.folder](bool started) {
            if (started) folder->keep();
          }};
}

}  // namespace vorna
