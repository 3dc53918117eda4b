// Animation: a legacy animation player. It plays one clip by content name
// (an animal's walk, its fall); the runtime poses the object from it,
// headless runs keep it as data for scripts and tests.
#pragma once

#include <string>

#include "engine/component.h"

namespace engine {

class Animation : public ComponentOf<Animation> {
 public:
  std::string clip;              // the clip played now, or next
  bool playAutomatically = true;  // starts `clip` when the object goes live

  void Play() { playing = true; ++playCount; }
  void Stop() { playing = false; }
  bool IsPlaying() const { return playing; }

  void Enabled() override {
    if (playAutomatically && !clip.empty()) Play();
  }
  void Disabled() override { playing = false; }

  int playCount = 0;  // what was asked, for tests

 private:
  bool playing = false;
};

}  // namespace engine
