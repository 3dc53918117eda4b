// CustomWheel.
#include "gameplay/custom_wheel.h"

#include "vehicle/wheel_collider.h"

namespace gameplay {

// The collider is looked up on this component's own object at each step; without one the visual
// wheel stays put.
void CustomWheel::FixedUpdate(float) {
  if (auto* collider = gameObject().GetComponent<vehicle::WheelCollider>()) ApplyLocalPositionToVisuals(*collider);
}

void CustomWheel::ApplyLocalPositionToVisuals(const vehicle::WheelCollider& collider) {
  // The collider's object must have children, although the object moved is the separate wheel
  // field.
  if (collider.gameObject().Children().empty() || !wheel) return;
  glm::vec3 position;
  glm::quat rotation;
  collider.GetWorldPose(position, rotation);
  wheel->SetPosition(position);
}

void CustomWheel::RemapReferences(const engine::CloneMap& map) { map.Fix(wheel); }

}  // namespace gameplay
