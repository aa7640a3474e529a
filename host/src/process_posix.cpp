#include <glib.h>

#include <vector>

#include "process.h"

namespace vorna {

std::string executable_path() {
  gchar* path = g_file_read_link("/proc/self/exe", nullptr);
  std::string result = path ? path : "";
  g_free(path);
  return result;
}

std::optional<std::string> start_program(const Command& command) {
  std::vector<gchar*> argv{const_cast<gchar*>(command.program.c_str())};
  for (const auto& arg : command.args) argv.push_back(const_cast<gchar*>(arg.c_str()));
  argv.push_back(nullptr);
  GError* error = nullptr;
  if (g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error))
    return std::nullopt;
  std::string message = "cannot start " + command.program + " (error " + std::to_string(error->code) + "): " + error->message;
  g_error_free(error);
  return message;
}

}  // namespace vorna
