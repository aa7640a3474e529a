#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <random>
#include <system_error>

#include "process.h"
#include "utf16.h"

namespace vorna {

std::string executable_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) return narrow({path.data(), length});
    path.resize(path.size() * 2);
  }
}

// The Windows shell's "open", as an installer expects to be started.
std::optional<std::string> start_program(const Command& command) {
  std::wstring file = widen(command.program), parameters = widen(windows_command_line(command.args));
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOW;
  if (ShellExecuteExW(&info)) return std::nullopt;
  DWORD error = GetLastError();
  return "cannot start " + command.program + " (error " + std::to_string(error) + "): " + system_message(error);
}

// Windows updates through its installer, which replaces the files; folders are never swapped.
std::optional<std::string> exchange_folders(const std::filesystem::path& a, const std::filesystem::path& b) {
  return "cannot swap " + a.string() + " and " + b.string() + ": Windows updates through its installer";
}

// Folders made by this user inherit the owner-only access of the user's own profile folders.
std::filesystem::path make_private_folder(const std::filesystem::path& parent, const std::string& prefix) {
  std::random_device random;
  for (int attempt = 0;; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", random());
    std::filesystem::path folder = parent / (prefix + suffix);
    if (CreateDirectoryW(folder.wstring().c_str(), nullptr)) return folder;
    DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS || attempt == 100)
      throw std::system_error(static_cast<int>(error), std::system_category(), "cannot make a folder in " + parent.string());
  }
}

std::filesystem::path user_settings_folder() {
  wchar_t* path = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder;
}

std::filesystem::path user_data_folder() { return user_settings_folder(); }

// Output already going somewhere (a pipe, a file, Wine's terminal) stays there.
void use_parent_console() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out && out != INVALID_HANDLE_VALUE) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  std::freopen("CONOUT$", "w", stdout);
  std::freopen("CONOUT$", "w", stderr);
}

}  // namespace vorna
