// The OpenAL Soft device. Once a frame Sync() walks the engine's
// AudioSources and brings each one's AL source in line with it: Play()
// (a new playCount) starts the main clip from the top, Stop() stops it,
// loop, mute (gain 0, still playing), volume and pitch follow, a clip that
// ran to its end stops the engine source too. One-shots play on a pool of
// extra AL sources over the main clip; the engine's audio pause pauses
// every AL source and resumes it. Sources of destroyed objects are freed.
// AL is only called from the main thread; OpenAL Soft mixes on its own.
#include "runtime/audio/openal_device.h"

#include <fmt/format.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <array>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "engine/audio_source.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "runtime/audio/openal_wav.h"

namespace runtime {
namespace {

constexpr size_t kOneShotVoices = 16;
constexpr float kMinPitch = 0.05f;
constexpr float kMaxPitch = 4.0f;

// A clip name is a file name without its extension: nothing that walks out of the folder.
bool PlainName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
}

ALint State(ALuint source) {
  ALint state = AL_INITIAL;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  return state;
}

// What an AL source was last told, so unchanged values cost no AL call.
struct Applied {
  float gain = -1.0f;
  float pitch = -1.0f;
  void Apply(ALuint source, float newGain, float newPitch) {
    if (newGain != gain) alSourcef(source, AL_GAIN, gain = newGain);
    if (newPitch != pitch) alSourcef(source, AL_PITCH, pitch = newPitch);
  }
};

class OpenalDevice final : public AudioDevice {
 public:
  OpenalDevice(ALCdevice* alcDevice, ALCcontext* alcContext, std::filesystem::path clipFolder)
      : device(alcDevice), context(alcContext), folder(std::move(clipFolder)) {
    alDistanceModel(AL_NONE);  // no positions yet: every source plays at full level, centred
    for (OneShot& shot : shots) shot.source = NewSource();
  }

  ~OpenalDevice() override {
    for (auto& [order, voice] : voices) FreeSource(voice.source);
    for (OneShot& shot : shots) FreeSource(shot.source);
    for (auto& [name, buffer] : buffers)
      if (buffer) alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
  }

  bool Audible() const override { return true; }

  void Preload() override {
    std::error_code error;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
      if (entry.path().extension() == ".wav") names.push_back(entry.path().stem().string());
    if (error) {
      engine::LogError("audio", folder.string(), "no clip folder; clips will be missing");
      return;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) Buffer(name);
  }

  void Sync(engine::Engine& engine) override {
    ++generation;
    const bool paused = engine.audioPaused;
    for (engine::AudioSource* source : engine.Enlisted<engine::AudioSource>()) {
      Voice& voice = voices[source->CreationOrder()];
      voice.seen = generation;
      SyncVoice(*source, voice, paused);
    }
    SyncOneShots(paused);
    for (auto it = voices.begin(); it != voices.end();) {
      if (it->second.seen == generation) {
        ++it;
        continue;
      }
      FreeSource(it->second.source);  // its object is gone
      it = voices.erase(it);
    }
  }

 private:
  struct Voice {
    ALuint source = 0;  // made when the engine source first wants to be heard
    Applied applied;
    std::string clip;
    int playCount = 0;
    bool started = false;  // AL was told to play the current run
    bool live = false;     // the engine source is active and enabled
    bool loop = false;
    float gain = 1.0f;
    float pitch = 1.0f;
    uint64_t seen = 0;
  };
  struct OneShot {
    ALuint source = 0;
    uint64_t owner = 0;  // creation order of the engine source; 0 when free
    uint64_t startedAt = 0;
    Applied applied;
  };

  void SyncVoice(engine::AudioSource& s, Voice& v, bool paused) {
    v.live = s.IsActiveAndEnabled();
    v.gain = s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f);
    v.pitch = std::clamp(s.pitch, kMinPitch, kMaxPitch);
    const bool restart = s.playCount != v.playCount;
    v.playCount = s.playCount;
    const bool wanted = s.IsPlaying();

    if (!v.source) {
      if (!wanted && s.oneShots.empty()) return;
      v.source = NewSource();
      if (!v.source) {
        s.oneShots.clear();
        return;
      }
      Bind(v, s.clip);
    }
    const ALuint src = v.source;
    v.applied.Apply(src, v.gain, v.pitch);
    if (s.loop != v.loop) {
      v.loop = s.loop;
      alSourcei(src, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
    }
    if (s.clip != v.clip) {
      alSourceStop(src);  // a source takes a new buffer only when stopped
      Bind(v, s.clip);
      v.started = false;
    }

    if ((!wanted || restart) && v.started) {  // stopped, or to start again from the top
      alSourceStop(src);
      v.started = false;
    }
    if (wanted && !v.started && !paused) {  // during a pause: once it ends
      alSourcePlay(src);
      v.started = true;
    } else if (wanted && v.started) {
      const ALint state = State(src);
      if (paused && state == AL_PLAYING) {
        alSourcePause(src);
      } else if (!paused && state == AL_PAUSED) {
        alSourcePlay(src);
      } else if (!paused && state == AL_STOPPED) {
        v.started = false;  // the clip ran to its end
        s.Stop();
      }
    }

    // A paused output plays nothing: one-shots asked meanwhile are dropped,
    // not saved up to burst out at the resume.
    if (!s.oneShots.empty()) {
      if (!paused && v.live)
        for (const std::string& clip : s.oneShots)
          if (ALuint buffer = Buffer(clip)) StartOneShot(s.CreationOrder(), v, buffer);
      s.oneShots.clear();
    }
  }

