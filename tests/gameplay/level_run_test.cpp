// Level run tests on the real gameplay scene: set-up from the stored
// choice, completion and its payout, the ways out of the scene, pause,
// music and control type, and the checkpoint chain.
#include <gtest/gtest.h>

#include <climits>

#include "core/settings_keys.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/rigid_body.h"
#include "engine/settings_store.h"
#include "engine/ui_image.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "gameplay/game_manager.h"
#include "gameplay/level_manager.h"
#include "gameplay/player_manager.h"
#include "minimap/minimap.h"
#include "scenes/scenes.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_settings.h"

namespace {

namespace keys = core::keys;
using gameplay::GameManager;
using gameplay::LevelManager;
// One simulated frame. The tests reach edges by counting frames: a one-second delay is 60 of them,
// so 1.0 - kFrame stops on frame 59, the last before the change.
constexpr double kFrame = 1.0 / 60.0;

// Each test drives its own engine through the same steps: write the choices to the store, load the
// scene, run frames, then read the GameManager's fields. The log sink and vehicle::Settings() live
// outside the engine and outlast a test, so the constructor resets both and the destructor puts
// the stderr sink back.
class LevelRun : public ::testing::Test {
 protected:
  LevelRun() {
    engine::SetLogSink({});
    scenes::RegisterAll(e);
    vehicle::Settings() = vehicle::VehicleSettings{};
  }
  ~LevelRun() override { engine::SetLogSink(engine::StderrSink()); }

  // Starts the gameplay scene with this level and truck chosen, and runs its first frame.
  GameManager& Start(int level, int truck = 0) {
    // Both choices must be in the store before the load, because the scene reads them while it
    // sets itself up.
    store().SetInt(keys::SelectedLevel, level);
    store().SetInt(keys::SelectedVehicle, truck);
    e.LoadSceneNow("Gameplay");
    e.Frame(kFrame);
    // The reference belongs to the scene just loaded. Another Start, or a delayed load that comes
    // due, replaces that GameManager, so it has to be fetched again afterwards.
    return *GameManager::instance;
  }
  void Run(double seconds) {
    // Rounds to whole frames. The quotient for 1.0 - kFrame may land a hair under 59, and cutting
    // it off would lose a frame and shift the before-and-after checks.
    for (long i = 0, n = std::lround(seconds / kFrame); i < n; ++i) e.Frame(kFrame);
  }
  engine::SettingsStore& store() { return e.store(); }
  LevelManager& Level(GameManager& gm) { return *gm.levelClone->GetComponent<LevelManager>(); }
  // Ends only because CheckpointComplete raises checkpointNumber. It runs no frames, so the delay
  // before the level's completion still lies ahead when it returns.
  void FinishAllCheckpoints(GameManager& gm) {
    auto& level = Level(gm);
    while (level.checkpointNumber < static_cast<int>(level.checkpoints.size())) level.CheckpointComplete();
  }

  // Built before the constructor body runs, which registers the scenes with it.
  engine::Engine e;
};

TEST_F(LevelRun, StartsTheStoredLevelWithACopyOfTheStoredTruck) {
  GameManager& gm = Start(3, 2);
  EXPECT_EQ(gm.levelInddex, 3);
  EXPECT_EQ(gm.playerVehicleIndex, 2);
  ASSERT_EQ(gm.levelClone, gm.levels[3]);  // the level itself, not a copy
  for (size_t i = 0; i < gm.levels.size(); ++i) EXPECT_EQ(gm.levels[i]->ActiveInHierarchy(), i == 3) << i;

  ASSERT_NE(gm.playerClone, nullptr);
  EXPECT_NE(gm.playerClone, gm.playerVehicles[2]);
  EXPECT_TRUE(gm.playerVehicles[2]->IsPrefab());
  EXPECT_TRUE(gm.playerClone->ActiveInHierarchy());
  EXPECT_EQ(gm.playerClone->name, gm.playerVehicles[2]->name);

  auto& level = Level(gm);
  const engine::Pose spawn = level.playerSpawnPoint->WorldPose();
  const engine::Pose truck = gm.playerClone->WorldPose();
  // Only x and z are compared: Start has already run a frame, and the truck spawns above the
  // ground and falls.
  EXPECT_NEAR(truck.position.x, spawn.position.x, 1e-3);
  EXPECT_NEAR(truck.position.z, spawn.position.z, 1e-3);
  // A quaternion and its negative describe the same rotation, so a dot product of -1 is as good a
  // match as 1.
  EXPECT_NEAR(std::abs(glm::dot(truck.rotation, spawn.rotation)), 1.0f, 1e-4);
  auto* controller = gm.playerClone->GetComponent<vehicle::VehicleController>();
  EXPECT_FLOAT_EQ(controller->fuelConsumptionRate, level.fuelConsumptionRate);
  EXPECT_EQ(gm.minimap->target, gm.playerClone);

  // The copy's cargo references point at its own children, all hidden.
  auto* cargo = gm.playerClone->GetComponent<gameplay::PlayerManager>();
  for (engine::GameObject* load : {cargo->wood, cargo->rocks, cargo->barrels, cargo->haystacks, cargo->pipes}) {
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->Parent(), gm.playerClone);
    EXPECT_FALSE(load->ActiveSelf());
  }
}

