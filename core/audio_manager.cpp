// AudioManager.
#include "core/audio_manager.h"

#include <fmt/format.h>

#include "core/clips_list.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace core {

// Sounds take two paths to the audio source: the named effects look up a clip by index and mix it
// once over whatever plays, while Refuel takes over the source's main clip until StopSound.
// Created comes first, since it claims `instance` and finds the source that both paths need. With
// no source, or no table entry for the index, a call plays nothing.
AudioManager* AudioManager::instance = nullptr;

void AudioManager::Created() {
  if (instance && instance != this) {
    // The holding scene was loaded again: the first service stays, this copy goes.
    engine().Destroy(gameObject());
    return;
  }
  instance = this;
  engine().DontDestroyOnLoad(gameObject());
  audioSource = gameObject().GetComponent<engine::AudioSource>();
  if (!audioSource) engine::LogError("audio", gameObject().name, "the sound service has no audio source; it stays silent");
  if (clips.size() != ClipsList::Count)
    engine::LogError("audio", gameObject().name,
                     fmt::format("the sound service holds {} clips instead of {}", clips.size(), ClipsList::Count));
}

// The test matters when a later copy is destroyed: it must not clear the pointer to the service
// that stays.
void AudioManager::Destroyed() {
  if (instance == this) instance = nullptr;
}

// With eight clips, 0 to 7 pass, while -1 and 8 are logged and give null. The pointer leads into
// `clips`, so it holds only until that vector changes.
const std::string* AudioManager::Clip(int index) const {
  if (index < 0 || index >= static_cast<int>(clips.size())) {
    engine::LogError("audio", fmt::format("clip {}", index), "no such clip in the sound service");
    return nullptr;
  }
  return &clips[static_cast<size_t>(index)];
}

void AudioManager::PlayAudio(const std::string& clip) {
  if (audioSource) audioSource->PlayOneShot(clip);
}

void AudioManager::PlayOnce(int index) {
  if (const std::string* clip = Clip(index)) PlayAudio(*clip);
}

void AudioManager::ButtonClick() {
  if (const std::string* clip = Clip(ClipsList::ButtonClick)) {
    engine::Log(*clip);
    PlayAudio(*clip);
  }
}

void AudioManager::Victory() { PlayOnce(ClipsList::Victory); }
void AudioManager::Loss() { PlayOnce(ClipsList::Loss); }
void AudioManager::Gas() { PlayOnce(ClipsList::Gas); }
void AudioManager::Popup() { PlayOnce(ClipsList::Popup); }
void AudioManager::CoinsFalling() { PlayOnce(ClipsList::CoinsFalling); }
void AudioManager::Reward() { PlayOnce(ClipsList::Reward); }

void AudioManager::Refuel(bool loop) {
  const std::string* clip = Clip(ClipsList::Refuel);
  // Checked before Stop, so a missing clip leaves the current sound alone.
  if (!audioSource || !clip) return;
  audioSource->Stop();
  audioSource->loop = loop;
  audioSource->clip = *clip;
  audioSource->Play();
}

void AudioManager::StopSound() {
  if (!audioSource) return;
  audioSource->Stop();
  // Cleared so that a looping Refuel does not carry over to the next Play.
  audioSource->loop = false;
}

}  // namespace core
