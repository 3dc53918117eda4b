// AudioSource: plays clips by content name. The desktop runtime hands the
// state to the sound device; headless runs keep it for scripts and tests.
// The engine's global pause (Engine::audioPaused) silences every source.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"

namespace engine {

class AudioSource : public ComponentOf<AudioSource> {
 public:
  std::string clip;
  bool loop = false;
  bool mute = false;
  bool playOnAwake = false;
  float volume = 1.0f;
  float pitch = 1.0f;

  void Play() { playing = true; ++playCount; }
  void Stop() { playing = false; }
  void PlayOneShot(const std::string& oneShot) { oneShots.push_back(oneShot); }
  bool IsPlaying() const { return playing; }

  void Enabled() override {
    if (playOnAwake) Play();
  }
  void Disabled() override { playing = false; }

  // What was asked, for the sound device and for tests.
  int playCount = 0;
  std::vector<std::string> oneShots;

 private:
  bool playing = false;
};

}  // namespace engine
