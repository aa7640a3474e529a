// A scripted run through the whole session on the genesis valley: keys, a wrap through the firewall,
// sprint, a bite, crates and the autopilot's mining, with the camera following. The parity digests
// replay it natively and in wasm.
#pragma once

#include <memory>

#include "vz/session.h"

namespace vz {

std::unique_ptr<Session> playScriptedSession(std::shared_ptr<World> world);

}  // namespace vz
