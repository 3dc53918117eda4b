// Collider registration with the physics world.
#include "engine/collider.h"

#include "engine/engine.h"
#include "engine/physics_world.h"
#include "engine/rigid_body.h"

namespace engine {

// Reports to the physics world as colliders go live or stop, and finds a collider's body by
// climbing from its own object through the parents, so the nearest one wins.
RigidBody* Collider::AttachedRigidbody() const {
  for (GameObject* o = &gameObject(); o; o = o->Parent())
    if (RigidBody* rb = o->GetComponent<RigidBody>()) return rb;
  return nullptr;
}

void Collider::Enabled() { engine().physics().ColliderAdded(*this); }
void Collider::Disabled() { engine().physics().ColliderRemoved(*this); }

}  // namespace engine
