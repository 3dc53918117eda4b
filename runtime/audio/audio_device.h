// AudioDevice: brings the engine's AudioSources to a sound device once a
// frame (play, stop, one-shots, loop, mute, volume, pitch, the global
// pause). OpenDefault() gives the OpenAL Soft device, or a silent one
// (after one log line) where no device can be opened.
#pragma once

#include <filesystem>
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
  // False for the silent device.
  virtual bool Audible() const = 0;

  // The device on the system's default output, reading DefaultClipFolder().
  static std::unique_ptr<AudioDevice> OpenDefault();
  // The same, reading clips from `clipFolder` (one <clip>.wav each).
  static std::unique_ptr<AudioDevice> Open(const std::filesystem::path& clipFolder);
  // sounds/ in the game's content root.
  static std::filesystem::path DefaultClipFolder();
};

}  // namespace runtime
