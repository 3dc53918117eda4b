// ScriptDriver: runs the headless script language against a live engine.
// One command a line, '#' starts a comment; each command answers with a
// log line, and a bad line is reported and stops the script. The command
// set is listed in the README.
#pragma once

#include <istream>
#include <optional>
#include <string>

#include "engine/transform.h"

namespace engine {
class Engine;
class GameObject;
}

namespace runtime {

// One frame of `realSeconds`; while a full-screen ad is up the game gets a
// frame of no time and the ad's clock gets the real time.
void StepFrame(engine::Engine& engine, double realSeconds);

class ScriptDriver {
 public:
  static constexpr double kFrameStep = 1.0 / 60.0;
  static constexpr double kAutopilotLimit = 1800.0;  // game seconds `autopilot` drives at most
  // The longest wait a script may ask for: a day.
  static constexpr double kLongestWait = 24.0 * 60.0 * 60.0;
  // A line longer than this is not a script.
  static constexpr size_t kLongestLine = 4096;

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
  bool Ad(const std::string& what);
  // True once a quit signal came (logged once; the run then ends).
  bool Interrupted();
  bool Press(const std::string& name);
  bool DriveTo(const std::string& where);
  bool Roll();
  bool GroundObstacle();
  bool HitAnimal();
  bool Autopilot(const std::string& limit);
  // Sets the truck down upright and at rest over `at`, at its height above the ground.
  void SetTruckDown(engine::GameObject& truck, glm::vec3 at);
  // Holds the truck where `roll` laid it, before each frame.
  void HoldRolledTruck();

  engine::Engine& engine;
  int lineNumber = 0;
  bool quit = false;
  size_t openedSeen = 0;  // URLs of the platform opener already printed
  struct Hold {
    engine::Pose pose;
    int sceneLoad = 0;  // the hold ends with the scene it was made in
  };
  std::optional<Hold> rolled;
};

}  // namespace runtime
