// What the update turns into on disk and how it is started.
#pragma once
#include <cstdint>
#include <filesystem>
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

// What starts an update, and the folder it came in, which goes when it does not start.
struct Handover {
  Command command;
  std::shared_ptr<ScratchFolder> scratch;
};

struct WrittenInstaller {
  std::shared_ptr<ScratchFolder> folder;
  std::filesystem::path file;
};

// Decides the kind by magic bytes; a ZIP archive gives its first entry named *exe or *msi.
// Throws UpdateError ("invalid updater binary format", or what is wrong with the archive).
Installer extract_installer(std::span<const std::uint8_t> bytes, std::size_t max_entry_size);

// Writes the installer into a new private temporary folder.
WrittenInstaller write_installer(const Installer& installer);

// The installer's command. game_args: the game's own command line without the program name.
// system_root: the SYSTEMROOT variable, where msiexec lives.
Command install_command(InstallerKind kind, const std::string& file, InstallMode mode, bool restart,
                        const std::vector<std::string>& game_args, const std::optional<std::string>& system_root);

// Joins arguments into one command line by the Windows (CommandLineToArgvW) quoting rules.
std::string windows_command_line(const std::vector<std::string>& args);

}  // namespace vorna
