// WAV reading: walks the RIFF chunks, takes "fmt " and "data", converts
// the samples to 16 bit. A data chunk longer than the file (a writer that
// never finished) is cut to what is there.
#include "runtime/audio/openal_wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace runtime {
namespace {

// Turns the bytes of a WAV file into WavData. ReadWav loads the whole file and hands it to
// ParseWav, which steps from chunk to chunk, remembers the format fields and returns from inside
// the data chunk, so whatever follows that chunk is not looked at. Le puts little-endian fields
// together from the last byte down, so the host's byte order does not matter: 44 AC 00 00 gives
// 0xAC44, 44100. It does no bounds check; its callers compare sizes first.
uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

constexpr uint16_t kPcm = 1;
constexpr uint16_t kFloat = 3;
constexpr uint16_t kExtensible = 0xFFFE;

}  // namespace

std::optional<WavData> ParseWav(const std::string& b, std::string& error) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
    error = "not a RIFF WAVE file";
    return std::nullopt;
  }
  uint16_t format = 0, bits = 0;
  WavData wav;
  bool haveFormat = false;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::string id = b.substr(at, 4);
    const size_t size = Le(b, at + 4, 4);
    const size_t body = at + 8;
    // The loop condition keeps body within the file, so this subtraction cannot wrap.
    const size_t available = std::min(size, b.size() - body);
    if (id == "fmt ") {
      if (available < 16) break;
      format = static_cast<uint16_t>(Le(b, body, 2));
      wav.channels = static_cast<int>(Le(b, body + 2, 2));
      wav.sampleRate = static_cast<int>(Le(b, body + 4, 4));
      bits = static_cast<uint16_t>(Le(b, body + 14, 2));
      // The extensible header holds the real format code in the first two bytes of its sub-format
      // GUID; a shorter chunk keeps 0xFFFE and is refused at the data chunk.
      if (format == kExtensible && available >= 26) format = static_cast<uint16_t>(Le(b, body + 24, 2));
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) break;
      const bool pcm = format == kPcm && (bits == 8 || bits == 16);
      const bool real = format == kFloat && bits == 32;
      if (!pcm && !real) {
        error = "unsupported sample format";
        return std::nullopt;
      }
      // At least one channel also keeps frameBytes above zero for the division below.
      if (wav.channels < 1 || wav.channels > 8 || wav.sampleRate < 1000 || wav.sampleRate > 384000) {
        error = "implausible channel count or sample rate";
        return std::nullopt;
      }
      const size_t frameBytes = static_cast<size_t>(wav.channels) * bits / 8;
      // Whole frames only: 1003 bytes of 16-bit stereo give 250 frames, so 500 samples, and 3
      // bytes are dropped.
      const size_t count = available / frameBytes * static_cast<size_t>(wav.channels);
      wav.samples.resize(count);
      const size_t step = bits / 8;
      for (size_t i = 0; i < count; ++i) {
        const size_t p = body + i * step;
        if (bits == 8) {
          // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0, 255 becomes
          // 32512.
          wav.samples[i] = static_cast<int16_t>((static_cast<int>(static_cast<uint8_t>(b[p])) - 128) * 256);
        } else if (bits == 16) {
          wav.samples[i] = static_cast<int16_t>(static_cast<uint16_t>(Le(b, p, 2)));
        } else {
          const uint32_t raw = Le(b, p, 4);
          float f;
          std::memcpy(&f, &raw, sizeof f);
          // Clamping would let a NaN through to lround, which has no defined result for it.
          if (!std::isfinite(f)) f = 0.0f;
          wav.samples[i] = static_cast<int16_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
        }
      }
      return wav;
    }
    // Chunks are padded to an even length, so a size of 5 moves on by 6.
    at = body + size + (size & 1);
  }
  error = haveFormat ? "no data chunk" : "no format chunk";
  return std::nullopt;
}

std::optional<WavData> ReadWav(const std::filesystem::path& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot be opened";
    return std::nullopt;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseWav(bytes, error);
}

}  // namespace runtime
