// What a collision-enter event tells the components of both objects.
#pragma once

#include <glm/glm.hpp>

namespace engine {

class Collider;
class GameObject;
class RigidBody;

struct Collision {
  Collider* collider = nullptr;    // the other collider
  GameObject* gameObject = nullptr;  // the other collider's object
  RigidBody* rigidbody = nullptr;  // the other body, null for static colliders
  glm::vec3 point{0.0f};           // a contact point in world space
  glm::vec3 relativeVelocity{0.0f};
};

}  // namespace engine
