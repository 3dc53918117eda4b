// The desktop runtime: an SDL2 window with an OpenGL 3.3 core context
// (resizable, of a size or full screen chosen at start, F11 for full
// screen, vsync), the game's frames at the
// display's pace, the 3D world and the UI drawn each frame, mouse, touch,
// keyboard, controllers and tilt fed to the engine, sound through the
// audio device, and the app's paused/resumed events when the window is
// minimised or loses focus. For measuring and tests it can run a set
// number of fixed 1/60 s frames, report frame times, save the last frame
// as a PNG and let a driver of the caller's drive the truck.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <optional>

#include "runtime/game_start.h"
#include "runtime/services_connection.h"

namespace engine {
class Engine;
}

namespace runtime {

// Something that drives the game in the window as a player would (the
// autopilot, the tests' demo drive): told before each frame to set the
// player's inputs for it, and told when the run ends.
class WindowDriver {
 public:
  virtual ~WindowDriver() = default;
  virtual void BeforeFrame(double step) = 0;
  virtual void Finished() {}
};

struct DesktopOptions {
  std::filesystem::path dataDir;
  uint64_t seed = 0;
  std::optional<QuickPlay> quickPlay;
  GameStart game;
  long frames = 0;                 // > 0: exactly this many frames of 1/60 s, then quit
  bool reportFrameTimes = false;   // print frame-time median and 99th percentile at the end
  std::optional<std::filesystem::path> screenshot;  // PNG of the last frame, however the run ends
  // Made once the engine is there, when set.
  std::function<std::unique_ptr<WindowDriver>(engine::Engine&)> makeDriver;
  glm::ivec2 windowSize{1280, 720};  // at start; the window stays resizable
  bool fullscreen = false;           // full screen from the start (F11 still toggles)
  ServicesOptions services;
};

// The process exit code, or nothing when no window could be opened (the
// caller then runs headless).
std::optional<int> RunDesktop(const DesktopOptions& options);

}  // namespace runtime
