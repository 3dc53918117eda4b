// The sound service and the popup box: one-shots overlap, the refuel loop
// and its stop, the clip log line, a scene without the service, and a later
// copy of the service removing itself when its scene loads again.
#include <gtest/gtest.h>

#include "core/audio_manager.h"
#include "core/clips_list.h"
#include "core/pop_up_manager.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "gameplay/game_manager.h"
#include "scenes/scenes.h"

namespace {

using core::AudioManager;
// Checks the sound service by what it records instead of by ear: scenes are loaded into a real
// engine, effects are called, and the tests read the audio source's one-shot list, clip, loop flag
// and play count, or the captured log. The static AudioManager::instance ties the helpers
// together, so a scene holding the service has to be loaded before Source() is called. The popup
// test stands apart, with an engine of its own.
constexpr double kFrame = 1.0 / 60.0;

class SoundService : public ::testing::Test {
 protected:
  // The log sink outlives the fixture, so the destructor has to put stderr back or later tests in
  // the same process would run with this one.
  SoundService() {
    engine::SetLogSink({});
    scenes::RegisterAll(e);
  }
  ~SoundService() override { engine::SetLogSink(engine::StderrSink()); }

  // Loads the scene that brings the service and runs one frame before reading the instance, which
  // is dereferenced unchecked.
  AudioManager& Splash() {
    e.LoadSceneNow("Splash");
    e.Frame(kFrame);
    return *AudioManager::instance;
  }
  engine::AudioSource& Source() { return *AudioManager::instance->gameObject().GetComponent<engine::AudioSource>(); }

  engine::Engine e;
};

TEST_F(SoundService, OneShotsOverlapAndTheClickIsLogged) {
  AudioManager& sound = Splash();
  // Capturing starts after the scene has loaded, so the count of 2 below comes from the two clicks
  // alone.
  engine::LogCapture log;
  sound.ButtonClick();
  sound.ButtonClick();
  sound.Victory();
  sound.PlayAudio("horn");
  EXPECT_EQ(Source().oneShots, (std::vector<std::string>{"button_click", "button_click", "victory", "horn"}));
  EXPECT_EQ(log.Count("button_click"), 2);
  EXPECT_FALSE(Source().IsPlaying());  // one-shots never take the main sound
}

TEST_F(SoundService, EachEffectPlaysItsClipOfTheTable) {
  AudioManager& sound = Splash();
  using Effect = void (AudioManager::*)();
  const std::pair<Effect, const char*> effects[] = {
      {&AudioManager::Victory, "victory"}, {&AudioManager::Loss, "loss"},   {&AudioManager::Gas, "gas"},
      {&AudioManager::Popup, "popup"},     {&AudioManager::CoinsFalling, "coins_falling"},
      {&AudioManager::Reward, "reward"}};
  for (const auto& [effect, clip] : effects) {
    // The list grows with each one-shot; emptied here, it must hold exactly one clip after the
    // call.
    Source().oneShots.clear();
    (sound.*effect)();
    EXPECT_EQ(Source().oneShots, std::vector<std::string>{clip});
  }
}

TEST_F(SoundService, RefuelStopsTheSourceThenLoopsAndStopSoundEndsTheLoop) {
  AudioManager& sound = Splash();
  engine::AudioSource& source = Source();
  source.clip = "something";
  source.Play();
  // Taken after the Play() above, so the single extra play counted below is the one Refuel makes.
  const int plays = source.playCount;
  sound.Refuel(true);
  EXPECT_EQ(source.clip, "refuel");
  EXPECT_TRUE(source.loop);
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_EQ(source.playCount, plays + 1);

  sound.StopSound();
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_FALSE(source.loop);
  EXPECT_EQ(source.clip, "refuel");  // the main clip stays
  sound.Popup();
  EXPECT_EQ(source.oneShots.back(), "popup");
  EXPECT_FALSE(source.IsPlaying());
}

TEST_F(SoundService, ASecondCopyFromTheSceneLoadingAgainRemovesItselfAndTheFirstStays) {
  AudioManager& first = Splash();
  // Three rounds away and back, so copies that piled up would show as a count above 1.
  for (int load = 0; load < 3; ++load) {
    e.LoadSceneNow("MainMenu");
    e.Frame(kFrame);
    e.LoadSceneNow("Splash");
    e.Frame(kFrame);
  }
  // The same address after six scene loads: the first service outlives its scene.
  EXPECT_EQ(AudioManager::instance, &first);
  EXPECT_EQ(e.FindComponents<AudioManager>().size(), 1u);
  // Counted by object as well as by component, since a copy that dropped only its component would
  // leave an empty object behind.
  EXPECT_EQ(e.FindAll("AudioManager").size(), 1u);
}

TEST_F(SoundService, AMissingClipTableEntryIsLoggedAndNothingPlays) {
  auto& holder = e.CreateObject("AudioManager");
  auto& source = holder.AddComponent<engine::AudioSource>();
  // Opened before the component is added, because the clip count is logged while it is being
  // added.
  engine::LogCapture log;
  auto& sound = holder.AddComponent<AudioManager>();  // no clips
  EXPECT_TRUE(log.Contains("holds 0 clips"));
  sound.Loss();
  sound.Refuel(true);
  EXPECT_TRUE(source.oneShots.empty());
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_TRUE(log.Contains("no such clip"));
}

TEST_F(SoundService, AGameplaySceneWithoutTheServiceRunsSilently) {
  e.LoadSceneNow("Gameplay");
  e.Frame(kFrame);
  ASSERT_EQ(AudioManager::instance, nullptr);
  auto& gm = *gameplay::GameManager::instance;
  engine::LogCapture log;
  gm.LevelPause();
  gm.LevelResume();
  gm.LevelComplete();
  EXPECT_TRUE(gm.completePanel->ActiveSelf());
  EXPECT_FALSE(log.Contains("audio"));
}

TEST(PopUpManager, ShowsAndHidesItsContainerAndLeavesTheTexts) {
  engine::Engine e;
  auto& box = e.CreateObject("box");
  box.SetActive(false);
  auto& popup = e.CreateObject("popup").AddComponent<core::PopUpManager>();
  popup.container = &box;
  popup.ShowPopup();
  EXPECT_TRUE(box.ActiveSelf());
  popup.HideContainer();
  EXPECT_FALSE(box.ActiveSelf());
  // Built outside an engine and with no container, so reaching the end without a crash is the
  // whole check.
  core::PopUpManager empty;
  empty.ShowPopup();  // nothing bound: nothing happens
}

}  // namespace
