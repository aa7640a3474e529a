// What the update turns into on disk and how it is started.
#pragma once
#include <cstdint>
#include <filesystem>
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

// Decides the kind by magic bytes; a ZIP archive gives its first entry named *exe or *msi.
// Throws UpdateError ("invalid updater binary format", or what is wrong with the archive).
Installer extract_installer(std::span<const std::uint8_t> bytes, std::size_t max_entry_size);

// Writes the installer into a new private temporary folder; returns the file's path.
std::filesystem::path write_installer(const Installer& installer);

// The installer's command. game_args: the game's own command line without the program name.
// system_root: the SYSTEMROOT variable, where msiexec lives.
Command install_command(InstallerKind kind, const std::string& file, InstallMode mode, bool restart,
                        const std::vector<std::string>& game_args, const std::optional<std::string>& system_root);

// Joins arguments into one command line by the Windows (CommandLineToArgvW) quoting rules.
std::string windows_command_line(const std::vector<std::string>& args);

}  // namespace vorna
