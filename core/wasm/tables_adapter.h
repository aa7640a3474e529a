// The core's fixed tables as JSON text for the page and its tests.
#pragma once

#include <string>

// {"TUNE", "PU", "VIEWS", "TUBE", "COIN_TYPES", "COIN", "CRATES", "KINDS", "VILLAIN", "STATES", "EVENT_KINDS",
// "SOUNDS", "PROPS", "STORED_KEYS", "STEER_MODES", "COMMANDS"}: the tables the page and the automation read.
std::string tablesJson();
