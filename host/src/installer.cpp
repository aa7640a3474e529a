/*
 * Turns the bytes of an update into something that can be started. There are two paths:
 * extract_installer, write_installer and install_command take an exe or msi, bare or zipped, to a
 * file and its command line, while swap_in_folder unpacks a whole folder and exchanges it with the
 * installed one. Both read ZIP archives through open_archive, so entry names are checked before an
 * entry is read. Folders on disk belong to shared ScratchFolder objects, and their lifetime
 * decides when files are removed. Refused archives are reported as UpdateError.
 */
#include "installer.h"

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

#include "feed.h"
#include "process.h"

namespace vorna {
namespace {

// The size is compared first, so input shorter than the magic gives false and is not read past its
// end.
bool starts_with(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

bool is_zip(std::span<const std::uint8_t> bytes) {
  return starts_with(bytes, {'P', 'K', 3, 4}) || starts_with(bytes, {'P', 'K', 5, 6}) ||
         starts_with(bytes, {'P', 'K', 7, 8});
}

// An entry name that stays inside the folder it is unpacked into. A colon is an ordinary character
// but for a drive ("C:").
bool safe_entry_name(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  std::size_t start = 0;
  // Looks at the name one component at a time, splitting at both kinds of slash. "a/../b" gives
  // "a" and then "..", which is refused, while "a..b" is a single component and passes. A trailing
  // slash only adds an empty last component.
  while (start <= name.size()) {
    std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

struct ZipCloser {
  // Closes the archive without writing anything back, and frees the source it was opened from.
  void operator()(zip_t* z) const { zip_discard(z); }
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

using Archive = std::unique_ptr<zip_t, ZipCloser>;

// Opens an archive in memory and checks every entry's name before anything is read.
Archive open_archive(std::span<const std::uint8_t> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer. It is borrowed, not copied, so bytes must outlive
  // the returned archive.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  Archive archive(source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr);
  if (!archive) {
    // Only a successful open takes over the source; after a failed one it still has to be freed
    // here.
    if (source) zip_source_free(source);
    // The text belongs to error, so it is copied before zip_error_fini releases it.
    std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw UpdateError("the update archive cannot be opened: " + message);
  }
  zip_error_fini(&error);
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count > static_cast<zip_int64_t>(kMaxArchiveEntries))
    throw UpdateError("the update archive has more than " + std::to_string(kMaxArchiveEntries) + " entries");
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive.get(), i, ZIP_FL_ENC_RAW);
    if (!name) throw UpdateError("the update archive's entry names cannot be read");
    if (!safe_entry_name(name)) throw UpdateError("the update archive has an entry outside its folder: " + std::string(name));
  }
  return archive;
}

// libzip marks in valid which fields it filled in; size and name are required because callers rely
// on both. The name points into the archive's memory and is good only while the archive stays
// open.
zip_stat_t entry_stat(zip_t* archive, zip_uint64_t index) {
  zip_stat_t stat;
  if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_NAME))
    throw UpdateError("the update archive's entries cannot be read");
  return stat;
}

// An entry's bytes; libzip compares the entry's checksum when the read reaches its end.
std::vector<std::uint8_t> read_entry(zip_t* archive, const zip_stat_t& stat) {
  // The whole declared size is allocated at once, so callers compare it with their limit first.
  std::vector<std::uint8_t> bytes(stat.size);
  std::unique_ptr<zip_file_t, ZipCloser> entry(zip_fopen_index(archive, stat.index, 0));
  char past_end;
  // The entry must hold exactly the declared size: a short read fails, and so does one more byte
  // after it. That extra read is also what reaches the end of the entry.
  if (!entry || zip_fread(entry.get(), bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size) ||
      zip_fread(entry.get(), &past_end, 1) != 0)
    throw UpdateError("the update archive's entry " + std::string(stat.name) + " cannot be read");
  return bytes;
}

Installer from_zip(std::span<const std::uint8_t> bytes, std::size_t max_entry_size) {
  Archive archive = open_archive(bytes);
  for (zip_int64_t i = 0, count = zip_get_num_entries(archive.get(), 0); i < count; ++i) {
    // Not null here: open_archive has already refused archives with an unreadable name.
    std::string_view name = zip_get_name(archive.get(), i, ZIP_FL_ENC_RAW);
    // The match is on the last three letters and is case-sensitive, so "Setup.EXE" is passed over.
    // The first match in archive order wins.
    if (!name.ends_with("exe") && !name.ends_with("msi")) continue;
    zip_stat_t stat = entry_stat(archive.get(), i);
    if (stat.size > max_entry_size) throw UpdateError("the update archive's installer is too large");
    return {name.ends_with("msi") ? InstallerKind::Msi : InstallerKind::Nsis, read_entry(archive.get(), stat)};
  }
  throw UpdateError("the update archive holds no exe or msi installer");
}

// The Unix mode an entry was archived with, when the archive says; a mode without a file type
// (0 from some archivers) says nothing.
std::optional<mode_t> unix_mode(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system;
  zip_uint32_t attributes;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 || system != ZIP_OPSYS_UNIX)
    return std::nullopt;
  // The upper 16 bits hold the Unix mode: 0x81ED0000 gives 0x81ED, octal 100755, a regular file
  // with its executable bits set.
  auto mode = static_cast<mode_t>(attributes >> 16);
  return mode & S_IFMT ? std::optional(mode) : std::nullopt;
}

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, bool executable) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closed before the check, so that a failure to flush the last buffered bytes is noticed too.
  // The same check catches a file that could not be opened.
  out.close();
  if (!out) throw UpdateError("cannot write " + path.string());
  using std::filesystem::perms;
  // Replaces the mode outright, whatever the umask left: 755 for executables, 644 for the rest.
  std::filesystem::permissions(path, executable ? perms::owner_all | perms::group_read | perms::group_exec |
                                                      perms::others_read | perms::others_exec
                                                : perms::owner_read | perms::owner_write | perms::group_read |
                                                      perms::others_read);
}

}  // namespace

