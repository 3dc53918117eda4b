// MapMarker.
#include "minimap/map_marker.h"

#include "engine/engine.h"

namespace minimap {

void MapMarker::Remove() { engine().DestroyImmediate(gameObject()); }

}  // namespace minimap
