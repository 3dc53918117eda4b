// A very small synthesiser for the game's sound clips: notes built from
// decaying partials, periodic noise, two filters, and a clip buffer that
// wraps sound past the end of a loop back to its start, so every loop
// joins without a seam. Deterministic: our own random numbers, no clocks.
// Depends on the standard library only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace soundgen {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
// Partials above this are left out: they would fold back as harsh noise.
constexpr double kHighest = 0.45 * kRate;

using Samples = std::vector<float>;

inline size_t SampleCount(double seconds) { return static_cast<size_t>(std::lround(seconds * kRate)); }

// MIDI note number to frequency (69 = A4 = 440 Hz).
inline double Hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// xorshift32: the same numbers on every machine, unlike std's distributions.
class Rng {
 public:
  explicit Rng(uint32_t seed) : state(seed ? seed : 1u) {}
  double Uniform() {  // [0, 1)
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 4294967296.0;
  }
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  float Signed() { return static_cast<float>(2.0 * Uniform() - 1.0); }

 private:
  uint32_t state;
};

// One partial of a note: frequency ratio, level, and its decay time constant.
struct Partial {
  double ratio;
  double level;
  double decay;  // seconds to fall to 1/e
};

struct NoteShape {
  std::vector<Partial> partials;
  double attack = 0.005;   // seconds
  double release = 0.05;   // cosine fade at the end
  double vibratoHz = 0.0;
  double vibratoDepth = 0.0;  // fraction of the frequency
};

// A note of `seconds` at `hz`; starts and ends at zero.
inline Samples Note(double hz, double seconds, const NoteShape& shape) {
  const size_t n = SampleCount(seconds);
  Samples out(n, 0.0f);
  const double releaseStart = seconds - shape.release;
  for (const Partial& p : shape.partials) {
    if (hz * p.ratio * (1.0 + shape.vibratoDepth) >= kHighest) continue;
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double vibrato = 1.0 + shape.vibratoDepth * std::sin(kTwoPi * shape.vibratoHz * t);
      out[i] += static_cast<float>(p.level * std::exp(-t / p.decay) * std::sin(phase));
      phase += kTwoPi * hz * p.ratio * vibrato / kRate;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double env = 1.0;
    if (t < shape.attack) env = 0.5 - 0.5 * std::cos(kPi * t / shape.attack);
    if (t > releaseStart && shape.release > 0.0) env *= 0.5 + 0.5 * std::cos(kPi * (t - releaseStart) / shape.release);
    out[i] *= static_cast<float>(env);
  }
  return out;
}

// A sine whose frequency glides from `fromHz` to `toHz` (exponentially),
// with an attack and an exponential decay: chirps, thunks, drum bodies.
inline Samples Glide(double fromHz, double toHz, double seconds, double attack, double decay) {
  const size_t n = SampleCount(seconds);
  Samples out(n);
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double hz = fromHz * std::pow(toHz / fromHz, t / seconds);
    const double rise = t < attack ? 0.5 - 0.5 * std::cos(kPi * t / attack) : 1.0;
    const double fall = 0.5 + 0.5 * std::cos(kPi * t / seconds);  // reaches zero at the end
    out[i] = static_cast<float>(rise * fall * std::exp(-t / decay) * std::sin(phase));
    phase += kTwoPi * hz / kRate;
  }
  return out;
}

// RBJ biquad filters.
class Biquad {
 public:
  static Biquad LowPass(double hz, double q) { return Make(hz, q, false); }
  static Biquad BandPass(double hz, double q) { return Make(hz, q, true); }
  float Run(float x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return static_cast<float>(y);
  }

 private:
  static Biquad Make(double hz, double q, bool band) {
    const double w = kTwoPi * hz / kRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    Biquad f;
    if (band) {
      f.b0 = alpha / a0;
      f.b1 = 0.0;
      f.b2 = -alpha / a0;
    } else {
      f.b0 = (1.0 - std::cos(w)) / 2.0 / a0;
      f.b1 = (1.0 - std::cos(w)) / a0;
      f.b2 = f.b0;
    }
    f.a1 = -2.0 * std::cos(w) / a0;
    f.a2 = (1.0 - alpha) / a0;
    return f;
  }
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

inline Samples WhiteNoise(size_t n, Rng& rng) {
  Samples out(n);
  for (float& x : out) x = rng.Signed();
  return out;
}

// Filtered noise that repeats every `n` samples without a seam: the noise
// is filtered as if it had always been repeating (the first pass only
// settles the filter).
inline Samples PeriodicNoise(size_t n, Biquad filter, Rng& rng) {
  Samples out = WhiteNoise(n, rng);
  for (float x : out) filter.Run(x);
  for (float& x : out) x = filter.Run(x);
  return out;
}

// A short burst of filtered noise with an exponential decay.
inline Samples NoiseBurst(double seconds, double decay, Biquad filter, Rng& rng) {
  Samples out = WhiteNoise(SampleCount(seconds), rng);
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double fall = 0.5 + 0.5 * std::cos(kPi * t / seconds);
    out[i] = filter.Run(out[i]) * static_cast<float>(std::exp(-t / decay) * fall);
  }
  return out;
}

// A clip being built. Sound mixed past the end of a loop wraps to its start.
class Clip {
 public:
  Clip(double seconds, bool isLoop) : samples(SampleCount(seconds), 0.0f), loop(isLoop) {}

  void Mix(double at, const Samples& sound, double gain = 1.0) {
    const size_t n = samples.size();
    size_t pos = SampleCount(at) % n;
    for (size_t i = 0; i < sound.size(); ++i, ++pos) {
      if (pos == n) {
        if (!loop) return;
        pos = 0;
      }
      samples[pos] += static_cast<float>(gain * sound[i]);
    }
  }
  // Multiplies by f(t), t in seconds.
  template <class F>
  void Shape(F f) {
    for (size_t i = 0; i < samples.size(); ++i) samples[i] *= static_cast<float>(f(static_cast<double>(i) / kRate));
  }
  // Scales to the given peak; one-shots also get a few milliseconds of fade
  // at both ends, so they never click.
  void Finish(double peak) {
    if (!loop) {
      const size_t fade = std::min(samples.size() / 4, SampleCount(0.004));
      for (size_t i = 0; i < fade; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(fade);
        samples[i] *= g;
        samples[samples.size() - 1 - i] *= g;
      }
    }
    float top = 0.0f;
    for (float x : samples) top = std::max(top, std::abs(x));
    if (top > 0.0f)
      for (float& x : samples) x *= static_cast<float>(peak) / top;
  }

  Samples samples;
  bool loop;
};

// Mono 16-bit PCM WAV, written byte by byte so the file is the same everywhere.
inline bool WriteWav(const std::filesystem::path& path, const Samples& samples) {
  std::string bytes;
  auto put16 = [&](uint32_t v) {
    bytes += static_cast<char>(v & 0xff);
    bytes += static_cast<char>((v >> 8) & 0xff);
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xffff);
    put16(v >> 16);
  };
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  bytes += "RIFF";
  put32(36 + dataBytes);
  bytes += "WAVEfmt ";
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(kRate);
  put32(kRate * 2);
  put16(2);
  put16(16);
  bytes += "data";
  put32(dataBytes);
  for (float x : samples) {
    const long v = std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f);
    put16(static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(v))));
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace soundgen