// Works in two passes. The first looks at the type and declared size of the entries and writes
// nothing, so an archive refused there leaves the folder untouched; the second writes. A failure
// in the second pass leaves a partly filled folder for the caller to remove.
void unpack_folder(std::span<const std::uint8_t> zip, const std::filesystem::path& into, std::size_t max_total_bytes) {
  Archive archive = open_archive(zip);
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  std::vector<zip_stat_t> entries;
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    entries.push_back(entry_stat(archive.get(), i));
    auto mode = unix_mode(archive.get(), i);
    // Refuses links, devices and the like. An entry without a usable Unix mode is let through and
    // treated as a plain file or folder by its name.
    if (mode && !S_ISREG(*mode) && !S_ISDIR(*mode))
      throw UpdateError("the update archive's entry " + std::string(entries.back().name) + " is neither a file nor a folder");
    total += entries.back().size;
    if (total > max_total_bytes)
      throw UpdateError("the update archive unpacks to more than " + std::to_string(max_total_bytes) + " bytes");
  }
  for (const zip_stat_t& stat : entries) {
    std::string_view name = stat.name;
    // Joining an absolute path would discard into altogether, so any root is dropped first.
    std::filesystem::path path = into / std::filesystem::path(name).relative_path();
    // A trailing slash is how a ZIP marks a folder. A folder listed twice does no harm, unlike a
    // file.
    if (name.ends_with('/')) {
      std::filesystem::create_directories(path);
      continue;
    }
    if (std::filesystem::exists(path)) throw UpdateError("the update archive holds " + std::string(name) + " twice");
    // Archives need not list the folders their files are in.
    std::filesystem::create_directories(path.parent_path());
    auto mode = unix_mode(archive.get(), stat.index);
    // Without a Unix mode the file is written as not executable.
    write_file(path, read_entry(archive.get(), stat), mode && (*mode & S_IXUSR));
  }
}

Handover swap_in_folder(std::span<const std::uint8_t> zip, const Command& self, std::size_t max_total_bytes) {
  namespace fs = std::filesystem;
  const fs::path program = self.program, install = program.parent_path();
  // beside the install, so the swap is one rename on one file system
  std::shared_ptr<ScratchFolder> staging;
  try {
    // For an install in /opt/game the folder is made in /opt, with a name built from
    // ".game.update-".
    staging = std::make_shared<ScratchFolder>(make_private_folder(install.parent_path(), "." + install.filename().string() + ".update-"));
  } catch (const std::system_error& error) {
    throw UpdateError("cannot make a folder beside " + install.string() + ": " + error.code().message());
  }
  unpack_folder(zip, staging->path(), max_total_bytes);
  // The program must sit at the top of the archive; one that wraps everything in another folder is
  // refused here, before the install is touched.
  const fs::path fresh = staging->path() / program.filename();
  if (!fs::is_regular_file(fresh)) throw UpdateError("the update archive holds no program " + program.filename().string());
  // the program runs whatever mode the archive gave it
  fs::permissions(fresh, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
  // This folder is about to become the install folder, so it takes over that folder's permissions
  // before the exchange.
  fs::permissions(staging->path(), fs::status(install).permissions());
  if (auto error = exchange_folders(staging->path(), install)) throw UpdateError(*error);
  // From here the staging folder holds the old install; unless the new program starts, it is
  // swapped back. Either way the staging folder then goes.
  struct Swapped {
    // Members are destroyed after the destructor's body has run, so the swap back comes before
    // this reference to the folder is let go.
    std::shared_ptr<ScratchFolder> staging;
    fs::path install;
    bool started = false;
    ~Swapped() {
      if (!started) exchange_folders(staging->path(), install);
    }
  };
  // std::function needs a callable that can be copied. The copies share this one object, so its
  // destructor runs once, when the last copy goes.
  auto swapped = std::make_shared<Swapped>(staging, install);
  // settle only records the outcome. The swap back, or the removal of the old install, waits until
  // the handover and its copies are gone, so they must not be kept around after settling.
  return {relaunch_command(self), [swapped](bool started) { swapped->started = started; }};
}

Command relaunch_command(const Command& self) {
  // The option goes in front of the passed-on arguments. read_options leaves it out of game_args,
  // so it does not pile up over repeated relaunches.
  Command command{self.program, {kRelaunchOption}};
  command.args.insert(command.args.end(), self.args.begin(), self.args.end());
  return command;
}

// max_entry_size bounds only the ZIP case, where the result can be larger than the input; a bare
// exe or msi is copied whole.
Installer extract_installer(std::span<const std::uint8_t> bytes, std::size_t max_entry_size) {
  if (starts_with(bytes, {'M', 'Z'})) return {InstallerKind::Nsis, {bytes.begin(), bytes.end()}};
  if (starts_with(bytes, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}))
    return {InstallerKind::Msi, {bytes.begin(), bytes.end()}};
  if (is_zip(bytes)) return from_zip(bytes, max_entry_size);
  throw UpdateError("invalid updater binary format");
}

