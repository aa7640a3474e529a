// The valley on the command line: `vorna world` (a JSON summary, with probes), `vorna map` (a PNG)
// and `vorna run` (a headless autopilot run).
#pragma once

#include <string>
#include <vector>

int worldCommand(const std::vector<std::string>& args);
int mapCommand(const std::vector<std::string>& args);
int runCommand(const std::vector<std::string>& args);
