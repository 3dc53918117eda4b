// Terrain.
#include "engine/terrain.h"

#include "engine/engine.h"

namespace engine {

void Terrain::Enabled() { engine().Enlist(*this); }

// Undoes Enabled's Enlist, so a switched-off terrain is no longer listed.
void Terrain::Disabled() { engine().Delist(*this); }

}  // namespace engine