ScratchFolder::~ScratchFolder() {
  // With an error_code, a failed removal is reported there instead of thrown; an exception leaving
  // a destructor would end the process.
  std::error_code ignored;
  if (!kept_) std::filesystem::remove_all(path_, ignored);
}

// The file lives only as long as the folder object, so the caller must hold on to folder, or call
// keep(), while the installer needs the file. If writing fails, the folder goes with the
// exception.
WrittenInstaller write_installer(const Installer& installer) {
  std::shared_ptr<ScratchFolder> folder;
  try {
    folder = std::make_shared<ScratchFolder>(make_private_folder(std::filesystem::temp_directory_path(), "vorna-update-"));
  } catch (const std::system_error& error) {
    throw UpdateError(std::string("cannot make a temporary folder for the installer: ") + error.code().message());
  }
  std::filesystem::path path =
      folder->path() / (installer.kind == InstallerKind::Msi ? "vorna-zivor-3d-setup.msi" : "vorna-zivor-3d-setup.exe");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(installer.bytes.data()), static_cast<std::streamsize>(installer.bytes.size()));
  out.close();
  if (!out) throw UpdateError("cannot write the installer to " + path.string());
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  return {folder, path};
}

// Builds the arguments unquoted. A passive NSIS update that restarts with "--x" gives /P /UPDATE
// /R /ARGS --x; /ARGS comes last because what follows it belongs to the game. Without restart,
// game_args is unused.
Command install_command(InstallerKind kind, const std::string& file, InstallMode mode, bool restart,
                        const std::vector<std::string>& game_args, const std::optional<std::string>& system_root) {
  Command command;
  auto& args = command.args;
  if (kind == InstallerKind::Nsis) {
    command.program = file;
    if (mode == InstallMode::Passive) args.push_back("/P");
    if (mode == InstallMode::Quiet) args.push_back("/S");
    args.push_back("/UPDATE");
    if (restart) {
      if (mode != InstallMode::BasicUi) args.push_back("/R");
      args.push_back("/ARGS");
      args.insert(args.end(), game_args.begin(), game_args.end());
    }
    return command;
  }
  // The full path avoids a search for msiexec; the bare name is the fallback when the variable is
  // not set.
  command.program = system_root ? *system_root + "\\System32\\msiexec.exe" : "msiexec.exe";
  args = {"/i", file};
  args.push_back(mode == InstallMode::Passive ? "/passive" : mode == InstallMode::Quiet ? "/quiet" : "/qb+");
  args.push_back("/promptrestart");
  if (restart) {
    args.push_back("AUTOLAUNCHAPP=True");
    args.push_back("LAUNCHAPPARGS=\"" + windows_command_line(game_args) + "\"");
  }
  return command;
}

std::string windows_command_line(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& arg : args) {
    if (!line.empty()) line += ' ';
    // An argument without blanks or quotes goes in as it is, backslashes included. An empty one
    // takes the quoted path and becomes "", since it would otherwise vanish from the line.
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += arg;
      continue;
    }
    line += '"';
    // Length of the current run of backslashes, held back until the next character shows whether
    // they must be doubled. One backslash before a quote becomes three and then the quote; one
    // before a letter stays one.
    std::size_t backslashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // backslashes before a quote are doubled, and the quote itself escaped
      line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, '\\');  // so they do not escape the closing quote
    line += '"';
  }
  return line;
}

}  // namespace vorna
