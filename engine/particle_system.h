// ParticleSystem: a burst or stream of particles (rain, a coin shower).
// Game code only starts and stops it. The world renderer draws rain; a
// coin shower is a UI look and describes itself (engine/ui_drawing.h):
// each burst drops coins in from above its rectangle, spinning as they
// fall out of the bottom.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/component.h"
#include "engine/ui_drawing.h"

namespace engine {

class ParticleSystem : public ComponentOf<ParticleSystem, UIDrawer> {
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

  void Describe(const UIDrawContext& context, UIDrawList& out) override;
  // Rain falls in the world; a coin shower is a UI look.
  unsigned DrawKinds() const override { return kWorldPart | kCanvasPart; }

 private:
  bool playing = false;
  struct Coin {
    glm::vec2 position, velocity;  // reference pixels, per second
    float spin, spinRate, size;
  };
  struct Shower {
    int seenPlays = 0;
    std::vector<Coin> coins;
  };
  Fresh<Shower> shower;  // a copy starts with none falling
};

}  // namespace engine
