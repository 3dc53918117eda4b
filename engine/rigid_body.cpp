// RigidBody: registration and velocity access.
#include "engine/rigid_body.h"

#include <btBulletDynamicsCommon.h>

#include "engine/engine.h"
#include "engine/physics_world.h"

namespace engine {

// Registers the body with the physics world while the component is enabled, and passes velocities
// and forces to Bullet. With no Bullet body, reads give zero and writes are dropped.
void RigidBody::Enabled() { engine().physics().BodyAdded(*this); }
void RigidBody::Disabled() { engine().physics().BodyRemoved(*this); }

glm::vec3 RigidBody::Velocity() const {
  if (!body.value) return glm::vec3(0.0f);
  const btVector3& v = body.value->getLinearVelocity();
  return glm::vec3(v.x(), v.y(), v.z());
}

void RigidBody::SetVelocity(const glm::vec3& v) {
  if (!body.value) return;
  // Bullet doesn't move a sleeping body, so without waking it first the new velocity would have no
  // effect.
  body.value->activate(true);
  body.value->setLinearVelocity(btVector3(v.x, v.y, v.z));
}

glm::vec3 RigidBody::AngularVelocity() const {
  if (!body.value) return glm::vec3(0.0f);
  const btVector3& v = body.value->getAngularVelocity();
  return glm::vec3(v.x(), v.y(), v.z());
}

void RigidBody::SetAngularVelocity(const glm::vec3& w) {
  if (!body.value) return;
  body.value->activate(true);
  body.value->setAngularVelocity(btVector3(w.x, w.y, w.z));
}

void RigidBody::AddForce(const glm::vec3& force) {
  if (!body.value) return;
  body.value->activate(true);
  // Bullet sums forces and by default clears them after stepping, so a lasting push needs a call
  // each step.
  body.value->applyCentralForce(btVector3(force.x, force.y, force.z));
}

}  // namespace engine
