// DemoDrive: scripted driving for the window's hidden --demo-drive, as a
// player's keys would drive: after a moment to settle, throttle (eased off
// above a cruising speed) and steering that follows the level's road a few
// metres ahead, written into engine::Input each frame.
#pragma once

#include <glm/glm.hpp>

namespace engine {
class Engine;
}

namespace scripting {

class DemoDrive {
 public:
  // Sets the drive input for a frame of `step` seconds (call before the engine's frame).
  void Apply(engine::Engine& engine, double step);
  // The log line with how far the truck went.
  void Report() const;

 private:
  double clock = 0.0;
  bool sawTruck = false;
  glm::vec3 start{0.0f};
};

}  // namespace scripting
