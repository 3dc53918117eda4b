// DailyRewards: a small daily-rewards package. It keeps its own calendar
// (a list of reward records, one per day), its own claim timing and
// stored keys, and fills a reward window that the scene lays out: one tile
// per day, a claim button, a close button, a close-window button and a
// reward panel with a text and an image. What a claim pays is not its
// business: it hands the claimed day (counted from 1) to the claim hook
// and then calls the claimed hook; its window buttons call the button
// hook after their action. Depends on engine/ only.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class UIButton;
class UIImage;
class UIText;
}  // namespace engine

namespace rewards {

struct RewardRecord {
  std::string unit;      // what is given: the coin's or the truck's name
  int32_t amount = 0;
  std::string picture;   // sprite name
};

class DailyRewards : public engine::ComponentOf<DailyRewards> {
 public:
  // Settings.
  std::vector<RewardRecord> rewards;  // day 1 is record 0
  int64_t waitSeconds = 24 * 60 * 60;  // from one claim to the next
  std::string keyPrefix = "DailyRewards";  // its keys: <prefix>Day, <prefix>LastClaim
  bool openWhenAvailable = false;

  // The window, laid out by the scene.
  engine::GameObject* window = nullptr;
  std::vector<engine::GameObject*> dayTiles;  // one per record; a UIImage tinted by state, a UIText child
  engine::UIButton* claimButton = nullptr;
  engine::UIButton* closeButton = nullptr;
  engine::UIButton* closeWindowButton = nullptr;
  engine::UIText* statusText = nullptr;
  engine::GameObject* rewardPanel = nullptr;
  engine::UIText* rewardText = nullptr;
  engine::UIImage* rewardImage = nullptr;
  engine::UIButton* rewardPanelCloseButton = nullptr;
  glm::vec4 claimedColor{0.35f, 0.35f, 0.38f, 1.0f};
  glm::vec4 availableColor{0.3f, 0.85f, 0.35f, 1.0f};
  glm::vec4 lockedColor{0.2f, 0.25f, 0.32f, 1.0f};

  // Hooks.
  std::function<void(int day)> onClaim;   // the claimed day, counted from 1
  std::function<void()> onClaimed;         // after onClaim
  std::function<void()> onButton;          // after a window button's action

  void Created() override;
  void Update(float deltaTime) override;

  void OpenWindow();
  void CloseWindow();
  // Whether a reward waits now.
  bool CanClaim() const;
  // The day the next claim gives, counted from 1.
  int NextDay() const;
  // The record of `day` (counted from 1), or null outside the list.
  const RewardRecord* RewardFor(int day) const;
  // The claim step: hands the next day to the hooks when a reward waits.
  void Claim();
  // Brings the tiles, the claim button and the status line up to date.
  void Refresh();

 private:
  std::optional<int64_t> LastClaim() const;
  int ClaimedDay() const;
  std::string DayKey() const { return keyPrefix + "Day"; }
  std::string LastClaimKey() const { return keyPrefix + "LastClaim"; }
  void Sound() const {
    if (onButton) onButton();
  }
};

}  // namespace rewards
