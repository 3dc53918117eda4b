// MainMenuManager: menu start, panels, level buttons, trucks and coins.
#include "menus/main_menu_manager.h"

#include <fmt/format.h>

#include "ads/ads_inapp_manager.h"
#include "ads/loading_ad_panel.h"
#include "ads/no_ad_panel.h"
#include "ads/overlay.h"
#include "core/audio_manager.h"
#include "core/saturating.h"
#include "core/settings_keys.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/ui_button.h"
#include "engine/ui_image.h"
#include "engine/ui_text.h"
#include "engine/web.h"

namespace menus {

namespace keys = core::keys;
using ads::AdsInappManager;

// Drives the menu scene, with the settings store holding coins, progress, owned trucks and the
// player's choices. Creation seeds first-run values, opens level buttons, applies the developer
// settings and then puts the first truck on display. After that, button handlers write choices to
// the store and start routines that change panels or load the Gameplay scene behind the loading
// panel. The first instance created takes this pointer, through which the daily calendar pays its
// coins.
MainMenuManager* MainMenuManager::instance = nullptr;

namespace {

void SetShown(engine::GameObject* panel, bool shown) {
  if (panel) panel->SetActive(shown);
}

// A panel inside a hidden parent counts as hidden, and so does one the scene does not have.
bool IsShown(const engine::GameObject* panel) { return panel && panel->ActiveInHierarchy(); }

// Shows or hides a rewarded-ad overlay, when the scene has one.
template <class T>
void SetOverlay(engine::Engine& e, bool shown) {
  if (engine::GameObject* overlay = ads::Overlay<T>(e)) overlay->SetActive(shown);
}

}  // namespace

void MainMenuManager::Created() {
  if (!instance) instance = this;
  if (instance == this) {
    AdsInappManager::AddRewardHandler("Coins200", *this, [this] { AddMoney(200); });
    // The button promises coins: it pays them.
    AdsInappManager::AddRewardHandler("Coins100", *this, [this] { AddMoney(100); });
  }
  auto& store = engine().store();
  // Comes before CheckDebug, which puts the balance on screen and may replace it with the
  // developer's amount.
  FirstRunValues(store);
  RefreshLevels();
  CheckDebug();
  // From -1, NextVehicle steps to truck 0 and sets its price and buttons on the way.
  vehicleIndex = -1;
  NextVehicle();
  SetShown(mainMenuPanel, true);
  if (music)
    if (auto* source = music->GetComponent<engine::AudioSource>()) source->mute = keys::SwitchedOff(store.GetInt(keys::Music));
}

void MainMenuManager::FirstRunValues(engine::SettingsStore& store) {
  store.SetInt(keys::VehicleLock(0), 1);  // the first truck is always owned
  // Tests for the key, not for zero, so a player who has spent everything stays at 0 instead of
  // getting 1000 again.
  if (!store.HasKey(keys::TotalCash)) store.SetInt(keys::TotalCash, 1000);
}

void MainMenuManager::Destroyed() {
  if (instance == this) instance = nullptr;
  // The handlers added in Created capture this object, so they must go when it does.
  AdsInappManager::RemoveRewardHandlers(*this);
}

void MainMenuManager::Update(float) {
  if (!engine().input.BackKeyDown()) return;
  // Behind the loading screen a panel change is under way: the panel it leaves is no longer the player's.
  if (IsShown(mainMenuPanel) && !IsShown(exitPanel) && !IsShown(loadingPanel)) {
    SetShown(exitPanel, true);
    ButtonClick();
  }
}

void MainMenuManager::RefreshLevels() {
  const int32_t stored = engine().store().GetInt(keys::UnlockedLevels);
  const int32_t count = static_cast<int32_t>(levels.size());
  engine::Log(fmt::format("{} {}", count, stored));
  // The value grows with every completion and comes from the store: the
  // loop stops at the last button, and a damaged negative value opens the
  // first level only.
  int32_t newest = stored;
  if (newest < 0) {
    engine::LogError("store", keys::UnlockedLevels, fmt::format("{} is below 0; counting it as 0", stored));
    newest = 0;
  }
  for (engine::GameObject* level : levels)
    if (auto* button = level->GetComponent<engine::UIButton>()) button->interactable = false;
  // The stored value is the highest open index, not a count. With ten levels, 0 opens the first, 3
  // opens levels 0 to 3, and 12 opens all ten.
  for (int32_t i = 0; i <= newest && i < count; ++i) {
    if (auto* button = levels[static_cast<size_t>(i)]->GetComponent<engine::UIButton>()) button->interactable = true;
    engine::Log("interactable");
  }
  // Once the value reaches the number of levels, no button is the newest and none gets the
  // highlight colour.
  if (newest < count)
    if (auto* image = levels[static_cast<size_t>(newest)]->GetComponent<engine::UIImage>())
      image->color = currentUnlockedColor;
}

void MainMenuManager::CheckDebug() {
  auto& store = engine().store();
  if (giveMoney > 0) store.SetInt(keys::TotalCash, giveMoney);
  if (unlockAllLevels) {
    // Ten levels store 9, the last index. The buttons were already set from the old value, so they
    // are refreshed.
    store.SetInt(keys::UnlockedLevels, static_cast<int32_t>(levels.size()) - 1);
    RefreshLevels();
  }
  if (unlockAllVehicles) UnlockAllVehicles();
  if (deleteStoredSettings) store.DeleteAll();
  ShowTotalCash();
}

void MainMenuManager::ShowTotalCash() {
  if (totalCashHolder) totalCashHolder->text = std::to_string(engine().store().GetInt(keys::TotalCash));
}

void MainMenuManager::AddMoney(int32_t amount) {
  auto& store = engine().store();
  store.AddInt(keys::TotalCash, amount);  // one step: another game's commit is never lost
  ShowTotalCash();
}

void MainMenuManager::LevelSelect(int32_t index) {
  SetShown(loadingPanel, true);
  // Stored before the routine starts, so the choice is in place by the time Gameplay loads.
  engine().store().SetInt(keys::SelectedLevel, index);
  ButtonClick();
  StartRoutine(LoadNextScene());
}

engine::Routine MainMenuManager::LoadNextScene() {
  co_await engine::wait(1.0);
  // The ad is asked for between the two waits; without an ad manager the scene loads all the same.
  if (AdsInappManager::instance) AdsInappManager::instance->ShowInterstitial();
  co_await engine::wait(1.0);
  engine().scenes.LoadScene("Gameplay");
}

void MainMenuManager::GotoVehicleSelection() { StartRoutine(GoVS()); }

engine::Routine MainMenuManager::GoVS() {
  SetShown(loadingPanel, true);
  // The main panel goes at once, but the truck panel comes only after both waits, so the loading
  // panel covers the time between.
  SetShown(mainMenuPanel, false);
  co_await engine::wait(1.0);
  if (AdsInappManager::instance) AdsInappManager::instance->ShowInterstitial();
  co_await engine::wait(1.0);
  SetShown(loadingPanel, false);
  ButtonClick();
  SetShown(levelSelectionPanel, false);
  SetShown(settingsPanel, false);
  SetShown(vehicleSelectionPanel, true);
}

void MainMenuManager::GotoLevelSelection() { StartRoutine(Gols()); }

// Serves both GotoLevelSelection and VehicleSelect. The truck panel is hidden at once, the main
// and settings panels only when the level panel is about to appear.
engine::Routine MainMenuManager::Gols() {
  SetShown(loadingPanel, true);
  SetShown(vehicleSelectionPanel, false);
  co_await engine::wait(1.0);
  co_await engine::wait(1.0);  // no ad on this way
  SetShown(loadingPanel, false);
  ButtonClick();
  SetShown(mainMenuPanel, false);
  SetShown(settingsPanel, false);
  SetShown(levelSelectionPanel, true);
}

// Switches at once, with no loading panel or ad, and leaves the exit panel as it is.
void MainMenuManager::GotoMainMenu() {
  ButtonClick();
  SetShown(levelSelectionPanel, false);
  SetShown(vehicleSelectionPanel, false);
  SetShown(settingsPanel, false);
  SetShown(mainMenuPanel, true);
}

void MainMenuManager::GotoSettings() {
  ButtonClick();
  // Settings opens on top of the panel already showing; GotoMainMenu closes it.
  SetShown(settingsPanel, true);
}

void MainMenuManager::OpenExit() { SetShown(exitPanel, true); }
void MainMenuManager::CloseExit() { SetShown(exitPanel, false); }
void MainMenuManager::Exit() { engine().platform.Quit(); }

void MainMenuManager::ShowRewardedAd() {
  // This is the name under which Created registers the handler that adds 200 coins, so the two
  // strings must change together.
  engine().store().SetString(keys::Reward, "Coins200");
  if (AdsInappManager::instance) FetchandCheckRewarded();
}

void MainMenuManager::CoinsRewardedAd() {
  engine().store().SetString(keys::Reward, "Coins100");
  if (AdsInappManager::instance) AdsInappManager::instance->ShowRewardedAd();
  ButtonClick();
}

void MainMenuManager::FetchandCheckRewarded() {
  // The buttons test for the ad manager first; this keeps a stray call harmless.
  if (AdsInappManager* ads = AdsInappManager::instance) ads->FetchandCheckRewarded(*this);
}

void MainMenuManager::PrivacyPolicy() {
  ButtonClick();
  engine().platform.OpenURL(privacyPolicyUrl);
}

void MainMenuManager::RateUs() {
  ButtonClick();
  // Encoded: the package id cannot change where the address leads.
  engine().platform.OpenURL(storeDetailsUrl + engine::PercentEncode(engine().platform.packageId));
}

void MainMenuManager::MoreGames() {
  ButtonClick();
  engine().platform.OpenURL(moreGamesUrl);
}

void MainMenuManager::ButtonClick() {
  if (core::AudioManager::instance) core::AudioManager::instance->ButtonClick();
}

// Truck selection.

void MainMenuManager::ShowVehicle(int32_t index) {
  // Hiding every truck first leaves one on display without tracking the previous one. The index
  // must be valid, which the wrapping in NextVehicle and PrevVehicle ensures as long as there is
  // at least one truck.
  for (engine::GameObject* truck : vehicles) truck->SetActive(false);
  vehicleIndex = index;
  vehicles[static_cast<size_t>(vehicleIndex)]->SetActive(true);
  CheckVehicleLock();
}

void MainMenuManager::NextVehicle() {
  ButtonClick();
  const int32_t count = static_cast<int32_t>(vehicles.size());
  // With five trucks, 4 is followed by 0.
  ShowVehicle(vehicleIndex < count - 1 ? vehicleIndex + 1 : 0);
}

void MainMenuManager::PrevVehicle() {
  ButtonClick();
  const int32_t count = static_cast<int32_t>(vehicles.size());
  // With five trucks, 0 goes back to 4.
  ShowVehicle(vehicleIndex > 0 ? vehicleIndex - 1 : count - 1);
}

void MainMenuManager::CheckVehicleLock() {
  // Before the first NextVehicle of a visit no truck is on display (the
  // developer unlock runs that early): nothing to show yet.
  if (vehicleIndex < 0 || vehicleIndex >= static_cast<int32_t>(vehicles.size())) return;
  // A nonzero value under the lock key means owned, as FirstRunValues writes for the first truck.
  const bool owned = engine().store().GetInt(keys::VehicleLock(vehicleIndex)) != 0;
  SetShown(vehicleSelectButton, owned);
  SetShown(vehicleLockButton, !owned);
  if (vehiclePrice)
    vehiclePrice->text = owned ? "" : std::to_string(vehiclePrices[static_cast<size_t>(vehicleIndex)]);
}

// Returns true only when the coins have been taken; otherwise it opens the not-enough-money panel
// and leaves the balance alone.
bool MainMenuManager::DeductMoney(int32_t amount) {
  auto& store = engine().store();
  // The balance is checked and paid from in one step, as another game may spend it too.
  bool paid = false;
  store.UpdateInt(keys::TotalCash, [&](int32_t coins) {
    paid = coins >= amount;
    // With 500 coins and a price of 800, the 500 is handed back unchanged. The amount is widened
    // to 64 bits before the minus sign, since the lowest 32-bit value has no 32-bit negative.
    return paid ? core::SaturatingAdd(coins, -static_cast<int64_t>(amount)) : coins;
  });
  if (!paid) {
    SetShown(notEnoughMoneyPanel, true);
    return false;
  }
  ShowTotalCash();
  return true;
}

void MainMenuManager::BuyVehicle() {
  // Payment comes first, so a refused one leaves the truck locked. Prices are looked up by truck
  // index, so vehiclePrices needs an entry for each truck.
  if (!DeductMoney(vehiclePrices[static_cast<size_t>(vehicleIndex)])) return;
  engine().store().SetInt(keys::VehicleLock(vehicleIndex), 1);
  CheckVehicleLock();
  if (core::AudioManager::instance) core::AudioManager::instance->Victory();
}

void MainMenuManager::VehicleSelect() {
  // The truck on display is the one chosen; CheckVehicleLock shows the select button only when it
  // is owned.
  engine().store().SetInt(keys::SelectedVehicle, vehicleIndex);
  StartRoutine(Gols());
  ButtonClick();
}

void MainMenuManager::UnlockAllVehicles() {
  for (int32_t i = 0; i < static_cast<int32_t>(vehicles.size()); ++i) engine().store().SetInt(keys::VehicleLock(i), 1);
  // Brings the buttons and price up to date if a truck is already on display.
  CheckVehicleLock();
}

}  // namespace menus
