// MapMarker.
#include "minimap/map_marker.h"

#include "engine/engine.h"

namespace minimap {

// The marker goes with its object, so nothing may use it after this call.
void MapMarker::Remove() { engine().DestroyImmediate(gameObject()); }

void MapMarker::Enabled() { engine().Enlist(*this); }

void MapMarker::Disabled() { engine().Delist(*this); }

}  // namespace minimap
