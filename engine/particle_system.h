// ParticleSystem: a burst or stream of particles the runtime draws (rain,
// a coin shower). Game code only starts and stops it.
#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {

class ParticleSystem : public ComponentOf<ParticleSystem> {
 public:
  enum class Look { Rain, Coins };
  Look look = Look::Rain;
  bool playOnAwake = false;
  glm::vec3 area{20.0f, 10.0f, 20.0f};

  void Play() { playing = true; ++playCount; }
  void Stop() { playing = false; }
  bool IsPlaying() const { return playing; }
  void Enabled() override {
    if (playOnAwake) Play();
  }

  int playCount = 0;

 private:
  bool playing = false;
};

}  // namespace engine
