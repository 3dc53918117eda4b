// RolloverCheck.
#include "vehicle/rollover_check.h"

#include <cmath>
#include <glm/glm.hpp>

#include "engine/object.h"
#include "engine/rigid_body.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_settings.h"

namespace vehicle {

float RolloverCheck::RollDegrees(const engine::GameObject& object) {
  // Euler angles applied z, then x, then y: the z angle is read off how far
  // the right and up axes have tipped out of the level plane, whatever the heading.
  const glm::quat r = object.Rotation();
  const glm::vec3 right = r * glm::vec3(1.0f, 0.0f, 0.0f);
  const glm::vec3 up = r * glm::vec3(0.0f, 1.0f, 0.0f);
  const float degrees = glm::degrees(std::atan2(right.y, up.y));
  return degrees < 0.0f ? degrees + 360.0f : degrees;
}

void RolloverCheck::Created() {
  vehicle = gameObject().GetComponent<VehicleController>();
  if (vehicle) vehicle->resetCheck = [this](float deltaTime) { Check(deltaTime); };
}

[[gnu::hot]] void RolloverCheck::Check(float deltaTime) {
  if (!vehicle || !Settings().autoReset || !(vehicle->Speed() < kMaxSpeed)) return;
  if (const engine::RigidBody* body = vehicle->Body(); body && body->isKinematic) return;
  const float roll = RollDegrees(gameObject());
  if (!(roll > 60.0f && roll < 300.0f)) return;
  rolloverTimer += deltaTime;
  if (rolloverTimer > kMaxSeconds && onRolledOver) onRolledOver();
}

}  // namespace vehicle
