// The window's drivers: what drives the game in the window as a player
// would, chosen on the command line: the autopilot (level after level) and
// the tests' demo drive. Made for the window runtime once its engine is
// there (runtime::WindowDriver). Depends on gameplay/ and vehicle/.
#pragma once

#include <functional>
#include <memory>

#include "runtime/desktop/desktop_runtime.h"

namespace scripting {

// Empty when neither is asked for.
std::function<std::unique_ptr<runtime::WindowDriver>(engine::Engine&)> WindowDrivers(bool demoDrive, bool autopilot);

}  // namespace scripting
