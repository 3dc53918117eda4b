// ScriptDriver: runs the headless script language against a live engine.
// One command a line, '#' starts a comment; each command answers with a
// log line, and a bad line is reported and stops the script. The command
// set is listed in the README.
#pragma once

#include <istream>
#include <string>

namespace engine {
class Engine;
}

namespace runtime {

class ScriptDriver {
 public:
  static constexpr double kFrameStep = 1.0 / 60.0;

  explicit ScriptDriver(engine::Engine& engine) : engine(engine) {}

  // Runs every line; false after a bad line (the error is logged).
  bool Run(std::istream& script);
  // One line; false when it is bad.
  bool Execute(const std::string& line);
  bool QuitRequested() const { return quit; }

  // Runs frames of kFrameStep for `seconds` of real time.
  void RunFrames(double seconds);

 private:
  bool Fail(const std::string& what);
  bool Press(const std::string& name);

  engine::Engine& engine;
  int lineNumber = 0;
  bool quit = false;
};

}  // namespace runtime