TEST_F(LevelRun, TheTruckFallsOntoTheGroundAndRests) {
  GameManager& gm = Start(0, 1);
  const float startY = gm.playerClone->Position().y;
  Run(4.0);
  const float y = gm.playerClone->Position().y;
  EXPECT_LT(y, startY);
  EXPECT_GT(y, 0.3f);  // on the ground, not through it
  EXPECT_LT(glm::length(gm.playerClone->GetComponent<engine::RigidBody>()->Velocity()), 0.05f);
}

// Level and truck are checked independently of each other: {2, 9} keeps level 2 and replaces only
// the truck with 0. {19, 3} is in range for both, so nothing may be logged.
TEST_F(LevelRun, OutOfRangeChoicesFallBackToTheFirstLevelAndTruck) {
  struct Case {
    int level, truck, wantLevel, wantTruck;
  } cases[] = {{25, 0, 0, 0}, {-1, 1, 0, 1}, {2, 9, 2, 0}, {19, 3, 19, 3}};
  for (const Case& c : cases) {
    // Opened before Start, since the message is written while the scene sets itself up.
    engine::LogCapture log;
    GameManager& gm = Start(c.level, c.truck);
    EXPECT_EQ(gm.levelInddex, c.wantLevel) << c.level;
    EXPECT_EQ(gm.playerVehicleIndex, c.wantTruck) << c.truck;
    EXPECT_EQ(gm.levelClone, gm.levels[c.wantLevel]);
    EXPECT_EQ(log.Contains("out of range"), c.level != c.wantLevel || c.truck != c.wantTruck);
  }
}

// A completion of level 0 pays 500 + 200 = 700, so 1000 becomes 1700, and the unlock count goes up
// by one, 5 to 6.
TEST_F(LevelRun, CompletionPaysShowsAndUnlocks) {
  struct Case {
    int32_t cash, unlocked, wantCash, wantUnlocked;
  } cases[] = {
      {1000, 5, 1700, 6},                  // a replay of level 0 still raises the unlock
      {0, 0, 700, 1},
      {INT_MAX - 100, INT_MAX, INT_MAX, INT_MAX},  // saturates instead of wrapping
      {0, -5, 700, 1},                             // a damaged negative value counts as 0, as in the menu
      {0, INT_MIN, 700, 1},
  };
  for (const Case& c : cases) {
    store().SetInt(keys::TotalCash, c.cash);
    store().SetInt(keys::UnlockedLevels, c.unlocked);
    GameManager& gm = Start(0);
    engine::LogCapture log;
    gm.LevelComplete();
    EXPECT_EQ(store().GetInt(keys::TotalCash), c.wantCash);
    EXPECT_EQ(store().GetInt(keys::UnlockedLevels), c.wantUnlocked);
    // The two reward lines show the full amounts even where the total saturates: from INT_MAX -
    // 100 the cash can rise by just 100, yet the panel still reads 500 and 200.
    EXPECT_EQ(gm.levelRewardText->text, "500");
    EXPECT_EQ(gm.timeRewardText->text, "200");
    EXPECT_EQ(gm.completeTotalAmountText->text, std::to_string(c.wantCash));
    EXPECT_TRUE(log.Contains("complete"));
  }
}

