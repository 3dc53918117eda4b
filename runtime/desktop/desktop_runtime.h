// The desktop runtime: an SDL2 window with an OpenGL 3.3 core context
// (resizable, F11 for full screen, vsync), the game's frames at the
// display's pace, the 3D world and the UI drawn each frame, mouse, touch,
// keyboard, controllers and tilt fed to the engine, sound through the
// audio device, and the app's paused/resumed events when the window is
// minimised or loses focus. For measuring and tests it can run a set
// number of fixed 1/60 s frames, report frame times, save the last frame
// as a PNG and drive the truck by itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "runtime/game_start.h"
#include "runtime/services_connection.h"

namespace runtime {

struct DesktopOptions {
  std::filesystem::path dataDir;
  uint64_t seed = 0;
  std::optional<QuickPlay> quickPlay;
  long frames = 0;                 // > 0: exactly this many frames of 1/60 s, then quit
  bool reportFrameTimes = false;   // print frame-time median and 99th percentile at the end
  std::optional<std::filesystem::path> screenshot;  // PNG of the last frame, however the run ends
  bool demoDrive = false;
  bool autopilot = false;  // the autopilot drives every level that starts, and goes on to the next
  ServicesOptions services;
};

// The process exit code, or nothing when no window could be opened (the
// caller then runs headless).
std::optional<int> RunDesktop(const DesktopOptions& options);

}  // namespace runtime
