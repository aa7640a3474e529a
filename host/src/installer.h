// What the update turns into on disk and how it is started.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorna {

enum class InstallerKind { Nsis, Msi };
enum class InstallMode { Passive, BasicUi, Quiet };

struct Installer {
  InstallerKind kind;
  std::vector<std::uint8_t> bytes;
};

// A program and its arguments, before any quoting.
struct Command {
  std::string program;
  std::vector<std::string> args;
};

// A folder of our own that goes, with all it holds, unless what it holds is kept.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::filesystem::path path) : path_(std::move(path)) {}
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  bool kept_ = false;
};

// What starts an update (or the game again), and what follows once it has started or failed to.
struct Handover {
  Command command;
  std::function<void(bool started)> settle;
};

// The option a relaunched game is started with: it takes over from the game that started it,
// which is still ending.
inline constexpr char kRelaunchOption[] = "--relaunch";
Command relaunch_command(const Command& self);

struct WrittenInstaller {
  std::shared_ptr<ScratchFolder> folder;
  std::filesystem::path file;
};

// An update archive holds a few files; many more only cost time to unpack.
inline constexpr std::size_t kMaxArchiveEntries = 4096;

// Decides the kind by magic bytes; a ZIP archive gives its first entry named *exe or *msi.
// Throws UpdateError ("invalid updater binary format", or what is wrong with the archive).
Installer extract_installer(std::span<const std::uint8_t> bytes, std::size_t max_entry_size);

// Writes the installer into a new private temporary folder.
WrittenInstaller write_installer(const Installer& installer);

// The update on Linux: a ZIP of the whole installed folder. Unpacks it into `into`, an empty
// folder: only files and folders, names that stay inside, at most max_total_bytes in all, each
// entry's CRC checked; files keep their executable bit. Throws UpdateError.
void unpack_folder(std::span<const std::uint8_t> zip, const std::filesystem::path& into, std::size_t max_total_bytes);

// Unpacks a folder update beside `install` (the folder holding self.program), checks that it
// holds the same program, and swaps it in; the handover relaunches that program. Once the
// program has started the old folder goes; when it does not start (or the handover is dropped
// unsettled) the old folder is swapped back. Any failure before leaves the install as it was.
Handover swap_in_folder(std::span<const std::uint8_t> zip, const Command& self, std::size_t max_total_bytes);

// The installer's command. game_args: the game's own command line without the program name.
// system_root: the SYSTEMROOT variable, where msiexec lives.
Command install_command(InstallerKind kind, const std::string& file, InstallMode mode, bool restart,
                        const std::vector<std::string>& game_args, const std::optional<std::string>& system_root);

// Joins arguments into one command line by the Windows (CommandLineToArgvW) quoting rules.
std::string windows_command_line(const std::vector<std::string>& args);

}  // namespace vorna
