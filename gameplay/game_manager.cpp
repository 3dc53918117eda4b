// GameManager: set-up, completion, scene changes and pause of a level run.
#include "gameplay/game_manager.h"

#include <fmt/format.h>

#include "core/saturating.h"
#include "core/settings_keys.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/particle_system.h"
#include "engine/settings_store.h"
#include "engine/ui_image.h"
#include "engine/ui_text.h"
#include "gameplay/level_manager.h"
#include "minimap/minimap.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_scene_manager.h"
#include "vehicle/vehicle_settings.h"

namespace gameplay {

namespace keys = core::keys;

GameManager* GameManager::instance = nullptr;

namespace {

// A damaged or old store may name a level or truck the scene lacks.
int32_t ValidIndex(int32_t stored, size_t count, const char* key) {
  if (stored >= 0 && static_cast<size_t>(stored) < count) return stored;
  engine::LogError("store", key, fmt::format("{} is out of range (0 to {}); using 0", stored, count - 1));
  return 0;
}

void SetMuted(engine::GameObject* holder, bool muted) {
  if (!holder) return;
  if (auto* source = holder->GetComponent<engine::AudioSource>()) {
    source->mute = muted;
    if (!muted && !source->IsPlaying()) source->Play();
  }
}

}  // namespace

void GameManager::Started() {
  auto& store = engine().store();
  engine().time.timeScale = 1.0f;
  if (!instance) instance = this;
  canFail = true;
  levelInddex = ValidIndex(store.GetInt(keys::SelectedLevel), levels.size(), keys::SelectedLevel);
  playerVehicleIndex = ValidIndex(store.GetInt(keys::SelectedVehicle), playerVehicles.size(), keys::SelectedVehicle);
  ResetLevel();

  // Rain and dry weather are equally likely.
  const int weather = engine().RandomRange(0, 3);
  const bool raining = weather <= 1;
  if (rain) rain->SetActive(raining);
  if (backgroundSound) backgroundSound->SetActive(!raining);

  GetControlType();
  SetMuted(music, store.GetInt(keys::Music) != 0);
}

void GameManager::Destroyed() {
  if (instance == this) instance = nullptr;
}

void GameManager::ResetLevel() {
  GetLevel();
  GetPlayer();
}

void GameManager::GetLevel() {
  levelClone = levels[static_cast<size_t>(levelInddex)];
  levelClone->SetActive(true);
}

void GameManager::GetPlayer() {
  auto* level = levelClone->GetComponent<LevelManager>();
  playerClone = &engine().Instantiate(*playerVehicles[static_cast<size_t>(playerVehicleIndex)]);
  playerClone->SetPosition(level->playerSpawnPoint->Position());
  playerClone->SetRotation(level->playerSpawnPoint->Rotation());
  if (auto* truck = playerClone->GetComponent<vehicle::VehicleController>())
    truck->fuelConsumptionRate = level->fuelConsumptionRate;
  if (minimap) minimap->target = playerClone;
}

void GameManager::GetControlType() {
  using vehicle::MobileController;
  switch (engine().store().GetInt(keys::ControlType)) {
    case 0: vehicle::Settings().mobileController = MobileController::SteeringWheel; break;
    case 1: vehicle::Settings().mobileController = MobileController::TouchScreen; break;
    case 2: vehicle::Settings().mobileController = MobileController::Gyro; break;
    default: break;  // unknown values leave the package's mode alone
  }
}

void GameManager::FixedUpdate(float) {
  if (!playerClone || !fuelGuage) return;
  if (auto* truck = playerClone->GetComponent<vehicle::VehicleController>())
    fuelGuage->fillAmount = truck->fuelTank / 100.0f;
}

void GameManager::LevelComplete() {
  auto& store = engine().store();
  // Victory clip: the sound service plays it once it is in the scene.
  const int32_t total = core::SaturatingAdd(store.GetInt(keys::TotalCash),
                                            static_cast<int64_t>(completeReward) + timeReward);
  store.SetInt(keys::TotalCash, total);
  store.SetInt(keys::UnlockedLevels, core::SaturatingAdd(store.GetInt(keys::UnlockedLevels), 1));
  if (levelRewardText) levelRewardText->text = std::to_string(completeReward);
  if (timeRewardText) timeRewardText->text = std::to_string(timeReward);
  if (completeTotalAmountText) completeTotalAmountText->text = std::to_string(store.GetInt(keys::TotalCash));
  if (completePanel) completePanel->SetActive(true);
  if (playerClone)
    if (auto* truck = playerClone->GetComponent<vehicle::VehicleController>()) truck->KillEngine();
  if (backgroundSound) backgroundSound->SetActive(false);
  if (rain) rain->SetActive(false);
  StartRoutine(ShowInterstitial());
  engine::Log("complete");
}

engine::Routine GameManager::ShowInterstitial() {
  if (loadingPanel) loadingPanel->SetActive(true);
  // The ad manager, once in the scene, is asked for an interstitial here.
  co_await engine::wait(1.0);
  if (loadingPanel) loadingPanel->SetActive(false);
}

void GameManager::LevelNext() {
  ButtonClick();
  if (levelInddex >= kLastLevel) {
    engine().scenes.LoadScene("MainMenu");
    return;
  }
  levelInddex = levelInddex + 1;
  engine().store().SetInt(keys::SelectedLevel, levelInddex);
  StartRoutine(LoadSceneWithAd(engine().scenes.ActiveBuildIndex()));
}

void GameManager::LevelRestart() {
  ButtonClick();
  if (loadingPanel) loadingPanel->SetActive(true);
  StartRoutine(LoadSceneWithAd(engine().scenes.ActiveBuildIndex()));
}

void GameManager::GotoMainMenu() {
  engine().time.timeScale = 1.0f;
  ButtonClick();
  StartRoutine(LoadSceneWithAd(1));
}

engine::Routine GameManager::LoadSceneWithAd(int sceneIndex) {
  engine().time.timeScale = 1.0f;
  if (loadingPanel) loadingPanel->SetActive(true);
  co_await engine::wait(1.0);
  engine().scenes.LoadScene(sceneIndex);
}

void GameManager::LevelPause() {
  ButtonClick();
  // The ad manager, once in the scene, is asked for an interstitial here.
  if (pausePanel) pausePanel->SetActive(true);
  engine().time.timeScale = 0.0f;
}

void GameManager::LevelResume() {
  engine().time.timeScale = 1.0f;
  ButtonClick();
  if (pausePanel) pausePanel->SetActive(false);
}

void GameManager::ToggleMusic() {
  auto& store = engine().store();
  if (store.GetInt(keys::Music) != 0) {
    store.SetInt(keys::Music, 0);
    SetMuted(music, false);
    if (radioLock) radioLock->SetActive(false);
  } else {
    store.SetInt(keys::Music, 1);
    SetMuted(music, true);
    if (radioLock) radioLock->SetActive(true);
  }
  ButtonClick();
}

void GameManager::AddMoney(int32_t amount) {
  auto& store = engine().store();
  store.SetInt(keys::TotalCash, core::SaturatingAdd(store.GetInt(keys::TotalCash), amount));
}

void GameManager::ShowPopup(const std::string& heading, const std::string& msg) {
  if (popupHeading) popupHeading->text = heading;
  if (popupMessage) popupMessage->text = msg;
  if (container) container->SetActive(true);
}

void GameManager::PlayCoinsFalling() {
  if (coinsFalling) coinsFalling->Play();
}

void GameManager::MoreGames(const std::string& url) {
  ButtonClick();
  engine().platform.OpenURL(url);
}

void GameManager::ButtonClick() {
  // The click sound comes from the sound service once it is in the scene.
}

}  // namespace gameplay
