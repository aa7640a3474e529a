// The replay folder: the records the page keeps (its last runs and the best run of each world
// seed), one file each. The page names them only from a fixed set of names, which this store
// checks before any reaches the filesystem; it bounds sizes and counts and replaces files whole.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorna {

// The core's largest record.
inline constexpr std::size_t kMaxReplayBytes = 8u << 20;
// Ten last runs and the bests of two hundred valleys.
inline constexpr std::size_t kMaxReplayFiles = 210;
inline constexpr std::uintmax_t kMaxReplayFolderBytes = 64u << 20;

struct ReplayRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "last-0" … "last-9", or "best-" and eight lowercase hex digits.
bool valid_replay_name(std::string_view name);

// A replay file's bytes, its size checked before it is read; nothing when there is no such file.
// Throws ReplayRefused for a file larger than any record or one that cannot be read.
std::optional<std::vector<std::uint8_t>> read_replay_file(const std::filesystem::path& path);

class ReplayStore {
 public:
  explicit ReplayStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

  struct Entry {
    std::string name;
    long long saved_ms;  // since the epoch
  };
  // The kept records; files of other names (a write a crash cut short) are not listed.
  std::vector<Entry> list() const;
  // Nothing when there is no such record. Throws ReplayRefused for a name outside the set or a
  // file that has grown past the bound.
  std::optional<std::vector<std::uint8_t>> read(std::string_view name) const;
  // Throws ReplayRefused with the reason: a bad name, too many bytes, a full folder, a failed write.
  void write(std::string_view name, std::span<const std::uint8_t> bytes);

 private:
  std::filesystem::path file(std::string_view name) const;

  std::filesystem::path folder_;
};

}  // namespace vorna
