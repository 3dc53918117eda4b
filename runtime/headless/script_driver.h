// ScriptDriver: runs the headless script language against a live engine.
// One command a line, '#' starts a comment; each command answers with a
// log line, and a bad line is reported and stops the script. What the
// commands are and do is the ScriptTable's (script_table.h); the README
// lists them.
#pragma once

#include <istream>
#include <string>

#include "runtime/headless/script_table.h"

namespace engine {
class Engine;
}

namespace runtime {

// One frame of `realSeconds`; while something covers the game (a
// full-screen ad, engine::Engine::cover) the game gets a frame of no time
// and the cover's clock gets the real time.
void StepFrame(engine::Engine& engine, double realSeconds);

class ScriptDriver {
 public:
  static constexpr double kFrameStep = 1.0 / 60.0;
  // The longest wait a script may ask for: a day.
  static constexpr double kLongestWait = 24.0 * 60.0 * 60.0;
  // A line longer than this is not a script.
  static constexpr size_t kLongestLine = 4096;

  ScriptDriver(engine::Engine& engine, const ScriptTable& table) : engine(engine), table(table) {}

  // Runs every line; false after a bad line (the error is logged).
  bool Run(std::istream& script);
  // One line; false when it is bad.
  bool Execute(const std::string& line);
  bool QuitRequested() const { return quit; }

  // ---- for the commands ----
  engine::Engine& engine;
  // Logs "script error at line N: what"; false, for `return Fail(...)`.
  bool Fail(const std::string& what);
  // True once a quit signal came (logged once; the run then ends). A
  // command that runs frames checks it each frame.
  bool Interrupted();
  // The run ends after this line.
  void Quit() { quit = true; }
  // Runs frames of kFrameStep for `seconds` of real time, each after the
  // table's before-frame hooks, until a quit.
  void RunFrames(double seconds);
  void BeforeFrame();

 private:
  const ScriptTable& table;
  int lineNumber = 0;
  bool quit = false;
};

}  // namespace runtime