TEST_F(LevelRun, TheCompletePanelLabelsEachOfItsNumbers) {
  GameManager& gm = Start(0);
  gm.LevelComplete();
  const std::pair<engine::UIText*, const char*> lines[] = {
      {gm.levelRewardText, "Level reward"}, {gm.timeRewardText, "Time bonus"}, {gm.completeTotalAmountText, "Total coins"}};
  // Captions are found by their text among the panel's direct children, so rewording a label or
  // nesting it deeper makes the search come back null.
  for (const auto& [number, label] : lines) {
    engine::GameObject* caption = nullptr;
    for (engine::GameObject* o : gm.completePanel->Children())
      if (auto* t = o->GetComponent<engine::UIText>(); t && t->text == label) caption = o;
    ASSERT_NE(caption, nullptr) << label;
    EXPECT_TRUE(caption->ActiveInHierarchy()) << label;
    // On the number's line, left of it.
    const auto* at = caption->GetComponent<engine::UIRect>();
    const auto* value = number->gameObject().GetComponent<engine::UIRect>();
    EXPECT_FLOAT_EQ(at->anchor.y, value->anchor.y) << label;
    EXPECT_LT(at->anchor.x, value->anchor.x) << label;
  }
}

TEST_F(LevelRun, CompletionStopsTheTruckAndTheWeatherAndShowsLoadingForOneSecond) {
  GameManager& gm = Start(0);
  gm.LevelComplete();
  EXPECT_TRUE(gm.completePanel->ActiveInHierarchy());
  EXPECT_FALSE(gm.playerClone->GetComponent<vehicle::VehicleController>()->EngineRunning());
  // Both weather objects must be off here, whereas during a run exactly one of them is on.
  EXPECT_FALSE(gm.rain->ActiveSelf());
  EXPECT_FALSE(gm.backgroundSound->ActiveSelf());
  EXPECT_TRUE(gm.loadingPanel->ActiveInHierarchy());
  // 59 frames in, the loading panel is still up; the 60th hides it and leaves the complete panel
  // showing.
  Run(1.0 - kFrame);
  EXPECT_TRUE(gm.loadingPanel->ActiveInHierarchy());
  Run(kFrame);
  EXPECT_FALSE(gm.loadingPanel->ActiveInHierarchy());
  EXPECT_TRUE(gm.completePanel->ActiveInHierarchy());
}

TEST_F(LevelRun, CheckpointsSwitchOnOneAtATimeAndTheLastCompletesAfterTheDelay) {
  for (int levelIndex : {2, 0}) {  // three checkpoints, then two (a level of one: level_files_test)
    GameManager& gm = Start(levelIndex);
    auto& level = Level(gm);
    const int count = static_cast<int>(level.checkpoints.size());
    ASSERT_EQ(count, levelIndex == 2 ? 3 : 2);
    for (int k = 0; k < count; ++k) {
      // Before step k, checkpoint k is the only one on. With three checkpoints the pattern goes
      // 100, 010, 001.
      for (int j = 0; j < count; ++j) EXPECT_EQ(level.checkpoints[j]->ActiveSelf(), j == k) << k << "/" << j;
      // An earlier checkpoint left on by its task is switched off by the next one.
      if (k > 0) level.checkpoints[k - 1]->SetActive(true);
      engine::LogCapture log;
      level.CheckpointComplete();
      // The log line comes at once with the last CheckpointComplete call, while the panel follows
      // only after waitToComplete has passed.
      EXPECT_EQ(log.Contains("LevelComplete"), k == count - 1);
    }
    EXPECT_TRUE(level.checkpoints[count - 1]->ActiveSelf());  // the last stays on
    EXPECT_FALSE(gm.completePanel->ActiveSelf());
    Run(level.waitToComplete - kFrame);
    EXPECT_FALSE(gm.completePanel->ActiveSelf());
    Run(kFrame);
    EXPECT_TRUE(gm.completePanel->ActiveSelf());
  }
}

