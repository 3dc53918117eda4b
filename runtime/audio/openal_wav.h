// WAV reading for the OpenAL device: PCM 8 or 16 bit or 32-bit float, in
// the plain or the extensible header, as interleaved 16-bit samples.
// Depends on the standard library only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace runtime {

struct WavData {
  int sampleRate = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved
  size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// The file's sound, or nothing with `error` saying why.
std::optional<WavData> ReadWav(const std::filesystem::path& path, std::string& error);
std::optional<WavData> ParseWav(const std::string& bytes, std::string& error);

}  // namespace runtime
