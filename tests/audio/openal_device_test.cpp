// Sound device tests against real OpenAL Soft with no sound card: its
// "wave" backend mixes in real time into a WAV file, which we read back
// and listen to with a Goertzel filter per test tone. Timelines hold each
// state for a few hundred milliseconds and judge only the middle of each
// stretch, so thread timing does not matter. Also: the silent fallback
// where no device opens, and clips that are missing or damaged.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio_source.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "runtime/audio/audio_device.h"
#include "runtime/audio/openal_wav.h"
#include "tools/soundgen/synth.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Test tones: whole cycles in each clip, so the loops are seamless.
constexpr double kMainHz = 440.0;
constexpr double kShotHz = 1320.0;
constexpr double kOtherShotHz = 1760.0;
constexpr double kHeard = 0.05;   // tone amplitude that counts as playing
constexpr double kQuiet = 0.005;  // and as silence

void WriteTone(const fs::path& path, double hz, double seconds, double level) {
  soundgen::Samples s(soundgen::SampleCount(seconds));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<float>(level * std::sin(soundgen::kTwoPi * hz * static_cast<double>(i) / soundgen::kRate));
  ASSERT_TRUE(soundgen::WriteWav(path, s));
}

// What the device played, as mono.
struct Recording {
  std::vector<float> mono;
  int rate = 0;

  // Amplitude of the `hz` tone between the two times (seconds since the device opened).
  double Tone(double from, double to, double hz) const {
    const auto [a, b] = Span(from, to);
    const double w = soundgen::kTwoPi * hz / rate;
    double re = 0.0, im = 0.0;
    for (size_t i = a; i < b; ++i) {
      re += mono[i] * std::cos(w * static_cast<double>(i));
      im += mono[i] * std::sin(w * static_cast<double>(i));
    }
    return b > a ? 2.0 * std::hypot(re, im) / static_cast<double>(b - a) : 0.0;
  }
  double Rms(double from, double to) const {
    const auto [a, b] = Span(from, to);
    double sum = 0.0;
    for (size_t i = a; i < b; ++i) sum += static_cast<double>(mono[i]) * mono[i];
    return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0.0;
  }
  double Seconds() const { return rate ? static_cast<double>(mono.size()) / rate : 0.0; }

 private:
  std::pair<size_t, size_t> Span(double from, double to) const {
    auto at = [&](double t) { return std::min(mono.size(), static_cast<size_t>(std::max(0.0, t) * rate)); };
    EXPECT_LE(to, Seconds()) << "the recording is shorter than the test held it";
    return {at(from), at(to)};
  }
};

// A stretch of a timeline: from `at` to `until` seconds since the device
// opened; only its middle is judged.
struct Stretch {
  double at;
  double until;
  double From() const { return at + 0.1; }
  double To() const { return until - 0.05; }
};

class WaveOutput : public ::testing::Test {
 protected:
  // OpenAL Soft reads its configuration once per process, before the first
  // device opens: every test of this process writes to the same file.
  static void SetUpTestSuite() {
    folder = fs::temp_directory_path() / ("haulway-audio-" + std::to_string(::getpid()));
    fs::create_directories(folder / "clips");
    std::ofstream(folder / "alsoft.conf") << "[general]\nsample-type = int16\nfrequency = 44100\ndither = false\n"
                                          << "[wave]\nfile = " << (folder / "out.wav").string() << "\n";
    ::setenv("ALSOFT_CONF", (folder / "alsoft.conf").c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "wave", 1);
    WriteTone(folder / "clips" / "main.wav", kMainHz, 1.0, 0.5);
    WriteTone(folder / "clips" / "shot.wav", kShotHz, 0.5, 0.5);
    WriteTone(folder / "clips" / "long_shot.wav", kShotHz, 2.0, 0.5);
    WriteTone(folder / "clips" / "other_shot.wav", kOtherShotHz, 0.5, 0.5);
    WriteTone(folder / "clips" / "short.wav", kMainHz, 0.2, 0.5);
    std::ofstream(folder / "clips" / "damaged.wav") << "RIFF\x10\0\0\0WAVEjunkjunk";
  }
  static void TearDownTestSuite() { fs::remove_all(folder); }

  void SetUp() override {
    engine::SetLogSink({});
    Open(folder / "clips");
  }
  void TearDown() override { engine::SetLogSink(engine::StderrSink()); }

  void Open(const fs::path& clips) {
    device = runtime::AudioDevice::Open(clips);
    opened = Clock::now();
    ASSERT_TRUE(device->Audible()) << "OpenAL Soft's wave backend did not open";
  }

