// MainMenuManager: the menu scene's controller. It applies the first-run
// values and the developer switches, keeps the coin balance on screen,
// opens and closes the panels (main, level selection, truck selection,
// settings, exit, loading, not enough money), unlocks the level buttons,
// pages through, sells and picks trucks, pays rewarded-ad coins, opens the
// maker's web pages and starts the chosen level. Depends on engine/, core/
// (store keys, sound service) and ads/ (interstitials and rewarded ads,
// skipped while no ad manager is present).
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class UIText;
}

namespace menus {

class MainMenuManager : public engine::ComponentOf<MainMenuManager> {
 public:
  static MainMenuManager* instance;

  // Scene settings.
  engine::GameObject* mainMenuPanel = nullptr;
  engine::GameObject* levelSelectionPanel = nullptr;
  engine::GameObject* vehicleSelectionPanel = nullptr;
  engine::GameObject* settingsPanel = nullptr;
  engine::GameObject* notEnoughMoneyPanel = nullptr;
  engine::GameObject* loadingPanel = nullptr;
  engine::GameObject* exitPanel = nullptr;
  std::vector<engine::GameObject*> levels;    // level buttons, in level order
  std::vector<engine::GameObject*> vehicles;  // trucks on display, in truck order
  engine::GameObject* vehicleLockButton = nullptr;
  engine::GameObject* vehicleSelectButton = nullptr;
  int32_t vehicleIndex = -1;  // the truck on display; -1 until the first NextVehicle
  std::vector<int32_t> vehiclePrices;
  engine::UIText* vehiclePrice = nullptr;
  glm::vec4 currentUnlockedColor{0.3f, 0.85f, 0.35f, 1.0f};
  engine::UIText* totalCashHolder = nullptr;
  std::string truckRewardSprite;
  engine::GameObject* music = nullptr;

  // Developer switches (DeveloperSwitches fills them for a developer run).
  int32_t giveMoney = 0;
  bool unlockAllLevels = false;
  bool unlockAllVehicles = false;
  bool deleteStoredSettings = false;

  // The maker's pages: the privacy policy (a post on the maker's blog),
  // the store's details address that the app's package id completes, and
  // the maker's developer page on the store.
  std::string privacyPolicyUrl = "https://haulwaygames.blogspot.com/2024/01/privacy-policy.html";
  std::string storeDetailsUrl = "https://play.google.com/store/apps/details?id=";
  std::string moreGamesUrl = "https://play.google.com/store/apps/developer?id=Haulway+Games";

  void Created() override;  // menu scene start
  void Destroyed() override;
  void Update(float deltaTime) override;  // the back key

  void AddMoney(int32_t amount);
  void RefreshLevels();
  void LevelSelect(int32_t index);
  void GotoMainMenu();
  void GotoVehicleSelection();
  void GotoLevelSelection();
  void GotoSettings();
  void OpenExit();
  void CloseExit();
  void Exit();
  void ShowRewardedAd();
  void CoinsRewardedAd();
  void FetchandCheckRewarded();
  void PrivacyPolicy();
  void RateUs();
  void MoreGames();
  void ButtonClick();

  // Truck selection.
  void VehicleSelect();
  void NextVehicle();
  void PrevVehicle();
  void CheckVehicleLock();
  void BuyVehicle();
  void UnlockAllVehicles();

 private:
  void CheckDebug();
  bool DeductMoney(int32_t amount);
  void ShowVehicle(int32_t index);
  void ShowTotalCash();
  engine::Routine LoadNextScene();
  engine::Routine GoVS();
  engine::Routine Gols();
};

}  // namespace menus
