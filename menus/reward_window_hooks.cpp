// RewardWindowHooks: the package's claim paid into the game.
#include "menus/reward_window_hooks.h"

#include <fmt/format.h>

#include "core/audio_manager.h"
#include "core/settings_keys.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/ui_image.h"
#include "engine/ui_text.h"
#include "menus/main_menu_manager.h"
#include "rewards/daily_rewards.h"

namespace menus {

namespace keys = core::keys;

namespace {
// The ownership check and the unlock in ClaimHandler both build their store key from this number.
constexpr int kTruckIndex = 3;
}

// The claim callback holds a plain pointer to this component, so the package must not call it
// after this component is gone. The other two capture nothing and look up the sound service at
// each call, so it may appear later or be absent.
void RewardWindowHooks::Created() {
  if (!package) return;
  package->onClaim = [this](int day) { ClaimHandler(day); };
  package->onClaimed = [] {
    if (core::AudioManager::instance) core::AudioManager::instance->Reward();
  };
  package->onButton = [] {
    if (core::AudioManager::instance) core::AudioManager::instance->ButtonClick();
  };
}

void RewardWindowHooks::ClaimHandler(int day) {
  if (!package) return;
  // The day comes from the package: one outside its list has no record to pay.
  const rewards::RewardRecord* r = package->RewardFor(day);
  // Nothing in the reward panel has been touched yet, so an ignored day leaves the window as it
  // was.
  if (!r) {
    engine::LogError("daily rewards", fmt::format("day {}", day),
                     fmt::format("is not a day of the {}-day list; claim ignored", package->rewards.size()));
    return;
  }
  if (package->rewardPanel) package->rewardPanel->SetActive(true);
  if (package->rewardImage) package->rewardImage->sprite = r->picture;
  const auto say = [this](std::string text) {
    if (package->rewardText) package->rewardText->text = std::move(text);
  };
  MainMenuManager* menu = MainMenuManager::instance;
  // The amount alone picks the kind of reward: 1 or more is coins, so 50 calls AddMoney(50), and
  // the unit is just wording for the message.
  if (r->amount >= 1) {
    say(fmt::format("You got {0} {1}!", r->amount, r->unit));
    if (menu)
      menu->AddMoney(r->amount);
    else
      engine::LogError("daily rewards", "coins", "no menu controller to pay them; nothing paid");
    return;
  }
  // An amount of 0 or less is the truck.
  auto& store = engine().store();
  if (store.GetInt(keys::VehicleLock(kTruckIndex)) != 0) {
    if (package->rewardImage) package->rewardImage->sprite = r->picture;
    say(fmt::format("Congratulations! You've got {0} {1}!", r->amount, r->unit));
  } else {
    // In the lock key a nonzero value means the truck is already open, so a second claim of it
    // writes nothing.
    store.SetInt(keys::VehicleLock(kTruckIndex), 1);
    if (package->rewardImage && menu) package->rewardImage->sprite = menu->truckRewardSprite;
    say(fmt::format("Congratulations! You've unlocked {0}!", r->unit));
  }
}

}  // namespace menus
