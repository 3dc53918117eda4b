// DemoDrive: scripted driving for the window's hidden --demo-drive: after
// a moment to settle, full throttle with a slow weave of the steering,
// written into engine::Input each frame as a player's keys would be. If
// nothing answers the throttle (a build whose trucks have no driving
// model yet), it pushes the truck along itself, so the run still shows
// driving; it says so in the log.
#pragma once

#include <glm/glm.hpp>

namespace engine {
class Engine;
}

namespace runtime {

class DemoDrive {
 public:
  // Sets the drive input for a frame of `step` seconds (call before the engine's frame).
  void Apply(engine::Engine& engine, double step);
  // The log line with how far the truck went.
  void Report() const;

 private:
  double clock = 0.0;
  bool sawTruck = false;
  bool pushing = false;
  glm::vec3 start{0.0f};
  glm::vec3 throttleStart{0.0f};
};

}  // namespace runtime
