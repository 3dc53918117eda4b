// PlayerManager: a truck copy's cargo references point at its own loads.
#include "gameplay/player_manager.h"

namespace gameplay {

void PlayerManager::RemapReferences(const engine::CloneMap& map) {
  map.Fix(wood);
  map.Fix(rocks);
  map.Fix(barrels);
  map.Fix(haystacks);
  map.Fix(pipes);
}

}  // namespace gameplay