  engine::AudioSource& Source(const std::string& clip, bool loop) {
    auto& source = e.CreateObject(clip).AddComponent<engine::AudioSource>();
    source.clip = clip;
    source.loop = loop;
    return source;
  }

  // Seconds since the device opened.
  double Now() const { return std::chrono::duration<double>(Clock::now() - opened).count(); }

  // Brings the sources to the device every 10 ms for a while, as the frame loop does.
  Stretch Hold(double seconds) {
    const double at = Now();
    do {
      device->Sync(e);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Now() < at + seconds);
    return {at, Now()};
  }

  // Closes the device and reads back what it played.
  Recording Finish() {
    device.reset();
    std::string error;
    auto wav = runtime::ReadWav(folder / "out.wav", error);
    EXPECT_TRUE(wav) << error;
    Recording r;
    if (!wav) return r;
    r.rate = wav->sampleRate;
    const size_t channels = static_cast<size_t>(wav->channels);
    for (size_t f = 0; f < wav->Frames(); ++f) {
      float sum = 0.0f;
      for (size_t c = 0; c < channels; ++c) sum += wav->samples[f * channels + c] / 32768.0f;
      r.mono.push_back(sum / static_cast<float>(channels));
    }
    return r;
  }

  static inline fs::path folder;
  engine::Engine e;
  std::unique_ptr<runtime::AudioDevice> device;
  Clock::time_point opened;
};

TEST_F(WaveOutput, AnOpenedDeviceIsNamedInTheLog) {
  engine::LogCapture log;
  Open(folder / "clips");
  EXPECT_EQ(log.Count("[audio] device: Wave File Writer"), 1) << (log.Lines().empty() ? "" : log.Lines().front());
}

TEST_F(WaveOutput, APlayingLoopIsHeardUntilStopped) {
  auto& main = Source("main", true);
  main.Play();
  const Stretch playing = Hold(0.5);
  main.Stop();
  const Stretch stopped = Hold(0.4);
  const Recording r = Finish();

  EXPECT_GT(r.Tone(playing.From(), playing.To(), kMainHz), kHeard);
  EXPECT_LT(r.Tone(playing.From(), playing.To(), kShotHz), kQuiet) << "something else was mixed in";
  EXPECT_LT(r.Rms(stopped.From(), stopped.To()), kQuiet);
  EXPECT_FALSE(main.IsPlaying());
}

TEST_F(WaveOutput, MuteSilencesWithoutStoppingAndUnmuteBringsItBack) {
  auto& main = Source("main", true);
  main.Play();
  const Stretch before = Hold(0.4);
  main.mute = true;
  const Stretch muted = Hold(0.4);
  main.mute = false;
  const Stretch after = Hold(0.4);
  const int playCount = main.playCount;
  const Recording r = Finish();

  EXPECT_GT(r.Tone(before.From(), before.To(), kMainHz), kHeard);
  EXPECT_LT(r.Rms(muted.From(), muted.To()), kQuiet);
  EXPECT_GT(r.Tone(after.From(), after.To(), kMainHz), kHeard);
  EXPECT_TRUE(main.IsPlaying());
  EXPECT_EQ(playCount, 1) << "unmuting must not need a new Play()";
}

TEST_F(WaveOutput, OneShotsPlayOverTheLoopingMainSoundAndOverEachOther) {
  auto& main = Source("main", true);
  main.Play();
  const Stretch alone = Hold(0.4);
  main.PlayOneShot("shot");
  Hold(0.1);
  main.PlayOneShot("other_shot");  // the second click must not cut off the first
  const Stretch both = Hold(0.35);
  Hold(0.3);
  const Stretch afterwards = Hold(0.4);
  const Recording r = Finish();

  EXPECT_GT(r.Tone(alone.From(), alone.To(), kMainHz), kHeard);
  EXPECT_LT(r.Tone(alone.From(), alone.To(), kShotHz), kQuiet);
  EXPECT_GT(r.Tone(both.From(), both.To(), kMainHz), kHeard) << "the one-shot stopped the main sound";
  EXPECT_GT(r.Tone(both.From(), both.To(), kShotHz), kHeard);
  EXPECT_GT(r.Tone(both.From(), both.To(), kOtherShotHz), kHeard);
  EXPECT_GT(r.Tone(afterwards.From(), afterwards.To(), kMainHz), kHeard);
  EXPECT_LT(r.Tone(afterwards.From(), afterwards.To(), kShotHz), kQuiet) << "a one-shot played more than once";
  EXPECT_TRUE(main.oneShots.empty()) << "the device takes the one-shots it plays";
}

