// GameManager: runs one level of the gameplay scene. It starts the level
// and truck the menu chose, keeps the fuel gauge, completes the level and
// pays for it, and owns every way out of the scene (next, restart, main
// menu) and the pause. Depends on engine/, vehicle/, minimap/, core/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class UIImage;
class UIText;
class ParticleSystem;
}  // namespace engine
namespace minimap {
class Minimap;
}

namespace gameplay {

class GameManager : public engine::ComponentOf<GameManager> {
 public:
  static GameManager* instance;

  // Scene settings and run state, in the game's declared order.
  engine::GameObject* loadingPanel = nullptr;
  engine::GameObject* fadePanel = nullptr;
  engine::GameObject* completePanel = nullptr;
  engine::GameObject* failPanel = nullptr;
  engine::GameObject* pausePanel = nullptr;
  engine::GameObject* AlertPanel = nullptr;
  engine::GameObject* RewardedFuelPanel = nullptr;
  std::vector<engine::GameObject*> levels;
  engine::GameObject* levelClone = nullptr;
  engine::GameObject* completeDoubleReward = nullptr;
  engine::GameObject* rain = nullptr;
  engine::UIText* levelRewardText = nullptr;
  engine::UIText* timeRewardText = nullptr;
  engine::UIText* completeTotalAmountText = nullptr;
  engine::UIText* failTotalAmountText = nullptr;
  int32_t levelInddex = 0;
  int32_t completeReward = 500;
  int32_t timeReward = 200;
  bool canFail = true;
  std::vector<engine::GameObject*> playerVehicles;
  engine::GameObject* playerClone = nullptr;
  int32_t playerVehicleIndex = 0;
  bool startRefill = false;
  engine::GameObject* refillImage = nullptr;
  engine::GameObject* notEnoughMoneyToRefill = nullptr;
  engine::GameObject* refillButton = nullptr;
  engine::UIImage* fuelGuage = nullptr;
  engine::ParticleSystem* coinsFalling = nullptr;
  engine::GameObject* container = nullptr;
  engine::UIText* popupMessage = nullptr;
  engine::UIText* popupHeading = nullptr;
  minimap::Minimap* minimap = nullptr;
  engine::GameObject* backgroundSound = nullptr;
  engine::GameObject* music = nullptr;
  engine::GameObject* radioLock = nullptr;
  bool isTimeOver = false;

  // The last level's index: Next there leads back to the menu.
  static constexpr int32_t kLastLevel = 19;

  void Started() override;  // creation: sets up the run
  void Destroyed() override;
  void FixedUpdate(float step) override;  // fuel gauge

  void ResetLevel();
  void GetControlType();
  void LevelComplete();
  void LevelNext();
  void LevelRestart();
  void GotoMainMenu();
  void LevelPause();
  void LevelResume();
  void ToggleMusic();
  void AddMoney(int32_t amount);
  void ShowPopup(const std::string& heading, const std::string& msg);
  void PlayCoinsFalling();
  void MoreGames(const std::string& url);
  void ButtonClick();

 private:
  void GetLevel();
  void GetPlayer();
  engine::Routine ShowInterstitial();
  engine::Routine LoadSceneWithAd(int sceneIndex);
};

}  // namespace gameplay