// Advancing a finished chain must neither start a second completion nor push checkpointNumber past
// the count.
TEST_F(LevelRun, TheChainCompletesOnceHoweverOftenItIsAdvancedPastItsEnd) {
  // Before the completion (during its delay) and after it.
  for (double waitFirst : {0.5, 3.0}) {
    GameManager& gm = Start(0);
    auto& level = Level(gm);
    const int count = static_cast<int>(level.checkpoints.size());
    // The delay has to lie between the two waits; otherwise both cases would fall on the same side
    // of the completion and one half of the test would check nothing.
    ASSERT_GT(level.waitToComplete, 0.5f);
    ASSERT_LT(level.waitToComplete, 3.0f);
    engine::LogCapture log;
    FinishAllCheckpoints(gm);
    Run(waitFirst);
    EXPECT_EQ(gm.completePanel->ActiveSelf(), waitFirst > level.waitToComplete) << waitFirst;
    level.CheckpointComplete();
    level.CheckLevelStatus();
    // Longer than the delay, so a second completion started by the two extra calls would have time
    // to show up in the log.
    Run(3.0);
    EXPECT_EQ(log.Count("LevelComplete"), 1) << waitFirst;
    EXPECT_EQ(level.checkpointNumber, count) << waitFirst;
    EXPECT_TRUE(gm.completePanel->ActiveSelf());
  }
}

// With no level after 19, the stored choice stays as it is and the menu is there by the next
// frame, without the loading panel or its one-second wait.
TEST_F(LevelRun, NextOnTheLastLevelGoesToTheMenuAtOnce) {
  GameManager& gm = Start(19);
  gm.LevelNext();
  EXPECT_FALSE(gm.loadingPanel->ActiveSelf());
  e.Frame(kFrame);
  EXPECT_EQ(e.scenes.ActiveName(), "MainMenu");
  EXPECT_EQ(store().GetInt(keys::SelectedLevel), 19);
}

TEST_F(LevelRun, NextLoadsTheFollowingLevelAfterOneSecondBehindTheLoadingPanel) {
  GameManager& gm = Start(4);
  // The old and new scenes are both named "Gameplay", so only the load count can tell that a
  // reload took place.
  const int loads = e.scenes.LoadCount();
  gm.LevelNext();
  EXPECT_EQ(store().GetInt(keys::SelectedLevel), 5);
  EXPECT_TRUE(gm.loadingPanel->ActiveSelf());
  Run(1.0 - kFrame);
  EXPECT_EQ(e.scenes.LoadCount(), loads);
  Run(kFrame);
  EXPECT_EQ(e.scenes.LoadCount(), loads + 1);
  EXPECT_EQ(e.scenes.ActiveName(), "Gameplay");
  // Gives the new scene its first frame, as Start does. From here on gm refers to the replaced
  // scene, so the checks go through GameManager::instance.
  e.Frame(kFrame);
  ASSERT_NE(GameManager::instance, nullptr);
  EXPECT_EQ(GameManager::instance->levelInddex, 5);
  EXPECT_TRUE(GameManager::instance->levels[5]->ActiveSelf());
}

TEST_F(LevelRun, RestartReloadsTheSameLevel) {
  GameManager& gm = Start(7);
  gm.LevelRestart();
  EXPECT_TRUE(gm.loadingPanel->ActiveSelf());
  // The first 60 frames bring the reload and the extra one is the new scene's first frame.
  Run(1.0 + kFrame);
  ASSERT_NE(GameManager::instance, nullptr);
  EXPECT_EQ(GameManager::instance->levelInddex, 7);
  EXPECT_EQ(store().GetInt(keys::SelectedLevel), 7);
}

TEST_F(LevelRun, PauseFreezesTheRunAndMainMenuFromPauseStillLoads) {
  GameManager& gm = Start(0);
  Run(0.5);
  gm.LevelPause();
  EXPECT_TRUE(gm.pausePanel->ActiveSelf());
  EXPECT_EQ(e.time.timeScale, 0.0f);
  const glm::vec3 before = gm.playerClone->Position();
  const double gameTime = e.time.time;
  // These 120 frames still run, but at time scale 0 neither game time nor the truck may move,
  // which is why the comparisons are exact.
  Run(2.0);
  EXPECT_EQ(gm.playerClone->Position(), before);
  EXPECT_EQ(e.time.time, gameTime);

  gm.GotoMainMenu();
  // The time scale must be back at 1 as soon as the call returns, before the wait for the menu
  // begins.
  EXPECT_EQ(e.time.timeScale, 1.0f);
  Run(1.0 + kFrame);
  EXPECT_EQ(e.scenes.ActiveName(), "MainMenu");
}

