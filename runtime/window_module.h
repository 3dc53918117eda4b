// The window runtime (desktop/, render/, audio/: SDL2, OpenGL, OpenAL) is
// a module of its own, opened only when the game opens a window, so a
// headless run never loads the window and sound libraries. In the browser
// build it is part of the program and this calls it straight.
#pragma once

#include <optional>

#include "runtime/desktop/desktop_runtime.h"

namespace runtime {

// RunDesktop from the window module: the process exit code, or nothing
// when no window could be opened (the module missing or unloadable
// included, after one log line), so the caller runs headless.
std::optional<int> RunWindow(const DesktopOptions& options);

// The entry point the module exports (plain C name, looked up by dlsym).
using WindowEntry = void (*)(const DesktopOptions& options, std::optional<int>& exitCode);
inline constexpr const char* kWindowEntry = "haulway_run_desktop";

}  // namespace runtime
