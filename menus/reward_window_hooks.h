// RewardWindowHooks: what the game connects to the daily-rewards package's
// window in the menu: a claim pays coins through the menu controller's
// AddMoney or unlocks truck 3, and tells the player in the package's
// reward panel; the claim plays the reward sound; the window's buttons
// play the click. Keeps no state of its own. Put it on the package's own
// object, so the two live and go together. Depends on engine/, core/
// (store keys, sound service), rewards/ and menus/main_menu_manager.
#pragma once

#include "engine/component.h"

namespace rewards {
class DailyRewards;
}

namespace menus {

class RewardWindowHooks : public engine::ComponentOf<RewardWindowHooks> {
 public:
  rewards::DailyRewards* package = nullptr;  // scene setting

  void Created() override;  // connects the hooks

  // The claim handler: `day` is the package's claimed day, counted from 1.
  void ClaimHandler(int day);
};

}  // namespace menus
