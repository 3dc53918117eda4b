// BoxCollider shape.
#include "engine/box_collider.h"

#include <btBulletCollisionCommon.h>

namespace engine {

// Bullet takes half lengths, so a size of 2 gives 1; the floor keeps zero or negative sizes
// positive.
btCollisionShape* BoxCollider::CreateShape() const {
  const glm::vec3 h = glm::max(size * 0.5f, glm::vec3(0.001f));
  return new btBoxShape(btVector3(h.x, h.y, h.z));
}

}  // namespace engine
