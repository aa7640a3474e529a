// The valley on the command line: `vorna world` (a JSON summary, with probes) and `vorna map` (a PNG).
#pragma once

#include <string>
#include <vector>

int worldCommand(const std::vector<std::string>& args);
int mapCommand(const std::vector<std::string>& args);
