// DailyReward: the seven-day calendar.
#include "menus/daily_reward.h"

#include <limits>

#include "core/settings_keys.h"
#include "core/stored_time.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/ui_button.h"
#include "engine/ui_image.h"
#include "engine/ui_text.h"
#include "menus/main_menu_manager.h"

namespace menus {

namespace keys = core::keys;

// Runs the calendar from two stored values: the day to claim next and the time of the last claim.
// Creation loads the day, compares the claim time with the engine clock and puts the panel into
// its claimable or its waiting state. A claim pays for the current day, then SetUpTime stores the
// following day and the new claim time. The static show and hide calls find the calendar through
// this pointer, which the first instance takes and gives up when destroyed.
DailyReward* DailyReward::i = nullptr;

namespace {

void SetShown(engine::GameObject* o, bool shown) {
  if (o) o->SetActive(shown);
}

constexpr int32_t kLastDay = 6;
constexpr int32_t kTruckIndex = 3;

}  // namespace

void DailyReward::Created() {
  if (!i) i = this;
  day = engine().store().GetInt(keys::RewardDay);
  CheckReward();
}

void DailyReward::Destroyed() {
  if (i == this) i = nullptr;
}

void DailyReward::CheckReward() {
  // A damaged "LastClaim" reads as absent: the calendar starts afresh for it.
  const std::optional<int64_t> last = core::ReadStoredTime(engine().store(), keys::LastClaim);
  if (!last) {
    ActivateReward();
    if (autoOpenIfAvailable) SetShown(dailyRewardPanel, true);
  } else if (CheckTimeDifference(*last)) {
    if (autoOpenIfAvailable) SetShown(dailyRewardPanel, true);
    ActivateReward();
  } else {
    isRewardAvailable = false;
    GetDisplay();
    SetShown(claimButton, false);
    SetShown(closeButton, true);
  }
}

bool DailyReward::CheckTimeDifference(int64_t last) const {
  // Divisions drop the remainder. A stored time near the end of the range
  // must not wrap round into a reward: the one sum that can overflow stops
  // at the limit instead.
  const int64_t now = engine().clock.Now();
  switch (selectTimeFrame) {
    case TimeFrame::Hours:
      // Compares whole clock hours, not elapsed seconds. With time 24, a claim at 7199 s lies in
      // hour 1 and is due from hour 25, at 90000 s, which is 82801 s later.
      return now / 3600 >= last / 3600 + time;
    case TimeFrame::Minutes:
      // The comparison is strict here: with time 1, a claim in minute 0 is due from minute 2.
      return now / 60 > last / 60 + time;
    case TimeFrame::Seconds: {
      int64_t due = 0;
      if (__builtin_add_overflow(last, static_cast<int64_t>(time), &due))
        due = time > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
      return now > due;
    }
  }
  return false;
}

void DailyReward::ActivateReward() {
  // Set before GetDisplay, which reads the flag to choose between the active and the
  // next-to-be-unlocked look.
  isRewardAvailable = true;
  SetShown(claimButton, true);
  SetShown(closeButton, false);
  GetDisplay();
}

void DailyReward::SetLook(size_t index, const std::string& sprite, const glm::vec4& color) {
  // A missing button or one without an image is skipped, so the calendar may have fewer buttons
  // than days.
  if (index >= rewardButtons.size() || !rewardButtons[index]) return;
  auto* image = rewardButtons[index]->gameObject().GetComponent<engine::UIImage>();
  if (!image) return;
  if (selectIndicatorType == IndicatorType::Sprite)
    image->sprite = sprite;
  else
    image->color = color;
}

void DailyReward::GetDisplay() {
  const size_t count = rewardButtons.size();
  // A stored day outside 0-6 (a damaged store) lights no button of its own.
  const bool dayShown = day >= 0 && static_cast<size_t>(day) < count;
  switch (selectIndicatorType) {
    case IndicatorType::Sprite:
    case IndicatorType::Color: {
      // Later passes paint over earlier ones. With day 2 and seven buttons, all start locked, 0
      // and 1 turn claimed, and 2 gets the current look, leaving 3 to 6 locked.
      for (size_t b = 0; b < count; ++b) SetLook(b, lockedSprite, lockedColor);
      for (size_t b = 0; b < count && static_cast<int64_t>(b) < day; ++b) SetLook(b, claimedSprite, claimedColor);
      if (dayShown) {
        if (isRewardAvailable)
          SetLook(static_cast<size_t>(day), activeSprite, activeColor);
        else
          SetLook(static_cast<size_t>(day), nextToBeUnlockedSprite, nextToBeUnlockedColor);
      }
      break;
    }
    case IndicatorType::Interactible:
      for (engine::UIButton* button : rewardButtons)
        if (button) button->interactable = false;
      // At most one button can be pressed, and none while the player is still waiting.
      if (dayShown && isRewardAvailable && rewardButtons[static_cast<size_t>(day)])
        rewardButtons[static_cast<size_t>(day)]->interactable = true;
      break;
  }
}

void DailyReward::ClaimReward() {
  SetShown(claimButton, false);
  SetShown(closeButton, true);

  MainMenuManager* menu = MainMenuManager::instance;
  const auto pay = [&](int32_t coins) {
    // Coins only ever go through the menu's AddMoney, which stops at the 32-bit limit.
    if (menu)
      menu->AddMoney(coins);
    else
      engine::LogError("daily reward", "coins", "no menu controller to pay them; nothing paid");
  };
  if (day >= 0 && day < kLastDay) {
    // Day 0 pays 50 coins and day 5 pays 300.
    const int32_t coins = 50 * (day + 1);
    pay(coins);
    ShowPopup("You Earned " + std::to_string(coins) + " Coins");
  } else if (day == kLastDay) {
    auto& store = engine().store();
    // Despite the key's name, 0 means the truck is not owned yet and 1 that it is.
    if (store.GetInt(keys::VehicleLock(kTruckIndex)) == 0) {
      store.SetInt(keys::VehicleLock(kTruckIndex), 1);
      ShowPopup("You Earned A Truck, It has been delivered to your inventory!");
    } else {
      pay(500);
      ShowPopup("You Earned 500 Coins");
    }
  }

  // Day 6 wraps to 0, and so does any larger stored value.
  SetUpTime(day > kLastDay - 1 ? 0 : day + 1);
  isRewardAvailable = false;
  GetDisplay();
}

void DailyReward::SetUpTime(int32_t nextDay) {
  auto& store = engine().store();
  // CheckReward needs both values at the next creation: the day picks the reward, the time starts
  // the new waiting period.
  store.SetInt(keys::RewardDay, nextDay);
  core::WriteStoredTime(store, keys::LastClaim, engine().clock.Now());
}

void DailyReward::ShowPopup(const std::string& rewardDesciption) {
  if (!rewardPopup) return;
  rewardPopup->SetActive(true);
  const auto& children = rewardPopup->Children();
  // With fewer than two children the popup still opens, but no message is written.
  if (children.size() < 2) return;
  if (auto* text = children[1]->GetComponent<engine::UIText>()) text->text = rewardDesciption;
}

void DailyReward::ClosePanel() { SetShown(dailyRewardPanel, false); }

void DailyReward::ShowDailyRewardPanel() {
  if (i) SetShown(i->dailyRewardPanel, true);
}

void DailyReward::HideDailyRewardPanel() {
  if (i) SetShown(i->dailyRewardPanel, false);
}

}  // namespace menus
