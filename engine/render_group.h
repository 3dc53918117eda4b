// RenderGroup: marks an object whose whole subtree lies within a sphere
// (`center` in the object's own space, `radius` in metres), so the runtime
// can pass over the lot at once when the sphere is out of view, instead of
// looking at every tree of a forest one by one. Headless runs keep it as data.
#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {

class RenderGroup : public ComponentOf<RenderGroup> {
 public:
  glm::vec3 center{0.0f};
  float radius = 1.0f;
  unsigned DrawKinds() const override { return kWorldPart; }
};

}  // namespace engine
