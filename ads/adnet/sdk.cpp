// The installed ad networks: set by the live implementation.
#include "ads/adnet/sdk.h"

namespace adnet {

Networks& Installed() {
  static Networks networks;
  return networks;
}

}  // namespace adnet
