// Collider: a physics shape on an object. Solid colliders under a
// RigidBody (on its object or a child without a body of its own) form
// that body's shape; others are static. A trigger collider reports
// enter/stay/exit instead of pushing back. Depends on engine/component.
#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

class btCollisionShape;

namespace engine {

class RigidBody;

class Collider : public Component {
 public:
  bool isTrigger = false;
  glm::vec3 center{0.0f};  // offset of the shape from the object, local axes

  // The body this collider belongs to: the nearest RigidBody at or above its object.
  RigidBody* AttachedRigidbody() const;

  // A new shape for physics, owned by the caller.
  virtual btCollisionShape* CreateShape() const = 0;

  void Enabled() override;
  void Disabled() override;

 protected:
  Collider() = default;
  Collider(const Collider&) = default;
};

}  // namespace engine
