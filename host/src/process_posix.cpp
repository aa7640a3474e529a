/*
 * Starts programs detached from this one, makes private folders and swaps two paths, using Linux
 * calls and GLib. Starting and swapping report failure as text for the caller to show, while
 * make_private_folder throws.
 */
#include <fcntl.h>
#include <glib.h>
#include <spawn.h>
#include <stdio.h>

#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "process.h"

extern char** environ;

namespace vorna {

std::string executable_path() {
  gchar* path = g_file_read_link("/proc/self/exe", nullptr);
  // An unreadable link gives an empty string, so callers must be ready for one.
  std::string result = path ? path : "";
  g_free(path);
  return result;
}

std::optional<std::string> start_program(const Command& command) {
  // argv borrows the strings inside command, which must stay unchanged until the spawn call
  // returns.
  std::vector<char*> argv{const_cast<char*>(command.program.c_str())};
  for (const auto& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // posix_spawn runs only what the system can execute (no shell fallback for other formats),
  // and the new session outlives the game that is about to end.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid;
  // The error is the return value, not errno. A program name without a slash is looked up in PATH.
  int error = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error == 0) return std::nullopt;
  return "cannot start " + command.program + " (error " + std::to_string(error) + "): " + std::strerror(error);
}

std::filesystem::path make_private_folder(const std::filesystem::path& parent, const std::string& prefix) {
  // mkdtemp overwrites the six X in place, so pattern holds the real path afterwards. The folder
  // is created with mode 0700, leaving no moment when others could enter it.
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "cannot make a folder in " + parent.string());
  return pattern;
}

std::filesystem::path user_settings_folder() { return g_get_user_config_dir(); }
std::filesystem::path user_data_folder() { return g_get_user_data_dir(); }

void use_parent_console() {}

std::optional<std::string> exchange_folders(const std::filesystem::path& a, const std::filesystem::path& b) {
  // The exchange needs both paths to exist on one filesystem; it fails rather than copying.
  if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return std::nullopt;
  // Saved first, because building the message may itself change errno.
  int error = errno;
  return "cannot swap " + a.string() + " and " + b.string() + ": " + std::strerror(error);
}

}  // namespace vorna
