/*
 * Builds small archives and installers in memory and checks how they are recognised, unpacked,
 * written out, swapped in and turned into a command line. The ZIP builders go through a file in
 * the temporary folder and hand back its bytes, which then go to the function being tested; a
 * refusal comes back as an UpdateError. The folder tests, left out on Windows, give each case a
 * fresh scratch game folder and settle or drop the returned handover before they look at the disk.
 * Archive and scratch folder are named by process id, so one process can use only one of each at a
 * time.
 */
#include "installer.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include <tuple>
#include <utility>

#include "feed.h"
#include "test_util.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A ZIP archive holding the given entries, in order.
Bytes make_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  // The process id keeps test processes running side by side apart. Calls within one process share
  // the name, which works because each call removes the file before it returns.
  fs::path path = fs::temp_directory_path() / ("vorna-zip-test-" + std::to_string(::getpid()) + ".zip");
  int error = 0;
  zip_t* archive = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const auto& [name, content] : entries) {
    // The last argument, 0, means libzip neither copies nor frees the buffer. It reads it only in
    // zip_close, so the content must live until then; `entries` belongs to the caller and does.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  }
  // Closing is what writes the archive, so the file can be read only after this. It is an EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(zip_close(archive), 0);
  std::ifstream in(path, std::ios::binary);
  Bytes bytes{std::istreambuf_iterator<char>(in), {}};
  in.close();  // Windows removes no open file
  fs::remove(path);
  return bytes;
}

// Returns the message of the refusal, or "" if the bytes were taken. The size limit is 1 MiB (1 <<
// 20 = 1048576 bytes). An exception of another type is not caught here and fails the test.
std::string extract_error(const Bytes& bytes) {
  try {
    extract_installer(bytes, 1 << 20);
    return "";
  } catch (const UpdateError& error) {
    return error.what();
  }
}

TEST(Installer, KnowsTheKindByMagicBytes) {
  EXPECT_EQ(extract_installer(test::bytes("MZ\x90\x00 stub"), 1 << 20).kind, InstallerKind::Nsis);
  // The whole signature counts: its first three bytes alone are among the refused inputs below.
  Bytes msi{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 1};
  EXPECT_EQ(extract_installer(msi, 1 << 20).kind, InstallerKind::Msi);
  // An installer that is not in an archive comes back byte for byte.
  EXPECT_EQ(extract_installer(msi, 1 << 20).bytes, msi);
  for (const Bytes& bad : {Bytes{}, Bytes{'M'}, test::bytes("ELF"), test::bytes("#!/bin/sh"), Bytes{0xD0, 0xCF, 0x11},
                           test::bytes("PK\x01\x02"), test::bytes("PK\x03\x04 not really a zip")})
    EXPECT_FALSE(extract_error(bad).empty());
  // The loop above only asks for some refusal, since its inputs fail in different ways; the exact
  // text is checked just for this one, a web page in place of an installer.
  EXPECT_EQ(extract_error(test::bytes("<html>")), "invalid updater binary format");
}

// Order in the archive decides, not the kind: setup.exe wins over the later b.msi, and
// dir/game.msi over the later setup.exe. Entries that are no installer are passed over, and a
// subfolder is no obstacle. Inside an archive the kind follows the entry's name, as "msi bytes"
// lacks the signature a bare MSI needs.
TEST(Installer, TakesTheFirstInstallerEntryOfAZip) {
  Installer nsis = extract_installer(make_zip({{"readme.txt", "hi"}, {"setup.exe", "MZ one"}, {"b.msi", "two"}}), 1 << 20);
  EXPECT_EQ(nsis.kind, InstallerKind::Nsis);
  EXPECT_EQ(nsis.bytes, test::bytes("MZ one"));
  Installer msi = extract_installer(make_zip({{"dir/game.msi", "msi bytes"}, {"setup.exe", "MZ"}}), 1 << 20);
  EXPECT_EQ(msi.kind, InstallerKind::Msi);
  EXPECT_EQ(msi.bytes, test::bytes("msi bytes"));
}

