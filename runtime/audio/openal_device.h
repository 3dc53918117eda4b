// The desktop sound device on OpenAL Soft: one AL source per engine
// AudioSource, a small pool of AL sources for one-shots, clips loaded
// from WAV files into AL buffers. Depends on engine/ and OpenAL.
#pragma once

#include <filesystem>
#include <memory>

#include "runtime/audio/audio_device.h"

namespace runtime {

// The device on the system's default output, or null when none can be opened.
std::unique_ptr<AudioDevice> OpenOpenalDevice(const std::filesystem::path& clipFolder);

}  // namespace runtime
