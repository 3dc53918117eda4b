// BoxCollider: a box of `size` (full lengths, metres) around `center`.
#pragma once

#include "engine/collider.h"

namespace engine {

class BoxCollider : public ComponentOf<BoxCollider, Collider> {
 public:
  glm::vec3 size{1.0f};
  btCollisionShape* CreateShape() const override;
};

}  // namespace engine
