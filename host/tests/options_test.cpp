// The host's command line, run as a player would type it (no display is needed for these).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vorna {
namespace {

struct Outcome {
  int exit_code;
  std::string error;  // what it wrote on standard error
};

// Runs the host with `tail` appended to its command line by the shell (options, redirections).
Outcome run_host(const std::string& tail) {
  std::filesystem::path error_file = std::filesystem::temp_directory_path() / ("vorna-options-" + std::to_string(::getpid()));
  int status = std::system(("'" VORNA_HOST "' " + tail + " 2>'" + error_file.string() + "'").c_str());
  std::ifstream in(error_file);
  Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {std::istreambuf_iterator<char>(in), {}}};
  std::filesystem::remove(error_file);
  return outcome;
}

TEST(Options, AnswerOrSayWhyNot) {
  const std::string failed = "error while running VORNA ZIVOR 3D: ";
  struct Case {
    std::string tail;
    int exit_code;
    std::string error;
  } cases[] = {
      {"--version >/dev/null", 0, ""},
      {"--help >/dev/null", 0, ""},
      {"--smoke", 1, failed + "--smoke needs the file to save the screenshot in\n"},
      {"--smok shot.png", 1, failed + "unknown option --smok (vorna-host --help lists them)\n"},
      // an output that cannot take the answer is a failure, not a silent success
      {"--version >/dev/full", 1, failed + "cannot write to standard output: No space left on device\n"},
      {"--help >/dev/full", 1, failed + "cannot write to standard output: No space left on device\n"},
      {"--version >&-", 1, failed + "cannot write to standard output: Bad file descriptor\n"},
  };
  for (const auto& c : cases) {
    Outcome outcome = run_host(c.tail);
    EXPECT_EQ(outcome.exit_code, c.exit_code) << c.tail;
    EXPECT_EQ(outcome.error, c.error) << c.tail;
  }
}

}  // namespace
}  // namespace vorna