// One bad name refuses the whole archive, even when a good setup.exe comes before it, as in the
// second case. Backslashes and drive letters count as path syntax on every system the test runs
// on. The last two cases have harmless names: one archive has no installer, the other one of 2 MiB
// against the limit of 1 MiB.
TEST(Installer, RefusesArchivesThatCouldEscapeTheirFolder) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> entries;
    const char* error;
  } cases[] = {
      {{{"../setup.exe", "MZ"}}, "the update archive has an entry outside its folder: ../setup.exe"},
      {{{"setup.exe", "MZ"}, {"a/../../x.dll", ""}}, "the update archive has an entry outside its folder: a/../../x.dll"},
      {{{"/tmp/setup.exe", "MZ"}}, "the update archive has an entry outside its folder: /tmp/setup.exe"},
      {{{"..\\setup.exe", "MZ"}}, "the update archive has an entry outside its folder: ..\\setup.exe"},
      {{{"C:/setup.exe", "MZ"}}, "the update archive has an entry outside its folder: C:/setup.exe"},
      {{{"readme.txt", "no installer"}}, "the update archive holds no exe or msi installer"},
      {{{"setup.exe", std::string(2 << 20, 'x')}}, "the update archive's installer is too large"},
  };
  for (const auto& c : cases) EXPECT_EQ(extract_error(make_zip(c.entries)), c.error);
}

// The folder object owns the files: resetting it deletes them unless keep() was called first. The
// MSI round calls keep() and the NSIS round does not, so the one loop sees both outcomes.
TEST(Installer, WritesIntoAPrivateTemporaryFolderThatGoesUnlessKept) {
  for (auto [kind, extension] : {std::pair{InstallerKind::Nsis, ".exe"}, std::pair{InstallerKind::Msi, ".msi"}}) {
    WrittenInstaller written = write_installer({kind, test::bytes("MZ payload")});
    fs::path file = written.file;
    EXPECT_EQ(file.extension(), extension);
    EXPECT_EQ(file.parent_path(), written.folder->path());
#ifndef _WIN32  // Windows: the user's own temporary folder keeps it private
    // Equality, not a mask: the owner has all rights and group and others have none, which is mode
    // 0700.
    EXPECT_EQ(fs::status(file.parent_path()).permissions(), fs::perms::owner_all);
#endif
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "MZ payload");
    // An open file would stop the folder's removal on Windows.
    in.close();
    if (kind == InstallerKind::Msi) written.folder->keep();
    written.folder.reset();
    EXPECT_EQ(fs::exists(file), kind == InstallerKind::Msi);
    // Clears away the kept MSI folder. In the NSIS round the path is already gone, which
    // remove_all accepts.
    fs::remove_all(file.parent_path());
  }
}

TEST(Installer, RefusesAZipEntryWhoseChecksumIsWrong) {
  Bytes zip = make_zip({{"setup.exe", "MZ the installer's bytes"}});
  // the payload is stored as it is (too short to deflate); alter one byte of it
  auto at = std::search(zip.begin(), zip.end(), std::begin("installer"), std::end("installer") - 1);
  // Stops the test before the end iterator is dereferenced. The search text leaves out the
  // literal's closing NUL, which the archive does not have after "installer". The flipped bit
  // turns 'i' (0x69) into 'h' (0x68), so lengths and headers still agree and only the checksum can
  // tell.
  ASSERT_NE(at, zip.end());
  *at ^= 1;
  EXPECT_EQ(extract_error(zip), "the update archive's entry setup.exe cannot be read");
}

