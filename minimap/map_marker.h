// MapMarker: a point of interest shown on the minimap (a checkpoint, a
// fuel station) while its object is active. Remove() takes it off the
// map at once.
#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

namespace minimap {

class MapMarker : public engine::ComponentOf<MapMarker> {
 public:
  glm::vec4 color{1.0f, 0.8f, 0.1f, 1.0f};
  float size = 14.0f;  // dot diameter in reference pixels

  void Remove();

  // Live markers are enlisted with the engine, so the map finds them
  // without walking the world each frame.
  void Enabled() override;
  void Disabled() override;
};

}  // namespace minimap
