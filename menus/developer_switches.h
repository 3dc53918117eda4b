// DeveloperSwitches: the menu controller's developer settings for one run
// (a fixed balance, every level or truck open, a cleared store). The
// command line fills them; the menu scene copies them into its controller.
#pragma once

#include <cstdint>

namespace menus {

struct DeveloperSwitches {
  int32_t giveMoney = 0;  // above 0: the balance at every menu start
  bool unlockAllLevels = false;
  bool unlockAllVehicles = false;
  bool deleteStoredSettings = false;

  // The switches of this run; all off unless a developer set them.
  static DeveloperSwitches& Current();
};

}  // namespace menus