#ifndef _WIN32  // the folder update is Linux's; Windows updates through its installer
// A ZIP as a release job makes it with Unix modes: (name, content, mode); a name ending in '/'
// is a folder.
Bytes make_unix_zip(const std::vector<std::tuple<std::string, std::string, mode_t>>& entries) {
  fs::path path = fs::temp_directory_path() / ("vorna-zip-test-" + std::to_string(::getpid()) + ".zip");
  int error = 0;
  zip_t* archive = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const auto& [name, content, mode] : entries) {
    zip_int64_t index = name.ends_with('/') ? zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8)
                                            : zip_file_add(archive, name.c_str(),
                                                           zip_source_buffer(archive, content.data(), content.size(), 0),
                                                           ZIP_FL_ENC_UTF_8);
    // ZIP keeps a Unix mode in the upper 16 bits of the external attributes: S_IFREG | 0755 is
    // 0x81ED and is stored as 0x81ED0000. A mode of 0 thus makes an entry that carries no mode at
    // all.
    zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(mode) << 16);
  }
  EXPECT_EQ(zip_close(archive), 0);
  std::ifstream in(path, std::ios::binary);
  Bytes bytes{std::istreambuf_iterator<char>(in), {}};
  in.close();  // Windows removes no open file
  fs::remove(path);
  return bytes;
}

