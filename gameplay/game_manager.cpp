// GameManager: set-up, completion, scene changes and pause of a level run;
// out of fuel, the paid refill, failure and the rewarded ads.
#include "gameplay/game_manager.h"

#include <algorithm>
#include <cmath>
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
#include "engine/particle_system.h"
#include "engine/rigid_body.h"
#include "engine/settings_store.h"
#include "engine/ui_button.h"
#include "engine/ui_image.h"
#include "engine/ui_text.h"
#include "gameplay/level_manager.h"
#include "minimap/minimap.h"
#include "vehicle/rollover_check.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_scene_manager.h"
#include "vehicle/vehicle_settings.h"

namespace gameplay {

namespace keys = core::keys;

GameManager* GameManager::instance = nullptr;

namespace {

// A damaged or old store may name a level or truck the scene lacks.
int32_t ValidIndex(int32_t stored, size_t count, const char* key) {
  // The sign test comes first because a negative index cast to size_t would become a huge number.
  // With 20 entries, 0 to 19 pass, while -1 or 20 is logged and becomes 0.
  if (stored >= 0 && static_cast<size_t>(stored) < count) return stored;
  engine::LogError("store", key, fmt::format("{} is out of range (0 to {}); using 0", stored, count - 1));
  return 0;
}

// Looked up afresh at each call and null when there is no such manager, so callers test the result
// before using it.
core::AudioManager* Sound() { return core::AudioManager::instance; }
ads::AdsInappManager* Ads() { return ads::AdsInappManager::instance; }

vehicle::VehicleController* TruckOf(engine::GameObject* truck) {
  return truck ? truck->GetComponent<vehicle::VehicleController>() : nullptr;
}

void Show(engine::GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

// Muting only sets the flag. Unmuting also starts a source that is not playing, so music that was
// off when the run began can still be switched on later.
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
  // A pause sets the scale to 0, so a new run puts it back before anything else is set up.
  engine().time.timeScale = 1.0f;
  if (!instance) instance = this;
  // Only the manager that holds instance becomes the station's host and takes the rewards. The two
  // reward names must match the strings that ShowDoubleReward and FillFuelRewarded put in the
  // store.
  if (instance == this) {
    vehicle::FuelStation::host = this;
    ads::AdsInappManager::AddRewardHandler("DoubleCoins", *this, [this] { EarnedDoubleCoins(); });
    ads::AdsInappManager::AddRewardHandler("RefillFuel", *this, [this] { FuelIsRefilled(); });
  }
  // canFail is true while the run is open. The first of LevelComplete, LevelFail and
  // ObstacleTouchGroundFailed clears it, and LevelEnded is its inverse.
  canFail = true;
  levelInddex = ValidIndex(store.GetInt(keys::SelectedLevel), levels.size(), keys::SelectedLevel);
  playerVehicleIndex = ValidIndex(store.GetInt(keys::SelectedVehicle), playerVehicles.size(), keys::SelectedVehicle);
  // Both indices must be validated by now, since GetLevel and GetPlayer use them without a check.
  ResetLevel();

  // Rain and dry weather are equally likely.
  const int weather = engine().RandomRange(0, 3);
  const bool raining = weather <= 1;
  if (rain) rain->SetActive(raining);
  if (backgroundSound) backgroundSound->SetActive(!raining);

  GetControlType();
  SetMuted(music, keys::SwitchedOff(store.GetInt(keys::Music)));
  ShowRadioLock();
}

void GameManager::Destroyed() {
  // A manager that never became instance leaves the pointer and the host of the active one alone.
  if (instance == this) instance = nullptr;
  ads::AdsInappManager::RemoveRewardHandlers(*this);
  if (vehicle::FuelStation::host == this) vehicle::FuelStation::host = nullptr;
}

// The level has to come first: GetPlayer reads the spawn point and the fuel rate from levelClone.
void GameManager::ResetLevel() {
  GetLevel();
  GetPlayer();
}

void GameManager::GetLevel() {
  // This is the scene's own level object, switched on in place, whereas the truck in GetPlayer is
  // a new instance. Switching the level on also starts its LevelManager, which turns on the first
  // checkpoint.
  levelClone = levels[static_cast<size_t>(levelInddex)];
  levelClone->SetActive(true);
}

void GameManager::GetPlayer() {
  auto* level = levelClone->GetComponent<LevelManager>();
  playerClone = &engine().Instantiate(*playerVehicles[static_cast<size_t>(playerVehicleIndex)]);
  *gaugeTruck = {};
  playerClone->SetPosition(level->playerSpawnPoint->Position());
  playerClone->SetRotation(level->playerSpawnPoint->Rotation());
  if (auto* truck = playerClone->GetComponent<vehicle::VehicleController>()) {
    truck->fuelConsumptionRate = level->fuelConsumptionRate;
    // The callback goes through instance instead of capturing this, so a truck that outlives the
    // manager finds null and does nothing.
    truck->onTankEmpty = [] {
      if (instance) instance->ShowRewardFuelPopup();
    };
  }
  auto* rollover = playerClone->GetComponent<vehicle::RolloverCheck>();
  // A truck without a rollover check gets one here, so that rolling over can end the run for it
  // too.
  if (!rollover) rollover = &playerClone->AddComponent<vehicle::RolloverCheck>();
  rollover->onRolledOver = [] {
    if (instance) instance->LevelFail(FailCause::RolledOver);
  };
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

[[gnu::hot]] void GameManager::FixedUpdate(float) {
  if (!playerClone || !fuelGuage) return;
  // Looked up once per truck, not at every step.
  if (gaugeTruck->of != playerClone) *gaugeTruck = {playerClone, TruckOf(playerClone)};
  if (vehicle::VehicleController* truck = gaugeTruck->truck) {
    // The gauge takes 100 as a full tank, so the 50 of a rewarded refill shows as 0.5, which
    // GaugeColor paints green.
    fuelGuage->fillAmount = truck->fuelTank / 100.0f;
    fuelGuage->color = GaugeColor(fuelGuage->fillAmount);
  }
}

// Both limits are exclusive: 9 units of fuel give 0.09 and red, exactly 0.1 is already amber, and
// exactly 0.25 is already green.
glm::vec4 GameManager::GaugeColor(float share) {
  if (share < 0.1f) return {0.9f, 0.15f, 0.1f, 1.0f};   // red: nearly dry
  if (share < 0.25f) return {0.98f, 0.65f, 0.1f, 1.0f};  // amber: time to find a station
  return {0.2f, 0.85f, 0.25f, 1.0f};
}

[[gnu::hot]] void GameManager::Update(float) {
  // dryCountdown is set only during a dry spell, so outside one the text is left untouched.
  if (!fuelCountdownText || !dryCountdown) return;
  const double left = std::max(0.0, dryCountdownEnds - engine().time.time);
  // Rounding up keeps the text from reading 0 while time remains: 34.2 seconds show as 35 and 0.4
  // as 1.
  fuelCountdownText->text = fmt::format("{} s left", static_cast<int>(std::ceil(left)));
}

const char* GameManager::FailText(FailCause cause) {
  switch (cause) {
    case FailCause::OutOfFuel: return "You ran out of fuel.";
    case FailCause::CargoFell: return "The cargo fell to the ground.";
    case FailCause::ObstacleFell: return "The roadside load fell to the ground.";
    case FailCause::RolledOver: return "The truck rolled over.";
    // Unknown leaves the switch and gives an empty text, so the failed panel then names no reason.
    case FailCause::Unknown: break;
  }
  return "";
}

void GameManager::LevelComplete() {
  // One ending per run: a level that has failed is not completed as well.
  if (!canFail) return;
  // Cleared before the payment, so a second call stops at the guard above and the reward is paid
  // once.
  canFail = false;
  auto& store = engine().store();
  if (Sound()) Sound()->Victory();
  // Each sum is one step in the store: another game on the same save
  // folder cannot commit between its read and its write.
  store.AddInt(keys::TotalCash, static_cast<int64_t>(completeReward) + timeReward);
  // A damaged negative value counts as 0, as the menu counts it.
  store.UpdateInt(keys::UnlockedLevels, [](int32_t unlocked) { return core::SaturatingAdd(std::max(unlocked, 0), 1); });
  if (levelRewardText) levelRewardText->text = std::to_string(completeReward);
  if (timeRewardText) timeRewardText->text = std::to_string(timeReward);
  // Read back after the payment, so the panel shows the stored balance with the reward in it.
  if (completeTotalAmountText) completeTotalAmountText->text = std::to_string(store.GetInt(keys::TotalCash));
  Show(completePanel, true);
  FuelRefillButtonHide();
  // The run already counts as ended, so closing a checkpoint message after this cannot start the
  // engine again.
  if (vehicle::VehicleController* truck = TruckOf(playerClone)) truck->KillEngine();
  Show(backgroundSound, false);
  Show(rain, false);
  // The truck may finish during a dry spell; this stops its countdown and takes its panel away
  // from the complete panel.
  CloseOutOfFuel();
  StartRoutine(ShowInterstitial());
  engine::Log("complete");
}

// The loading panel stays up for one second after the request, whether or not there is an ads
// manager to answer it.
engine::Routine GameManager::ShowInterstitial() {
  if (loadingPanel) loadingPanel->SetActive(true);
  if (Ads()) Ads()->ShowInterstitial();
  co_await engine::wait(1.0);
  if (loadingPanel) loadingPanel->SetActive(false);
}

void GameManager::LevelNext() {
  ButtonClick();
  // Next on level index 18 stores and loads 19; Next on 19 goes to the menu and leaves the stored
  // level as it is.
  if (levelInddex >= kLastLevel) {
    engine().scenes.LoadScene("MainMenu");
    return;
  }
  levelInddex = levelInddex + 1;
  // The store must be written before the reload: the same scene is loaded again, and its Started
  // picks the level from this value.
  engine().store().SetInt(keys::SelectedLevel, levelInddex);
  StartRoutine(LoadSceneWithAd(engine().scenes.ActiveBuildIndex()));
}

void GameManager::LevelRestart() {
  ButtonClick();
  if (loadingPanel) loadingPanel->SetActive(true);
  // The stored level is not changed here, so the reloaded scene starts the level that
  // SelectedLevel still names.
  StartRoutine(LoadSceneWithAd(engine().scenes.ActiveBuildIndex()));
}

void GameManager::GotoMainMenu() {
  engine().time.timeScale = 1.0f;
  ButtonClick();
  StartRoutine(LoadSceneWithAd(1));
}

engine::Routine GameManager::LoadSceneWithAd(int sceneIndex) {
  // A button on the pause panel can lead here with the scale at 0, so it is restored before the
  // wait and before another scene loads.
  engine().time.timeScale = 1.0f;
  if (loadingPanel) loadingPanel->SetActive(true);
  co_await engine::wait(1.0);
  engine().scenes.LoadScene(sceneIndex);
}

void GameManager::LevelPause() {
  ButtonClick();
  if (Ads()) Ads()->ShowInterstitial();
  if (pausePanel) pausePanel->SetActive(true);
  // Time stands still until LevelResume, GotoMainMenu or LoadSceneWithAd sets the scale back to 1.
  engine().time.timeScale = 0.0f;
}

void GameManager::LevelResume() {
  engine().time.timeScale = 1.0f;
  ButtonClick();
  if (pausePanel) pausePanel->SetActive(false);
  ShowRadioLock();  // the pause panel's own music switch may have changed it
}

void GameManager::ToggleMusic() {
  auto& store = engine().store();
  // The key records that music is off: 0 goes with an unmuted source and 1 with a muted one.
  // Setting and source change together, before ShowRadioLock reads them.
  if (keys::SwitchedOff(store.GetInt(keys::Music))) {
    store.SetInt(keys::Music, 0);
    SetMuted(music, false);
  } else {
    store.SetInt(keys::Music, 1);
    SetMuted(music, true);
  }
  ShowRadioLock();
  ButtonClick();
}

void GameManager::ShowRadioLock() {
  // The mark shows the music as it is, whichever switch changed it last.
  const auto* source = music ? music->GetComponent<engine::AudioSource>() : nullptr;
  // The source's mute flag decides; the stored setting is used only when there is no source to
  // ask.
  if (radioLock) radioLock->SetActive(source ? source->mute : keys::SwitchedOff(engine().store().GetInt(keys::Music)));
}

void GameManager::AddMoney(int32_t amount) {
  engine().store().AddInt(keys::TotalCash, amount);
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
  if (Sound()) Sound()->ButtonClick();
}

// ---- out of fuel ----

void GameManager::ShowRewardFuelPopup() {
  if (!canFail) return;  // the run has ended: there is nothing left to rescue
  Show(RewardedFuelPanel, true);
  // Each empty-tank step re-arms the pending failure, as a refill asked for
  // without an ad must not save a tank that stays dry. One countdown per
  // dry spell, started when the tank runs dry.
  isTimeOver = true;
  if (!dryCountdown) {
    // The end time and the routine's wait use the same 35 seconds: a tank that runs dry at 100 s
    // of game time fails the level at 135 s, the moment Update counts down to.
    dryCountdownEnds = engine().time.time + kDryTankSeconds;
    dryCountdown = StartRoutine(CheckLevelFail());
  }
}

engine::Routine GameManager::CheckLevelFail() {
  isTimeOver = true;
  co_await engine::wait(kDryTankSeconds);
  // The routine forgets its own id before it ends. If the failure was called off but the tank is
  // still dry, the next empty-tank call can then start a new countdown.
  dryCountdown = {};
  if (isTimeOver) LevelFail(FailCause::OutOfFuel);
}

void GameManager::FillFuelRewarded() {
  // This calls off the pending failure but leaves the countdown running; ShowRewardFuelPopup arms
  // it again if the tank is still empty.
  isTimeOver = false;
  if (!Ads()) return;
  // Stored before the request, under the name for which Started registered FuelIsRefilled.
  engine().store().SetString(keys::Reward, "RefillFuel");
  FetchandCheckRewarded();
}

void GameManager::FuelIsRefilled() {
  // The fuel goes in before EndOutOfFuel starts the engine. It is set, not added, so a tank at 0
  // and one at 3 both end at 50.
  if (vehicle::VehicleController* truck = TruckOf(playerClone)) truck->fuelTank = kRewardedFuel;
  EndOutOfFuel();
}

void GameManager::EndOutOfFuel() {
  CloseOutOfFuel();
  if (vehicle::VehicleController* truck = TruckOf(playerClone)) {
    truck->fuelInput = 1.0f;
    truck->StartEngine();
  }
}

// With no countdown running this only clears the flag and hides the panel, so both endings can
// call it without asking first. Dropping the id lets a later dry spell begin with its full 35
// seconds.
void GameManager::CloseOutOfFuel() {
  isTimeOver = false;
  if (dryCountdown) StopRoutine(dryCountdown);
  dryCountdown = {};
  Show(RewardedFuelPanel, false);
}

// ---- paid refill at a fuel station ----

void GameManager::FuelRefillButtonShow() {
  if (!LevelEnded()) Show(refillButton, true);  // never over the complete or failed panel
}
void GameManager::FuelRefillButtonHide() { Show(refillButton, false); }

void GameManager::FuellRefill() {
  if (Sound()) Sound()->Gas();
  // No fuel is added here. This flag is the request that the station can read through
  // RefillRequested and withdraw through RefillEnded.
  startRefill = true;
  if (vehicle::VehicleController* truck = TruckOf(playerClone))
    if (engine::RigidBody* body = truck->Body()) body->drag = kRefillDrag;
  if (Sound()) Sound()->Refuel(true);
}

void GameManager::NotEnoughMoneyToRefill() {
  if (Sound()) Sound()->Popup();
  Show(notEnoughMoneyToRefill, true);
}

int32_t GameManager::Coins() const { return engine().store().GetInt(keys::TotalCash); }
int32_t GameManager::SpendCoins(int32_t price) {
  // Read and taken in one step, never more than the balance there is.
  int32_t taken = 0;
  engine().store().UpdateInt(keys::TotalCash, [&](int32_t coins) {
    // A price of 300 against 120 coins takes 120, and a negative price takes nothing. The inner
    // max keeps the upper bound at 0 or more, as std::clamp needs, so a negative balance is left
    // unchanged. The caller gets the amount really taken, which can be less than the price.
    taken = std::clamp(price, 0, std::max(coins, 0));
    return coins - taken;
  });
  return taken;
}

void GameManager::RefuelSoundStop() {
  if (Sound()) Sound()->StopSound();
}

void GameManager::CoinsFallingSound() {
  if (Sound()) Sound()->CoinsFalling();
}

// Once the first call has ended the dry spell, dryCountdown is empty, so further calls do not
// start the engine again.
void GameManager::FuelAddedAtStation() {
  // A dry spell ends with the first fuel poured, as a rewarded refill ends it.
  if (dryCountdown) EndOutOfFuel();
}

// ---- failure ----

void GameManager::LevelFail() { LevelFail(FailCause::Unknown); }

void GameManager::LevelFail(FailCause cause) {
  if (!canFail) return;
  if (Sound()) Sound()->Loss();
  // The run closes now although the failed panel comes 5 seconds later. In between, a completion,
  // a second failure or the refill button is turned away.
  canFail = false;
  failCause = cause;
  FuelRefillButtonHide();
  StartRoutine(StartLevelFail());
}

engine::Routine GameManager::StartLevelFail() {
  co_await engine::wait(5.0);
  FailEnding();
}

void GameManager::ObstacleTouchGroundFailed() {
  if (!canFail) return;
  if (Sound()) Sound()->Loss();
  canFail = false;
  failCause = FailCause::ObstacleFell;  // the roadside stand's load, whatever the truck carries
  FuelRefillButtonHide();
  StartRoutine(ObstacleLevelFail());
  engine().platform.Vibrate();
}

// The alert appears after 1 second and the failed panel after 1 + 4 = 5, the same total delay as
// in StartLevelFail.
engine::Routine GameManager::ObstacleLevelFail() {
  co_await engine::wait(1.0);
  Show(AlertPanel, true);
  co_await engine::wait(4.0);
  FailEnding();
}

void GameManager::FailEnding() {
  // Another cause, such as a rollover, can fail the run in the middle of a dry spell, so its
  // countdown and panel may still be there.
  CloseOutOfFuel();
  Show(failPanel, true);
  FuelRefillButtonHide();
  if (failReasonText) failReasonText->text = FailText(failCause);
  if (failTotalAmountText) failTotalAmountText->text = std::to_string(engine().store().GetInt(keys::TotalCash));
  // The engine is killed here, after the delay, and not at the moment of failure.
  if (vehicle::VehicleController* truck = TruckOf(playerClone)) truck->KillEngine();
  Show(backgroundSound, false);
  Show(rain, false);
  StartRoutine(ShowInterstitial());
}

// ---- rewarded ads ----

void GameManager::FetchandCheckRewarded() {
  // The id is kept so that ShowDoubleReward can tell whether a wait is still running. The callback
  // is harmless to a completed run, because LevelFail returns at once when canFail is false.
  if (ads::AdsInappManager* manager = Ads()) rewardedWait = manager->FetchandCheckRewarded(*this, [this] { LevelFail(FailCause::OutOfFuel); });
}

void GameManager::ShowDoubleReward() {
  // One double reward per run: a press while its ad is awaited, or once it
  // has paid, asks for nothing (a second wait would show and pay again).
  if (doubleRewardPaid || (rewardedWait && engine().scheduler.IsRunning(rewardedWait))) return;
  engine().store().SetString(keys::Reward, "DoubleCoins");
  if (Ads()) FetchandCheckRewarded();
}

void GameManager::EarnedDoubleCoins() {
  if (doubleRewardPaid) return;
  // Set before the payment and checked here as well as at the button, since this method is reached
  // through the reward handler.
  doubleRewardPaid = true;
  auto& store = engine().store();
  engine::Log("Earned");
  // This pays the same sum a second time: with 500 and 200, LevelComplete added 700 and this adds
  // 700 more, and the two texts below then read 1000 and 400.
  store.AddInt(keys::TotalCash, static_cast<int64_t>(completeReward) + timeReward);
  if (Sound()) Sound()->Victory();
  // Widened before doubling, so that a large reward cannot overflow 32 bits.
  if (levelRewardText) levelRewardText->text = std::to_string(2 * static_cast<int64_t>(completeReward));
  if (timeRewardText) timeRewardText->text = std::to_string(2 * static_cast<int64_t>(timeReward));
  if (completeTotalAmountText) completeTotalAmountText->text = std::to_string(store.GetInt(keys::TotalCash));
  if (completeDoubleReward)
    if (auto* button = completeDoubleReward->GetComponent<engine::UIButton>()) button->interactable = false;
}

}  // namespace gameplay
