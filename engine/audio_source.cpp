// AudioSource.
#include "engine/audio_source.h"

#include "engine/engine.h"

namespace engine {

// Keeps the engine's list of sources matched to the live ones; going inactive also ends playback.
void AudioSource::Enabled() {
  engine().Enlist(*this);
  if (playOnAwake) Play();
}

void AudioSource::Disabled() {
  engine().Delist(*this);
  playing = false;
}

}  // namespace engine