// A scratch folder holding an installed game: the program and one more file.
struct Installed {
  // The members are initialised in this order, and each one uses the one before it, so they must
  // not be rearranged.
  fs::path root = fs::temp_directory_path() / ("vorna-install-test-" + std::to_string(::getpid()));
  fs::path folder = root / "game";
  Command self{(folder / "vorna-host").string(), {"--seed", "4"}};
  Installed() {
    // Clears what a crashed run with the same process id may have left, so that the listings start
    // from a known state.
    fs::remove_all(root);
    fs::create_directories(folder);
    std::ofstream(folder / "vorna-host") << "old program";
    std::ofstream(folder / "old.txt") << "old";
  }
  ~Installed() { fs::remove_all(root); }
  // Names everything below `root`, folders included, relative to it. A fresh install gives "game",
  // "game/old.txt" and "game/vorna-host". Because it starts at `root` and not at the game folder,
  // leftovers beside the game show up too.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) names.push_back(fs::relative(entry.path(), root));
    // Directory iteration has no fixed order; sorting makes two listings comparable.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST(FolderUpdate, UnpacksFilesAndFoldersKeepingTheExecutableBit) {
  Installed installed;
  fs::path into = installed.root / "into";
  fs::create_directory(into);
  unpack_folder(make_unix_zip({{"vorna-host", "new program", S_IFREG | 0755},
                               {"share/", "", S_IFDIR | 0755},
                               {"share/readme.txt", "hello", S_IFREG | 0644}}),
                into, 1 << 20);
  EXPECT_NE(fs::status(into / "vorna-host").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(fs::status(into / "share/readme.txt").permissions() & fs::perms::owner_exec, fs::perms::none);
  std::ifstream in(into / "share/readme.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "hello");
}

// The program and `count - 1` empty files.
std::vector<std::tuple<std::string, std::string, mode_t>> many_files(std::size_t count) {
  // The program counts as one of the `count`, so the loop starts at 1: many_files(3) gives
  // vorna-host, 1.txt and 2.txt.
  std::vector<std::tuple<std::string, std::string, mode_t>> entries{{"vorna-host", "x", S_IFREG | 0755}};
  for (std::size_t i = 1; i < count; ++i) entries.emplace_back(std::to_string(i) + ".txt", "", S_IFREG | 0644);
  return entries;
}

// The program ends up executable whatever the archive says of it: no mode, permissions only, or a
// plain 0644. Names such as "ab:" and "share/a:b.txt" are taken, unlike "C:evil" in the refusal
// test. The last case sits exactly on the entry limit; the refusal test goes one above it.
TEST(FolderUpdate, TakesWhatIsHarmlessOnThisSystem) {
  struct Case {
    const char* why;
    std::vector<std::tuple<std::string, std::string, mode_t>> entries;
  } cases[] = {
      {"colons in names", {{"vorna-host", "p", S_IFREG | 0755}, {"share/a:b.txt", "x", S_IFREG | 0644}, {"ab:", "", 0644}}},
      {"a program stored without a mode", {{"vorna-host", "p", 0}, {"readme.txt", "x", 0}}},
      {"a program stored with permissions only", {{"vorna-host", "p", 0644}}},
      {"a program stored as not executable", {{"vorna-host", "p", S_IFREG | 0644}}},
      {"as many entries as an update may have", many_files(kMaxArchiveEntries)},
  };
  for (const auto& c : cases) {
    Installed installed;
    Handover handover = swap_in_folder(make_unix_zip(c.entries), installed.self, 1 << 20);
    // Confirms the new folder, so that the handover's end does not bring the old one back before
    // the checks.
    handover.settle(true);
    EXPECT_NE(fs::status(installed.folder / "vorna-host").permissions() & fs::perms::owner_exec, fs::perms::none) << c.why;
    for (const auto& [name, content, mode] : c.entries) EXPECT_TRUE(fs::exists(installed.folder / name)) << c.why << ": " << name;
  }
}

// Each case must fail with its exact message and leave no trace. The size limit is on the sum: 600
// + 500 = 1100 bytes is over 1000, although either file alone would fit. The case with too many
// entries unpacks to a single byte, so only its count can refuse it.
TEST(FolderUpdate, RefusesWhatCouldHarmTheInstallAndLeavesItAsItWas) {
  const mode_t program = S_IFREG | 0755, file = S_IFREG | 0644;
  struct Case {
    std::vector<std::tuple<std::string, std::string, mode_t>> entries;
    std::string error;
  } cases[] = {
      {{{"vorna-host", "x", program}, {"../evil", "x", file}}, "the update archive has an entry outside its folder: ../evil"},
      {{{"vorna-host", "x", program}, {"/etc/evil", "x", file}}, "the update archive has an entry outside its folder: /etc/evil"},
      {{{"vorna-host", "x", program}, {"lib", "/etc", S_IFLNK | 0777}},
       "the update archive's entry lib is neither a file nor a folder"},
      {{{"vorna-host", std::string(600, 'x'), program}, {"big", std::string(500, 'y'), file}},
       "the update archive unpacks to more than 1000 bytes"},
      {{{"readme.txt", "x", file}}, "the update archive holds no program vorna-host"},
      {{{"vorna-host/", "", S_IFDIR | 0755}}, "the update archive holds no program vorna-host"},
      {{{"vorna-host", "x", program}, {"C:evil", "x", file}}, "the update archive has an entry outside its folder: C:evil"},
      {many_files(kMaxArchiveEntries + 1), "the update archive has more than 4096 entries"},
  };
  for (const auto& c : cases) {
    Installed installed;
    auto before = installed.listing();
    try {
      swap_in_folder(make_unix_zip(c.entries), installed.self, 1000);
      // Reached only if nothing was thrown; without it an accepted archive could pass unnoticed
      // when the listing happens to match.
      ADD_FAILURE() << "taken: " << c.error;
    } catch (const UpdateError& error) {
      EXPECT_EQ(error.what(), c.error);
    }
    // Compares names, not contents. A half-unpacked folder left beside the game would show here.
    EXPECT_EQ(installed.listing(), before) << c.error;
  }
}

TEST(FolderUpdate, SwapsTheFolderInAndBackWhenTheProgramDoesNotStart) {
  for (bool started : {true, false}) {
    Installed installed;
    auto old = installed.listing();
    Handover handover = swap_in_folder(make_unix_zip({{"vorna-host", "new program", S_IFREG | 0755}}), installed.self, 1 << 20);
    // The new program takes over the old one's path, so the command differs only in the option put
    // before the player's own arguments.
    EXPECT_EQ(handover.command.program, installed.self.program);
    EXPECT_EQ(handover.command.args, (std::vector<std::string>{kRelaunchOption, "--seed", "4"}));
    // Three names before the swap (game and its two files); after it game, game/vorna-host, the
    // old folder and that folder's two files.
    EXPECT_EQ(installed.listing().size(), 5u);  // the new folder in place, the old one beside it
    if (started) handover.settle(true);  // else it ends unsettled, as when the program fails or the game closes first
    // Replacing the handover ends the previous one, and an unsettled one puts the old folder back
    // as it ends. This has to come before the listings are compared.
    handover = {};
    if (started) EXPECT_EQ(installed.listing(), (std::vector<std::string>{"game", "game/vorna-host"}));
    else EXPECT_EQ(installed.listing(), old);
    std::ifstream in(installed.folder / "vorna-host");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), started ? "new program" : "old program");
  }
}

