// The silent audio device: used until a sound device backend is built in.
#include "runtime/audio_device.h"

#include "engine/log.h"

namespace runtime {
namespace {
class SilentDevice : public AudioDevice {
 public:
  void Preload() override {}
  void Sync(engine::Engine&) override {}
};
}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::OpenDefault() {
  engine::LogError("audio", "device", "no sound device in this build; running silently");
  return std::make_unique<SilentDevice>();
}

}  // namespace runtime
