/*
 * Keeps replay records as files in one folder. Reading and writing by name go through file(),
 * which validates the name before joining it to the folder, and list() applies the same test to
 * what it finds on disk. write() checks the new bytes, then adds up what list() reports to enforce
 * the folder's limits, and only then touches the disk.
 */
#include "replay_store.h"

#include <algorithm>
#include <chrono>
#include <fstream>

#include "atomic_file.h"

namespace vorna {
namespace {

constexpr std::string_view kExtension = ".vzr";
constexpr std::size_t kBestHexDigits = 8;

// Empty text passes too; valid_replay_name rules that out by testing the length first.
bool all_lower_hex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

long long milliseconds(std::filesystem::file_time_type when) {
  auto since = std::chrono::file_clock::to_sys(when).time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

}  // namespace

bool valid_replay_name(std::string_view name) {
  if (name.size() == 6 && name.starts_with("last-")) return name[5] >= '0' && name[5] <= '9';
  // A full name such as best-0a1b2c3d is 13 characters. Uppercase digits are refused, so one hex
  // value has just one file name.
  return name.size() == 5 + kBestHexDigits && name.starts_with("best-") && all_lower_hex(name.substr(5));
}

std::filesystem::path ReplayStore::file(std::string_view name) const {
  // the name is not repeated: it is the page's text, whatever bytes it holds
  if (!valid_replay_name(name)) throw ReplayRefused("that is not a replay's name (last-0 to last-9, or best- and 8 hex digits)");
  return folder_ / (std::string(name) + std::string(kExtension));
}

std::vector<ReplayStore::Entry> ReplayStore::list() const {
  std::vector<Entry> out;
  std::error_code error;
  // With an error code passed, a folder that does not exist yet yields an empty list instead of an
  // exception.
  for (const auto& item : std::filesystem::directory_iterator(folder_, error)) {
    std::string stem = item.path().stem().string();
    if (item.path().extension() != kExtension || !valid_replay_name(stem) || !item.is_regular_file(error)) continue;
    auto when = item.last_write_time(error);
    // A file whose time cannot be read, for instance because it has just been deleted, is left
    // out.
    if (!error) out.push_back({stem, milliseconds(when)});
    if (out.size() == kMaxReplayFiles) break;
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> read_replay_file(const std::filesystem::path& path) {
  std::error_code error;
  // Failure to get the size, for whatever reason, counts as no file; failures after this point are
  // refusals with a reason.
  auto size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  if (size > kMaxReplayBytes)
    throw ReplayRefused("the file is " + std::to_string(size) + " bytes, larger than any replay (" +
                        std::to_string(kMaxReplayBytes) + ")");
  std::vector<std::uint8_t> bytes(size);
  std::ifstream in(path, std::ios::binary);
  // Reading fewer bytes than the size taken above also fails, so a file that shrank in between is
  // refused, not returned padded with zeros.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
    throw ReplayRefused("cannot read " + path.filename().string());
  return bytes;
}

std::optional<std::vector<std::uint8_t>> ReplayStore::read(std::string_view name) const { return read_replay_file(file(name)); }

void ReplayStore::write(std::string_view name, std::span<const std::uint8_t> bytes) {
  std::filesystem::path path = file(name);
  if (bytes.empty() || bytes.size() > kMaxReplayBytes)
    throw ReplayRefused("a replay is 1 to " + std::to_string(kMaxReplayBytes) + " bytes, not " + std::to_string(bytes.size()));
  // what the folder holds once this file has replaced its namesake
  std::uintmax_t total = bytes.size();
  std::size_t files = 1;
  std::error_code error;
  for (const Entry& kept : list()) {
    // The old version is about to be replaced, so it must not count. With 210 files kept,
    // rewriting one of them gives 209 + 1 and passes, while a new name gives 211 and is refused.
    if (kept.name == name) continue;
    auto size = std::filesystem::file_size(file(kept.name), error);
    // A file that vanished since the listing adds no bytes, though it still counts as a file.
    total += error ? 0 : size;
    files += 1;
  }
  if (files > kMaxReplayFiles || total > kMaxReplayFolderBytes) throw ReplayRefused("the replay folder is full");
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto failed = write_file_atomically(path, text)) throw ReplayRefused(*failed);
}

}  // namespace vorna
