// AudioManager.
#include "core/audio_manager.h"

#include <fmt/format.h>

#include "core/clips_list.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace core {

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
}

void AudioManager::Destroyed() {
  if (instance == this) instance = nullptr;
}

void AudioManager::PlayAudio(int clip) {
  if (!audioSource || clip < 0 || clip >= static_cast<int>(clips.size())) {
    engine::LogError("audio", fmt::format("clip {}", clip), "no such clip in the sound service");
    return;
  }
  audioSource->PlayOneShot(clips[static_cast<size_t>(clip)]);
}

void AudioManager::ButtonClick() {
  if (clips.size() > ClipsList::ButtonClick) engine::Log(clips[ClipsList::ButtonClick]);
  PlayAudio(ClipsList::ButtonClick);
}

void AudioManager::Victory() { PlayAudio(ClipsList::Victory); }
void AudioManager::Loss() { PlayAudio(ClipsList::Loss); }
void AudioManager::Gas() { PlayAudio(ClipsList::Gas); }
void AudioManager::Popup() { PlayAudio(ClipsList::Popup); }
void AudioManager::CoinsFalling() { PlayAudio(ClipsList::CoinsFalling); }
void AudioManager::Reward() { PlayAudio(ClipsList::Reward); }

void AudioManager::Refuel(bool loop) {
  if (!audioSource || clips.size() <= ClipsList::Refuel) return;
  audioSource->Stop();
  audioSource->loop = loop;
  audioSource->clip = clips[ClipsList::Refuel];
  audioSource->Play();
}

void AudioManager::StopSound() {
  if (!audioSource) return;
  audioSource->Stop();
  audioSource->loop = false;
}

}  // namespace core
