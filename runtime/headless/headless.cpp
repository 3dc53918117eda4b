// Headless runtime.
#include "runtime/headless/headless.h"

#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "engine/log.h"
#include "runtime/headless/script_driver.h"
#include "runtime/services_connection.h"

namespace runtime {
namespace {

// What `haulway --headless` shows without a script: splash, menu, one
// level driven through its checkpoints, and on to the next level.
constexpr const char* kDemo = R"(
wait 2
scene
press GotoLevelSelection
wait 2.1
press Level0
wait 1.1
ad watch
wait 1.4
scene
checkpoint-done
checkpoint-done
wait 3
ad watch
press LevelNext
wait 1.5
scene
store SelectedLevel
store TotalCash
quit
)";

// Quick play without a script: the chosen level's first seconds.
constexpr const char* kQuickPlayDemo = R"(
scene
wait 3
store SelectedLevel
store SelectedVehicle
quit
)";

// The autopilot drives the quick-play level to its end.
constexpr const char* kAutopilotDemo = R"(
autopilot
store TotalCash
quit
)";

}  // namespace

int RunHeadless(const HeadlessOptions& options) {
  // Stamped from the first line on: the store logs while the engine is built (at time 0).
  engine::SetLogSink(engine::StampedStdoutSink());
  engine::EngineConfig config;
  config.dataDir = options.dataDir;
  config.seed = options.seed;
  engine::Engine engine(config);
  engine::SetLogClock([&engine] { return engine.time.time; });
  // The wall clock starts at the device's time and runs with the frames,
  // so a script's waits move it and a run does not depend on the machine's speed.
  const int64_t clockStart = engine::Clock::DeviceSeconds();
  engine.clock.source = [&engine, clockStart] {
    return clockStart + static_cast<int64_t>(engine.time.unscaledTime);
  };
  // Frames here run as fast as they can: with transfers in flight a frame
  // waits up to its own length for the network, so a fetch takes the
  // frames it would take in a window.
  engine.web.pollWait = 1.0 / 60.0;
  ServicesConnection services(engine, options.services);

  options.game.start(engine, options.quickPlay);

  ScriptTable commands;
  AddGenericCommands(commands);
  if (options.addCommands) options.addCommands(commands);
  ScriptDriver driver(engine, commands);
  bool ok = true;
  if (options.script) {
    std::ifstream file(*options.script);
    if (!file) {
      engine::LogError("script", options.script->string(), "cannot be read");
      ok = false;
    } else {
      ok = driver.Run(file);
    }
  } else {
    std::istringstream demo(options.autopilot ? kAutopilotDemo : options.quickPlay ? kQuickPlayDemo : kDemo);
    ok = driver.Run(demo);
  }
  engine::SetLogClock({});
  return ok ? 0 : 2;
}

}  // namespace runtime
