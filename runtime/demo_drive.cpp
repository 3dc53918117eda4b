// DemoDrive.
#include "runtime/demo_drive.h"

#include <cmath>
#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/rigid_body.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_scene_manager.h"

namespace runtime {
namespace {

// Drives the player's truck by script, in phases timed by a clock that stands still while there is
// no such truck. Apply first lets the truck settle, then writes throttle and steering into the
// engine's input, and once the truck has failed to move it also sets the body's velocity itself.
// Report measures from where Apply first saw the truck.
constexpr double kSettle = 0.6;       // seconds before the throttle goes down
constexpr double kAnswerTime = 1.2;   // seconds of throttle after which a truck should be rolling
constexpr float kPushSpeed = 12.0f;   // m/s the push works up to
constexpr float kPushAccel = 3.5f;    // m/s^2

vehicle::VehicleController* PlayerTruck() {
  auto* manager = vehicle::VehicleSceneManager::instance;
  return manager ? manager->activePlayerVehicle : nullptr;
}

glm::vec2 Flat(const glm::vec3& v) { return {v.x, v.z}; }

}  // namespace

void DemoDrive::Apply(engine::Engine& engine, double step) {
  vehicle::VehicleController* truck = PlayerTruck();
  if (!truck) return;
  const glm::vec3 at = truck->gameObject().Position();
  if (!sawTruck) {
    sawTruck = true;
    start = at;
    engine::Log(fmt::format("demo-drive: truck at ({:.2f}, {:.2f}, {:.2f})", at.x, at.y, at.z));
  }
  clock += step;
  engine::Input& input = engine.input;
  if (clock < kSettle) {
    // Renewed through the settling, so sliding or dropping into place does not count as an answer
    // to the throttle.
    throttleStart = at;
    return;
  }
  const double t = clock - kSettle;
  input.throttle = 1.0f;
  input.brake = 0.0f;
  input.handbrake = 0.0f;
  // Starts from straight ahead and swings up to 0.45 either way, about 7 seconds per full weave.
  input.steer = static_cast<float>(0.45 * std::sin(0.9 * t));
  input.driveActive = true;

  // Less than half a metre over the ground after 1.2 seconds counts as no answer; once set,
  // pushing stays on.
  if (!pushing && t >= kAnswerTime && glm::distance(Flat(at), Flat(throttleStart)) < 0.5f) {
    pushing = true;
    engine::Log("demo-drive: nothing answered the throttle; pushing the truck along");
  }
  engine::RigidBody* body = truck->Body();
  if (!pushing || !body) return;
  const glm::quat rotation = truck->gameObject().Rotation();
  glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
  forward.y = 0.0f;
  // A truck standing on its nose or tail has no level heading, and normalizing a near-zero vector
  // would give NaN.
  if (glm::length(forward) < 1e-3f) return;
  forward = glm::normalize(forward);
  const glm::vec3 v = body->Velocity();
  // From rest, 3.5 m/s^2 reaches the 12 m/s cap after about 3.4 seconds.
  const float speed = std::min(glm::dot(glm::vec3(v.x, 0.0f, v.z), forward) + kPushAccel * static_cast<float>(step), kPushSpeed);
  // Sideways speed is dropped, while the vertical part is kept so that falling carries on.
  body->SetVelocity(forward * speed + glm::vec3(0.0f, v.y, 0.0f));
  // Steering right turns the nose towards the truck's right, a negative turn about +Y.
  body->SetAngularVelocity(glm::vec3(0.0f, -input.steer * 0.5f, 0.0f));
}

void DemoDrive::Report() const {
  vehicle::VehicleController* truck = PlayerTruck();
  if (!truck || !sawTruck) {
    engine::Log("demo-drive: no truck was driven");
    return;
  }
  const glm::vec3 at = truck->gameObject().Position();
  engine::Log(fmt::format("demo-drive: truck at ({:.2f}, {:.2f}, {:.2f}), moved {:.2f} m", at.x, at.y, at.z,
                          glm::distance(Flat(at), Flat(start))));
}

}  // namespace runtime
