// WheelCollider: the wheel's pose from the state its vehicle leaves.
#include "vehicle/wheel_collider.h"

#include <cstring>

#include "engine/object.h"
#include "vehicle/vehicle_controller.h"

namespace vehicle {

[[gnu::hot]] engine::Pose WheelCollider::PoseOnVehicle() const {
  const State& s = state.value;
  SteerTurn& steering = steerTurn.value;
  uint32_t bits;  // the angle's bits (the web build's library has no std::bit_cast)
  std::memcpy(&bits, &s.steerAngle, sizeof bits);
  if (bits != steering.angleBits) {
    steering.turn = glm::angleAxis(glm::radians(s.steerAngle), glm::vec3(0.0f, 1.0f, 0.0f));
    steering.angleBits = bits;
  }
  const glm::quat turn = steering.turn * glm::angleAxis(s.spin, glm::vec3(1.0f, 0.0f, 0.0f));
  return engine::Pose{s.mount + glm::vec3(0.0f, -HangLength(), 0.0f), turn};
}

[[gnu::hot]] engine::Pose WheelCollider::WorldPose() const {
  const State& s = state.value;
  if (!s.vehicle) {
    const engine::Pose here = gameObject().WorldPose();
    return engine::Pose{here.Apply({0.0f, -HangLength(), 0.0f}), here.rotation};
  }
  return s.vehicle->gameObject().WorldPose() * PoseOnVehicle();
}

void WheelCollider::GetWorldPose(glm::vec3& position, glm::quat& rotation) const {
  const engine::Pose pose = WorldPose();
  position = pose.position;
  rotation = pose.rotation;
}

namespace {
VehicleController* VehicleAbove(const engine::GameObject& o) {
  for (const engine::GameObject* at = &o; at; at = at->Parent())
    if (auto* v = at->GetComponent<VehicleController>()) return v;
  return nullptr;
}
}  // namespace

void WheelCollider::Enabled() {
  if (VehicleController* v = VehicleAbove(gameObject())) v->ForgetWheels();
}

void WheelCollider::Disabled() {
  if (VehicleController* v = VehicleAbove(gameObject())) v->ForgetWheels();
}

[[gnu::hot]] void WheelCollider::Update(float) {
  if (!model || model == &gameObject()) return;
  const State& s = state.value;
  const engine::GameObject& mount = gameObject();
  if (s.vehicle && model->Parent() == &mount && mount.Parent() == &s.vehicle->gameObject()) {
    // As the trucks are built: the model hangs under this object, which
    // hangs on the truck. Its pose under this object follows from the
    // wheel's pose on the truck alone, without going through the world
    // (the truck's pose there, its inverse, and back).
    const engine::Pose& frame = mount.LocalPose();
    const engine::Pose onVehicle = PoseOnVehicle();
    // A mount that is not turned on the truck (all the game's) only shifts it.
    if (frame.rotation == glm::quat(1.0f, 0.0f, 0.0f, 0.0f))
      model->SetLocalPose({onVehicle.position - frame.position, onVehicle.rotation});
    else
      model->SetLocalPose(frame.Inverse() * onVehicle);
    return;
  }
  model->SetWorldPose(WorldPose());
}

}  // namespace vehicle