  void Bind(Voice& v, const std::string& clip) {
    v.clip = clip;
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(Buffer(clip)));
  }

  void StartOneShot(uint64_t owner, const Voice& v, ALuint buffer) {
    OneShot* slot = nullptr;
    for (OneShot& shot : shots)
      if (shot.source && (shot.owner == 0 || State(shot.source) == AL_STOPPED)) {
        slot = &shot;
        break;
      }
    if (!slot)  // all busy: the oldest gives way
      for (OneShot& shot : shots)
        if (shot.source && (!slot || shot.startedAt < slot->startedAt)) slot = &shot;
    if (!slot) return;
    alSourceStop(slot->source);
    alSourcei(slot->source, AL_BUFFER, static_cast<ALint>(buffer));
    slot->applied.Apply(slot->source, v.gain, v.pitch);
    alSourcePlay(slot->source);
    slot->owner = owner;
    slot->startedAt = ++oneShotCount;
  }

  // One-shots follow their source's mute, volume and pitch and the global
  // pause, and stop with their source's object.
  void SyncOneShots(bool paused) {
    for (OneShot& shot : shots) {
      if (!shot.owner) continue;
      const auto owner = voices.find(shot.owner);
      if (owner == voices.end() || owner->second.seen != generation || !owner->second.live) {
        alSourceStop(shot.source);
        shot.owner = 0;
        continue;
      }
      const ALint state = State(shot.source);
      if (state == AL_STOPPED) {
        shot.owner = 0;
        continue;
      }
      shot.applied.Apply(shot.source, owner->second.gain, owner->second.pitch);
      if (paused && state == AL_PLAYING) alSourcePause(shot.source);
      if (!paused && state == AL_PAUSED) alSourcePlay(shot.source);
    }
  }

  ALuint NewSource() {
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
      if (!warnedSources) engine::LogError("audio", "device", "out of sound sources; some sounds are not played");
      warnedSources = true;
      return 0;
    }
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    return source;
  }

  static void FreeSource(ALuint& source) {
    if (!source) return;
    alSourceStop(source);
    alDeleteSources(1, &source);
    source = 0;
  }

  // The buffer of a clip, loaded on first use; 0 (after one log line) for a
  // clip that is missing or unreadable.
  ALuint Buffer(const std::string& name) {
    if (name.empty()) return 0;
    const auto found = buffers.find(name);
    if (found != buffers.end()) return found->second;
    ALuint& buffer = buffers[name];
    if (!PlainName(name)) {
      engine::LogError("audio", name, "not a clip name");
      return 0;
    }
    std::string error;
    const auto wav = ReadWav(folder / (name + ".wav"), error);
    if (!wav || wav->channels > 2 || wav->samples.empty()) {
      engine::LogError("audio", name, wav ? "clip has no sound or more than two channels" : "clip " + error);
      return 0;
    }
    alGetError();
    alGenBuffers(1, &buffer);
    alBufferData(buffer, wav->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, wav->samples.data(),
                 static_cast<ALsizei>(wav->samples.size() * sizeof(int16_t)), wav->sampleRate);
    if (alGetError() != AL_NO_ERROR) {
      engine::LogError("audio", name, "clip refused by the sound device");
      alDeleteBuffers(1, &buffer);
      buffer = 0;
    }
    return buffer;
  }

  ALCdevice* device;
  ALCcontext* context;
  std::filesystem::path folder;
  std::unordered_map<std::string, ALuint> buffers;
  std::unordered_map<uint64_t, Voice> voices;  // by the engine source's creation order
  std::array<OneShot, kOneShotVoices> shots;
  uint64_t generation = 0;
  uint64_t oneShotCount = 0;
  bool warnedSources = false;
};

}  // namespace

std::unique_ptr<AudioDevice> OpenOpenalDevice(const std::filesystem::path& clipFolder) {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) return nullptr;
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return nullptr;
  }
  // Which output the sound goes to, as the failure says which did not open.
  const ALCchar* name = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
  if (!name || !*name) name = alcGetString(device, ALC_DEVICE_SPECIFIER);
  engine::Log(fmt::format("[audio] device: {}", name && *name ? name : "unnamed"));
  return std::make_unique<OpenalDevice>(device, context, clipFolder);
}

}  // namespace runtime
