// AudioSource: plays clips by content name. The desktop runtime hands the
// state to the sound device once a frame; headless runs keep it for scripts
// and tests. The engine's global pause (Engine::audioPaused) silences every
// source. Play() starts the main clip from its beginning (again, when it is
// playing); PlayOneShot() mixes a clip once over it; mute keeps playing at
// no volume.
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

  // Live sources are enlisted with the engine for the sound device.
  void Enabled() override;
  void Disabled() override;

  // What was asked, for the sound device and for tests. The sound device
  // takes the one-shots out of `oneShots` as it plays them, and Stop()s a
  // source whose clip ran to its end; without a device both stay as asked.
  int playCount = 0;
  std::vector<std::string> oneShots;

 private:
  bool playing = false;
};

}  // namespace engine
