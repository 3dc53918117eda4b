// MeshRenderer: a simple solid shape the runtime draws at its object's
// pose: a box, a cylinder (axis along the object's local X, as wheels and
// pipes lie) or a sphere, of `size` full extents in metres, around `center`.
// Headless runs keep it as data.
#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {

class MeshRenderer : public ComponentOf<MeshRenderer> {
 public:
  enum class Shape { Box, Cylinder, Sphere };
  Shape shape = Shape::Box;
  glm::vec3 size{1.0f};
  glm::vec3 center{0.0f};
  glm::vec4 color{0.7f, 0.7f, 0.7f, 1.0f};
  bool glow = false;  // drawn unlit and bright: checkpoint beacons, lamps
  unsigned DrawKinds() const override { return kWorldPart; }
};

}  // namespace engine
