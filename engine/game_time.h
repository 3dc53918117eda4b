// Game time: advances by each frame's real time (capped) times the scale.
#pragma once

#include <cstdint>

namespace engine {

struct GameTime {
  double time = 0.0;           // game seconds since start
  double unscaledTime = 0.0;   // real seconds since start
  float deltaTime = 0.0f;      // game seconds of this frame
  float timeScale = 1.0f;      // 0 freezes physics, waits and scheduled calls
  double fixedStep = 1.0 / 60.0;
  double maxDelta = 0.05;      // a stall slows the game instead of piling up steps
  uint64_t frameCount = 0;
};

}  // namespace engine
