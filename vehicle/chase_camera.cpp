// ChaseCamera.
#include "vehicle/chase_camera.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/engine.h"
#include "engine/terrain.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_scene_manager.h"

namespace vehicle {
namespace {

constexpr float kPi = 3.14159265f;

float HeadingOf(const glm::quat& rotation) {
  const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
  return std::atan2(forward.x, forward.z);
}

// The shortest signed turn from `from` to `to`, in (-pi, pi].
float TurnBetween(float from, float to) {
  float d = std::fmod(to - from, 2.0f * kPi);
  if (d > kPi) d -= 2.0f * kPi;
  if (d <= -kPi) d += 2.0f * kPi;
  return d;
}

}  // namespace

glm::vec3 ChaseCamera::Desired(const glm::vec3& target, float yaw) const {
  const glm::vec3 back{-std::sin(yaw), 0.0f, -std::cos(yaw)};
  return target + back * distance + glm::vec3(0.0f, height, 0.0f);
}

float ChaseCamera::GroundHeightAt(const glm::vec3& p) {
  // The terrain of the running level; looked up again when it goes away.
  if (!*terrain || !(*terrain)->IsActiveAndEnabled()) {
    *terrain = nullptr;
    for (engine::Terrain* t : engine().Enlisted<engine::Terrain>())
      if (t->IsActiveAndEnabled()) *terrain = t;
  }
  if (!*terrain) return 0.0f;
  return (*terrain)->WorldHeightAt(p.x, p.z);
}

void ChaseCamera::Update(float deltaTime) {
  auto* manager = VehicleSceneManager::instance;
  VehicleController* vehicle = manager ? manager->activePlayerVehicle : nullptr;
  if (!vehicle) {
    *hasTarget = false;
    return;
  }
  const engine::Pose truck = vehicle->gameObject().WorldPose();
  const float truckHeading = HeadingOf(truck.rotation);
  engine::GameObject& self = gameObject();

  const bool teleported = *hasTarget && glm::distance(truck.position, *lastTarget) > snapDistance;
  glm::vec3 position;
  if (!*hasTarget || teleported) {
    *heading = truckHeading;
    position = Desired(truck.position, *heading);
    *hasTarget = true;
  } else {
    // Frame-rate independent easing; a zero delta (paused game) holds still.
    const float turn = 1.0f - std::exp(-headingRate * deltaTime);
    *heading = *heading + TurnBetween(*heading, truckHeading) * turn;
    const float follow = 1.0f - std::exp(-followRate * deltaTime);
    position = glm::mix(self.Position(), Desired(truck.position, *heading), follow);
  }
  *lastTarget = truck.position;

  const float ground = GroundHeightAt(position) + groundClearance;
  if (position.y < ground) position.y = ground;

  const glm::vec3 lookAt = truck.position + glm::vec3(0.0f, lookHeight, 0.0f);
  glm::vec3 forward = lookAt - position;
  if (glm::length(forward) < 1e-3f) forward = glm::vec3(0.0f, 0.0f, 1.0f);
  // quatLookAtLH gives a rotation whose +Z points along `forward`.
  self.SetPosition(position);
  self.SetRotation(glm::quatLookAtLH(glm::normalize(forward), glm::vec3(0.0f, 1.0f, 0.0f)));
}

}  // namespace vehicle
