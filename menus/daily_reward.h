// DailyReward: the menu's seven-day reward calendar. Once per waiting
// period the player claims the next reward of a fixed sequence (six coin
// amounts, then truck 3, or 500 coins when the truck is owned already),
// after which the sequence starts again; a missed period never resets it.
// At creation it decides from the stored time of the last claim whether a
// reward waits and, if so, opens its panel. Coins go through the menu
// controller's AddMoney, so it lives in the menu scene beside it.
// Depends on engine/ (store, clock, UI) and core/ (store keys, stored
// times), menus/main_menu_manager.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class UIButton;
}

namespace menus {

class DailyReward : public engine::ComponentOf<DailyReward> {
 public:
  enum class TimeFrame { Hours = 0, Minutes = 1, Seconds = 2 };
  enum class IndicatorType { Sprite = 0, Color = 1, Interactible = 2 };

  // Scene settings.
  std::vector<engine::UIButton*> rewardButtons;  // one per day, 0 to 6
  std::string activeSprite, claimedSprite, lockedSprite, nextToBeUnlockedSprite;
  glm::vec4 activeColor{1.0f}, claimedColor{1.0f}, lockedColor{1.0f}, nextToBeUnlockedColor{1.0f};
  engine::GameObject* claimButton = nullptr;
  engine::GameObject* closeButton = nullptr;
  engine::GameObject* dailyRewardPanel = nullptr;
  engine::GameObject* rewardPopup = nullptr;  // its second child carries the message text
  TimeFrame selectTimeFrame = TimeFrame::Hours;
  IndicatorType selectIndicatorType = IndicatorType::Sprite;
  int32_t time = 24;
  bool autoOpenIfAvailable = true;

  int32_t day = 0;  // the reward to claim next, read from the store at creation

  void Created() override;
  void Destroyed() override;

  void ClaimReward();
  void ClosePanel();
  static void ShowDailyRewardPanel();
  static void HideDailyRewardPanel();
  void SetUpTime(int32_t nextDay);
  void ShowPopup(const std::string& rewardDesciption);

 private:
  void CheckReward();
  bool CheckTimeDifference(int64_t last) const;  // the waiting period since `last` is over
  void ActivateReward();
  void GetDisplay();
  void SetLook(size_t index, const std::string& sprite, const glm::vec4& color);

  static DailyReward* i;
  bool isRewardAvailable = false;
};

}  // namespace menus
