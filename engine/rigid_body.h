// RigidBody: makes its object a simulated body. Drag works as game
// designers know it: each physics step the velocity is divided by
// (1 + drag * step). The object's transform and the body follow each
// other: moving the object by code places the body there before the next
// step, and after each step the object takes the body's pose.
#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"

class btRigidBody;

namespace engine {

class RigidBody : public ComponentOf<RigidBody> {
 public:
  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  bool isKinematic = false;
  bool useGravity = true;
  glm::vec3 centerOfMass{0.0f};  // local offset of the mass centre (a low one keeps trucks upright)
  // Lies where it is placed, not simulated, until a moving body touches it
  // or code moves or pushes it; from then on it is simulated, and dozes off
  // again once it has lain still for a while. Off: simulated every step.
  bool startAsleep = false;

  glm::vec3 Velocity() const;
  void SetVelocity(const glm::vec3& v);
  glm::vec3 AngularVelocity() const;
  void SetAngularVelocity(const glm::vec3& w);
  void AddForce(const glm::vec3& force);

  // The Bullet body while the component is live, else null.
  btRigidBody* Body() const { return body.value; }

  void Enabled() override;
  void Disabled() override;
  unsigned DrawKinds() const override { return kWorldPart; }

 private:
  friend class PhysicsWorld;
  Fresh<btRigidBody*> body;
};

}  // namespace engine
