// AudioDevice: brings the engine's AudioSources to a sound device once a
// frame (play, stop, one-shots, loop, mute, pitch, the global pause).
// OpenDefault() gives the desktop device, or a silent one (after one log
// line) where no device can be opened.
#pragma once

#include <memory>

namespace engine {
class Engine;
}

namespace runtime {

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Loads every clip of the game's content, so nothing stalls at first play.
  virtual void Preload() = 0;
  // Brings every live AudioSource of the engine to the device.
  virtual void Sync(engine::Engine& engine) = 0;

  static std::unique_ptr<AudioDevice> OpenDefault();
};

}  // namespace runtime
