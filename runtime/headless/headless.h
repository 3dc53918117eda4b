// The headless runtime: no window and no sound device, a fixed frame step
// of 1/60 s, the log on stdout stamped with game time, driven by a script
// (or a short built-in demo of a level run).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "runtime/game_start.h"
#include "runtime/headless/script_table.h"
#include "runtime/services_connection.h"

namespace runtime {

struct HeadlessOptions {
  std::filesystem::path dataDir;
  std::optional<std::filesystem::path> script;
  uint64_t seed = 0;
  std::optional<QuickPlay> quickPlay;  // start in this level instead of the splash screen
  GameStart game;
  bool autopilot = false;  // without a script: the autopilot drives the level, then the game quits
  ServicesOptions services;
  // Adds the game's own script commands to the driver's generic ones.
  std::function<void(ScriptTable&)> addCommands;
};

// Returns the process exit code: 0 at the end of the script, non-zero after a bad line.
int RunHeadless(const HeadlessOptions& options);

}  // namespace runtime
