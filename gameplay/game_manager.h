// GameManager: runs one level of the gameplay scene. It starts the level
// and truck the menu chose, keeps the fuel gauge, completes the level and
// pays for it, and owns every way out of the scene (next, restart, main
// menu) and the pause. It also runs out-of-fuel, the paid refill's side of
// the fuel station, the two failure sequences and the rewarded ads of the
// scene. A run has one ending: whichever of completion and failure comes
// first. Depends on engine/, vehicle/, minimap/, core/, ads/.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "vehicle/fuel_station.h"

namespace engine {
class UIImage;
class UIText;
class ParticleSystem;
}  // namespace engine
namespace minimap {
class Minimap;
}

namespace gameplay {

class GameManager : public engine::ComponentOf<GameManager>, public vehicle::FuelStationHost {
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
  // Our own additions to the panels: why the level failed, and the seconds
  // left of a dry spell on the out-of-fuel panel.
  engine::UIText* failReasonText = nullptr;
  engine::UIText* fuelCountdownText = nullptr;

  // Why a run failed, for the failed panel.
  enum class FailCause { Unknown, OutOfFuel, CargoFell, ObstacleFell, RolledOver };
  static const char* FailText(FailCause cause);
  // The fuel gauge's colour for a tank `share` full (0 to 1): green, amber when low, red when nearly dry.
  static glm::vec4 GaugeColor(float share);

  // The last level's index: Next there leads back to the menu.
  static constexpr int32_t kLastLevel = 19;
  static constexpr double kDryTankSeconds = 35.0;
  static constexpr float kRewardedFuel = 50.0f;
  static constexpr float kRefillDrag = 6.0f;

  void Started() override;  // creation: sets up the run
  void Destroyed() override;
  void FixedUpdate(float step) override;  // fuel gauge
  void Update(float deltaTime) override;  // the dry spell's seconds left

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
  void ShowPopup(const std::string& heading, const std::string& msg) override;
  void PlayCoinsFalling() override;
  void MoreGames(const std::string& url);
  void ButtonClick();

  // Fuel, failure and rewarded recovery.
  void ShowRewardFuelPopup();
  void FillFuelRewarded();
  void FuelIsRefilled();
  void FuelRefillButtonShow() override;
  void FuelRefillButtonHide() override;
  void FuellRefill();
  void NotEnoughMoneyToRefill() override;
  void LevelFail();
  void LevelFail(FailCause cause);  // the same, noting why for the failed panel
  void ObstacleTouchGroundFailed();
  void ShowDoubleReward();
  void EarnedDoubleCoins();
  void FetchandCheckRewarded();

  // The run has had its one ending (completed or failed): tasks,
  // messages and checkpoints stand still and nothing restarts the truck.
  bool LevelEnded() const { return !canFail; }

  // The fuel station's view of the run.
  bool RefillRequested() const override { return startRefill; }
  void RefillEnded() override { startRefill = false; }
  engine::GameObject* RefillImage() const override { return refillImage; }
  int32_t Coins() const override;
  int32_t SpendCoins(int32_t price) override;
  void RefuelSoundStop() override;
  void CoinsFallingSound() override;
  void FuelAddedAtStation() override;
  bool RunEnded() const override { return LevelEnded(); }

 private:
  void GetLevel();
  void GetPlayer();
  engine::Routine ShowInterstitial();
  engine::Routine LoadSceneWithAd(int sceneIndex);

  engine::Routine CheckLevelFail();
  engine::Routine StartLevelFail();
  engine::Routine ObstacleLevelFail();
  void FailEnding();
  // The tank holds fuel again: countdown and panel away, the engine drives again.
  void EndOutOfFuel();
  // Countdown and panel away: also at the end of a run, which has nothing left to rescue.
  void CloseOutOfFuel();
  void ShowRadioLock();

  engine::RoutineId dryCountdown;  // the one countdown of the current dry spell
  engine::RoutineId rewardedWait;  // the 5 s wait for a rewarded ad, while it runs
  bool doubleRewardPaid = false;
  double dryCountdownEnds = 0.0;   // game time at which it fails the level
  FailCause failCause = FailCause::Unknown;
  struct GaugeTruck {
    const engine::GameObject* of = nullptr;
    vehicle::VehicleController* truck = nullptr;
  };
  engine::Fresh<GaugeTruck> gaugeTruck;  // the controller of the truck the gauge shows
};

}  // namespace gameplay
