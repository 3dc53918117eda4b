// Opening the sound device: OpenAL Soft where a device opens, otherwise a
// silent device that ignores everything, announced by one log line.
#include "runtime/audio/audio_device.h"

#include "engine/content_root.h"
#include "engine/log.h"
#include "runtime/audio/openal_device.h"

namespace runtime {
namespace {

class SilentDevice : public AudioDevice {
 public:
  void Preload() override {}
  void Sync(engine::Engine&) override {}
  bool Audible() const override { return false; }
};

}  // namespace

std::filesystem::path AudioDevice::DefaultClipFolder() { return engine::ContentRoot() / "sounds"; }

std::unique_ptr<AudioDevice> AudioDevice::OpenDefault() { return Open(DefaultClipFolder()); }

std::unique_ptr<AudioDevice> AudioDevice::Open(const std::filesystem::path& clipFolder) {
  if (auto device = OpenOpenalDevice(clipFolder)) return device;
  engine::LogError("audio", "device", "no sound device can be opened; the game runs silently");
  return std::make_unique<SilentDevice>();
}

}  // namespace runtime