#endif

TEST(Installer, QuotesArgumentsByWindowsRules) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{"/P", "/UPDATE"}, "/P /UPDATE"},
      {{""}, "\"\""},
      {{"a b"}, "\"a b\""},
      {{"tab\there"}, "\"tab\there\""},
      {{"say \"hi\""}, R"("say \"hi\"")"},
      {{"C:\\Program Files\\"}, R"("C:\Program Files\\")"},
      {{"C:\\dir\\file"}, R"(C:\dir\file)"},
      {{"a\\\"b"}, R"("a\\\"b")"},
      {{"a\\\\ b"}, R"("a\\ b")"},
  };
  for (const auto& c : cases) EXPECT_EQ(windows_command_line(c.args), c.line) << c.line;
}

// For NSIS the downloaded file is itself the program; for MSI it is the argument after /i, and
// msiexec is the program. Without a restart the game's arguments are left out. NSIS with BasicUi
// drops /R but still passes /ARGS.
TEST(Installer, BuildsTheCommandForEachKindAndMode) {
  // The space in "my world" makes the quoting visible. For MSI it is nested: the joined arguments
  // are wrapped in quotes as one property value, and then the whole property is quoted again,
  // which escapes the inner quotes.
  const std::vector<std::string> game_args{"--seed", "my world"};
  struct Case {
    InstallerKind kind;
    InstallMode mode;
    bool restart;
    // If set, msiexec is named by its full path below this folder; if not, by its bare name.
    std::optional<std::string> system_root;
    const char *program, *line;
  } cases[] = {
      {InstallerKind::Nsis, InstallMode::Passive, true, {}, "C:\\t\\setup.exe", R"(/P /UPDATE /R /ARGS --seed "my world")"},
      {InstallerKind::Nsis, InstallMode::Quiet, true, {}, "C:\\t\\setup.exe", R"(/S /UPDATE /R /ARGS --seed "my world")"},
      {InstallerKind::Nsis, InstallMode::BasicUi, true, {}, "C:\\t\\setup.exe", R"(/UPDATE /ARGS --seed "my world")"},
      {InstallerKind::Nsis, InstallMode::Passive, false, {}, "C:\\t\\setup.exe", "/P /UPDATE"},
      {InstallerKind::Msi, InstallMode::Passive, true, "C:\\Windows", "C:\\Windows\\System32\\msiexec.exe",
       R"(/i C:\t\setup.exe /passive /promptrestart AUTOLAUNCHAPP=True "LAUNCHAPPARGS=\"--seed \"my world\"\"")"},
      {InstallerKind::Msi, InstallMode::Quiet, false, {}, "msiexec.exe", R"(/i C:\t\setup.exe /quiet /promptrestart)"},
      {InstallerKind::Msi, InstallMode::BasicUi, false, {}, "msiexec.exe", R"(/i C:\t\setup.exe /qb+ /promptrestart)"},
  };
  for (const auto& c : cases) {
    Command command = install_command(c.kind, "C:\\t\\setup.exe", c.mode, c.restart, game_args, c.system_root);
    EXPECT_EQ(command.program, c.program);
    EXPECT_EQ(windows_command_line(command.args), c.line);
  }
}

}  // namespace
}  // namespace vorna
