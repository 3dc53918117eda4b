// AudioManager: the one sound-effect service every scene plays through. It
// owns an audio source and the eight clips of ClipsList; it survives scene
// changes, and a later copy (its scene loaded again) removes itself.
// Callers test `instance` and skip the sound when it is empty.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"

namespace engine {
class AudioSource;
}

namespace core {

class AudioManager : public engine::ComponentOf<AudioManager> {
 public:
  static AudioManager* instance;

  std::vector<std::string> clips;  // indexed by ClipsList

  void Created() override;
  void Destroyed() override;

  // A clip of the caller's own, once, over whatever is playing.
  void PlayAudio(const std::string& clip);
  void ButtonClick();
  void Victory();
  void Loss();
  void Gas();
  void Refuel(bool loop);
  void Popup();
  void CoinsFalling();
  void Reward();
  void StopSound();

 private:
  // The clip of the table at `index`, or null (with a log line) when the table lacks it.
  const std::string* Clip(int index) const;
  void PlayOnce(int index);

  engine::AudioSource* audioSource = nullptr;
};

}  // namespace core
