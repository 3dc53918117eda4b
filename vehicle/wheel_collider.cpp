// WheelCollider: the wheel's pose from the state its vehicle leaves.
#include "vehicle/wheel_collider.h"

#include "engine/object.h"
#include "vehicle/vehicle_controller.h"

namespace vehicle {

[[gnu::hot]] engine::Pose WheelCollider::WorldPose() const {
  const State& s = state.value;
  const float length = s.suspensionLength >= 0.0f ? s.suspensionLength : suspensionDistance;
  if (!s.vehicle) {
    const engine::Pose here = gameObject().WorldPose();
    return engine::Pose{here.Apply({0.0f, -length, 0.0f}), here.rotation};
  }
  const glm::quat turn = glm::angleAxis(glm::radians(s.steerAngle), glm::vec3(0.0f, 1.0f, 0.0f)) *
                         glm::angleAxis(s.spin, glm::vec3(1.0f, 0.0f, 0.0f));
  return s.vehicle->gameObject().WorldPose() * engine::Pose{s.mount + glm::vec3(0.0f, -length, 0.0f), turn};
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
  if (!s.vehicle) {
    placed->model = nullptr;
    model->SetWorldPose(WorldPose());
    return;
  }
  // The same truck pose, spring, steering and spin, under the same parent
  // pose, give the same pose to the bit: the model already has it.
  const float length = s.suspensionLength >= 0.0f ? s.suspensionLength : suspensionDistance;
  const engine::Pose truck = s.vehicle->gameObject().WorldPose();
  const engine::Pose parent = model->Parent() ? model->Parent()->WorldPose() : engine::Pose{};
  Placed& p = *placed;
  if (p.model == model && p.vehicle == s.vehicle && p.length == length && p.steerAngle == s.steerAngle && p.spin == s.spin &&
      p.mount == s.mount && p.truck == truck && p.parent == parent && p.local == model->LocalPose())
    return;
  model->SetWorldPose(WorldPose());
  p = Placed{model, s.vehicle, truck, parent, model->LocalPose(), s.mount, length, s.steerAngle, s.spin};
}

}  // namespace vehicle