TEST_F(LevelRun, ResumeHidesThePausePanelAndRunsAgain) {
  GameManager& gm = Start(0);
  gm.LevelPause();
  gm.LevelResume();
  EXPECT_FALSE(gm.pausePanel->ActiveSelf());
  EXPECT_EQ(e.time.timeScale, 1.0f);
}

TEST_F(LevelRun, StoredMusicSettingMutesAndToggleMusicFlipsIt) {
  // The stored value is a mute flag: 1 means silent and 0 means playing. radioLock is shown while
  // the music is muted.
  store().SetInt(keys::Music, 1);
  GameManager& gm = Start(0);
  auto* music = gm.music->GetComponent<engine::AudioSource>();
  EXPECT_TRUE(music->mute);

  gm.ToggleMusic();
  EXPECT_EQ(store().GetInt(keys::Music), 0);
  EXPECT_FALSE(music->mute);
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_FALSE(gm.radioLock->ActiveSelf());

  gm.ToggleMusic();
  EXPECT_EQ(store().GetInt(keys::Music), 1);
  EXPECT_TRUE(music->mute);
  EXPECT_TRUE(gm.radioLock->ActiveSelf());
}

TEST_F(LevelRun, ControlTypeSetsThePackageModeAndUnknownValuesLeaveIt) {
  using vehicle::MobileController;
  struct Case {
    int stored;
    MobileController want;
  } cases[] = {{0, MobileController::SteeringWheel},
               {1, MobileController::TouchScreen},
               {2, MobileController::Gyro},
               {7, MobileController::Joystick}};
  for (const Case& c : cases) {
    // Set again for each case, because the settings outlive a scene load. None of the values 0 to
    // 2 selects Joystick, so finding it after a stored 7 shows that the mode was left alone.
    vehicle::Settings().mobileController = MobileController::Joystick;
    store().SetInt(keys::ControlType, c.stored);
    Start(0);
    EXPECT_EQ(vehicle::Settings().mobileController, c.want) << c.stored;
  }
}

TEST_F(LevelRun, WeatherIsRainOrDryAndBothHappen) {
  int rainy = 0;
  for (uint32_t seed = 0; seed < 16; ++seed) {
    // Seeded before Start, since the weather is drawn during set-up. Fixed seeds give the same
    // draws on each run, so the test cannot fail by chance.
    e.random.seed(seed);
    GameManager& gm = Start(0);
    EXPECT_NE(gm.rain->ActiveSelf(), gm.backgroundSound->ActiveSelf());
    rainy += gm.rain->ActiveSelf();
  }
  EXPECT_GT(rainy, 0);
  EXPECT_LT(rainy, 16);
}

TEST_F(LevelRun, FuelGaugeShowsTheTankEachPhysicsStep) {
  GameManager& gm = Start(0);
  auto* truck = gm.playerClone->GetComponent<vehicle::VehicleController>();
  // Keeps the tank at exactly 40 through the frame; the gauge then shows 40 as a fill of 0.4.
  truck->useFuelConsumption = false;
  truck->fuelTank = 40.0f;
  e.Frame(kFrame);
  EXPECT_FLOAT_EQ(gm.fuelGuage->fillAmount, 0.4f);
}

TEST_F(LevelRun, AddMoneySaturatesAndMoreGamesOpensOnlyWebAddresses) {
  GameManager& gm = Start(0);
  // Adding 10 would pass the limit by 5, so the sum has to stop at INT_MAX.
  store().SetInt(keys::TotalCash, INT_MAX - 5);
  gm.AddMoney(10);
  EXPECT_EQ(store().GetInt(keys::TotalCash), INT_MAX);
  gm.MoreGames("https://example.org/games");
  gm.MoreGames("file:///etc/passwd");
  // Comparing the whole list shows both that the https address was opened and that the file
  // address was not.
  EXPECT_EQ(e.platform.openedUrls, std::vector<std::string>{"https://example.org/games"});
}

TEST_F(LevelRun, AFreshSceneHandsTheInstanceOver) {
  Start(0);
  Start(1);
  // The old scene's GameManager goes away in the same load that brings the new one. If it cleared
  // the pointer after the new one had set it, instance would be null here.
  ASSERT_NE(GameManager::instance, nullptr);
  EXPECT_EQ(GameManager::instance->levelInddex, 1);
  EXPECT_EQ(static_cast<int>(e.FindComponents<GameManager>().size()), 1);
}

}  // namespace
