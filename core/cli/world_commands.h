// The valley on the command line: `vorna world` (a JSON summary, with probes), `vorna map` (a PNG)
// `vorna run` (a headless autopilot run), `vorna stuck` (where autopilot runs were held in place)
// and `vorna replay` (a run's record played again).
#pragma once

#include <string>
#include <vector>

int worldCommand(const std::vector<std::string>& args);
int mapCommand(const std::vector<std::string>& args);
int runCommand(const std::vector<std::string>& args);
int stuckCommand(const std::vector<std::string>& args);
int replayCommand(const std::vector<std::string>& args);
