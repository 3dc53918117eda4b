// Sound clip tests: the build's generator wrote every clip the game names,
// each a readable WAV of its length, audible, unclipped, one-shots fading
// in and out, loops joining without a click; a second run gives the same
// bytes; and every clip the scenes ask for is there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/audio_manager.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "runtime/audio/openal_wav.h"
#include "scenes/scenes.h"
#include "vehicle/engine_sound.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSounds = HAULWAY_SOUND_DIR;

struct ClipCase {
  std::string name;
  double seconds;
  bool loop;
};
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

// The clip names the game's code and scenes use (the sound service's table
// in ClipsList order first).
const std::vector<ClipCase> kClips = {
    {"button_click", 0.12, false}, {"victory", 2.0, false},       {"loss", 2.0, false},
    {"gas", 0.8, false},           {"refuel", 2.0, true},         {"popup", 0.5, false},
    {"coins_falling", 1.5, false}, {"reward", 2.0, false},        {"menu_music", 10.0, true},
    {"gameplay_music", 16.0, true}, {"ambience", 12.0, true},     {"rain", 6.0, true},
    {"engine", 1.0, true},
};

runtime::WavData Read(const fs::path& path) {
  std::string error;
  auto wav = runtime::ReadWav(path, error);
  EXPECT_TRUE(wav) << path << ": " << error;
  return wav ? *wav : runtime::WavData{};
}

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GeneratedClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(GeneratedClip, IsAnAudibleUnclippedWavOfItsLengthThatStartsAndEndsCleanly) {
  const ClipCase& c = GetParam();
  const runtime::WavData wav = Read(kSounds / (c.name + ".wav"));
  ASSERT_EQ(wav.channels, 1);
  EXPECT_TRUE(wav.sampleRate == 22050 || wav.sampleRate == 44100);
  EXPECT_NEAR(static_cast<double>(wav.Frames()), c.seconds * wav.sampleRate, 1.0);
  ASSERT_GT(wav.Frames(), 100u);

  const auto& s = wav.samples;
  double sum = 0.0;
  int peak = 0;
  for (int16_t x : s) {
    sum += static_cast<double>(x) * x;
    peak = std::max(peak, std::abs(static_cast<int>(x)));
  }
  const double rms = std::sqrt(sum / static_cast<double>(s.size()));
  EXPECT_GT(rms, 0.02 * 32768) << "too quiet";
  EXPECT_LT(peak, 0.9 * 32768) << "too close to clipping";

  if (c.loop) {
    // Played round and round, a seamless loop is as smooth across its seam
    // as anywhere inside: compare how far each sample strays from the line
    // through the two before it (a click strays far).
    const size_t n = s.size();
    auto stray = [&](size_t i) {
      return std::abs(s[i % n] - 2 * s[(i + n - 1) % n] + s[(i + n - 2) % n]);
    };
    std::vector<int> inside;
    for (size_t i = 2; i < n; ++i) inside.push_back(stray(i));
    std::sort(inside.begin(), inside.end());
    const int ordinary = inside[inside.size() * 999 / 1000];
    EXPECT_LE(std::max(stray(0), stray(1)), ordinary) << "the loop clicks where it starts over";
  } else {
    EXPECT_LT(std::abs(s.front()), 200) << "starts with a click";
    EXPECT_LT(std::abs(s.back()), 200) << "ends with a click";
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, GeneratedClip, ::testing::ValuesIn(kClips),
                         [](const auto& clip) { return clip.param.name; });

TEST(Soundgen, WritesExactlyTheGameClipsAndTheSameBytesOnEveryRun) {
  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(kSounds))
    if (entry.path().extension() == ".wav") written.insert(entry.path().stem().string());
  std::set<std::string> expected;
  for (const ClipCase& c : kClips) expected.insert(c.name);
  EXPECT_EQ(written, expected);

  const fs::path again = fs::temp_directory_path() / ("haulway-soundgen-" + std::to_string(::getpid()));
  const std::string command = std::string(HAULWAY_SOUNDGEN) + " " + again.string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const ClipCase& c : kClips)
    EXPECT_TRUE(Bytes(again / (c.name + ".wav")) == Bytes(kSounds / (c.name + ".wav"))) << c.name << " differs";
  fs::remove_all(again);
}

// The clips the scenes name (their sources and the sound service's table)
// and the truck's engine note all exist.
TEST(Soundgen, EveryClipTheGameNamesExists) {
  engine::SetLogSink({});
  engine::Engine e;
  scenes::RegisterAll(e);
  std::set<std::string> named{vehicle::EngineSound{}.clip};
  for (const char* scene : {"Splash", "MainMenu", "Gameplay"}) {
    e.LoadSceneNow(scene);
    for (auto* source : e.FindComponents<engine::AudioSource>())
      if (!source->clip.empty()) named.insert(source->clip);
    for (auto* service : e.FindComponents<core::AudioManager>()) named.insert(service->clips.begin(), service->clips.end());
  }
  EXPECT_GE(named.size(), 12u);
  for (const std::string& clip : named) EXPECT_TRUE(fs::exists(kSounds / (clip + ".wav"))) << clip;
  engine::SetLogSink(engine::StderrSink());
}

}  // namespace
