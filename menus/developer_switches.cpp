// DeveloperSwitches.
#include "menus/developer_switches.h"

namespace menus {

// Builds the run's one set of switches on first use.
DeveloperSwitches& DeveloperSwitches::Current() {
  static DeveloperSwitches switches;
  return switches;
}

}  // namespace menus