TEST_F(WaveOutput, TheGlobalPauseSilencesMainSoundsAndOneShotsAndResumesThem) {
  auto& main = Source("main", true);
  main.Play();
  main.PlayOneShot("long_shot");
  const Stretch before = Hold(0.4);
  e.audioPaused = true;
  main.PlayOneShot("other_shot");  // asked while paused: never heard
  const Stretch paused = Hold(0.5);
  e.audioPaused = false;
  const Stretch resumed = Hold(0.4);
  const Recording r = Finish();

  EXPECT_GT(r.Tone(before.From(), before.To(), kMainHz), kHeard);
  EXPECT_GT(r.Tone(before.From(), before.To(), kShotHz), kHeard);
  EXPECT_LT(r.Rms(paused.From(), paused.To()), kQuiet);
  EXPECT_GT(r.Tone(resumed.From(), resumed.To(), kMainHz), kHeard);
  EXPECT_GT(r.Tone(resumed.From(), resumed.To(), kShotHz), kHeard) << "the one-shot did not resume";
  EXPECT_LT(r.Tone(resumed.From(), resumed.To(), kOtherShotHz), kQuiet);
}

TEST_F(WaveOutput, SourcesOfDestroyedObjectsFallSilentWithTheirOneShots) {
  auto& main = Source("main", true);
  main.Play();
  main.PlayOneShot("long_shot");
  const Stretch playing = Hold(0.4);
  e.DestroyImmediate(main.gameObject());
  const Stretch gone = Hold(0.4);
  const Recording r = Finish();

  EXPECT_GT(r.Tone(playing.From(), playing.To(), kMainHz), kHeard);
  EXPECT_LT(r.Rms(gone.From(), gone.To()), kQuiet);
}

TEST_F(WaveOutput, AClipThatRunsToItsEndStopsItsSourceAndPlayStartsItAgain) {
  auto& clip = Source("short", false);
  clip.Play();  // 0.2 s long
  Hold(0.3);
  const Stretch ended = Hold(0.3);
  EXPECT_FALSE(clip.IsPlaying());
  clip.Play();
  const Stretch again = Hold(0.2);
  Hold(0.2);
  const Recording r = Finish();

  EXPECT_LT(r.Rms(ended.From(), ended.To()), kQuiet);
  EXPECT_GT(r.Tone(again.From(), again.To(), kMainHz), kHeard);
}

TEST_F(WaveOutput, MissingAndDamagedClipsLogOnceAndPlayNothing) {
  engine::LogCapture log;
  auto& missing = Source("no_such_clip", true);
  auto& damaged = Source("damaged", true);
  auto& escaping = Source("../clips/main", true);
  for (auto* s : {&missing, &damaged, &escaping}) {
    s->Play();
    s->PlayOneShot(s->clip);
  }
  const Stretch playing = Hold(0.4);
  const Recording r = Finish();

  EXPECT_LT(r.Rms(playing.From(), playing.To()), kQuiet);
  ASSERT_EQ(log.Lines().size(), 3u);
  for (const std::string& line : log.Lines()) EXPECT_NE(line.find("audio"), std::string::npos) << line;
}

TEST_F(WaveOutput, TheGameClipsAllLoadAndPlay) {
  device.reset();
  Open(runtime::AudioDevice::DefaultClipFolder());
  engine::LogCapture log;
  device->Preload();
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
  auto& service = Source("", false);
  service.PlayOneShot("victory");
  const Stretch playing = Hold(0.5);
  const Recording r = Finish();
  EXPECT_GT(r.Rms(playing.From(), playing.To()), 0.02);
}

// Where no device opens (here: a backend that does not exist) the game
// runs silently after one log line. OpenAL reads its driver list once per
// process, so this runs in a fresh child process.
TEST(SilentDevice, NoDeviceMeansOneLogLineAndSilence) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("ALSOFT_DRIVERS", "no_such_backend", 1);
        engine::SetLogSink({});
        engine::LogCapture log;
        auto device = runtime::AudioDevice::OpenDefault();
        engine::Engine e;
        auto& source = e.CreateObject("music").AddComponent<engine::AudioSource>();
        source.clip = "menu_music";
        source.Play();
        source.PlayOneShot("popup");
        device->Preload();
        for (int i = 0; i < 3; ++i) device->Sync(e);
        const bool once = log.Lines().size() == 1 && log.Lines()[0].find("audio") != std::string::npos;
        const bool untouched = source.IsPlaying() && source.oneShots.size() == 1;
        std::exit(!device->Audible() && once && untouched ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
