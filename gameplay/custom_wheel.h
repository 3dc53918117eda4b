// CustomWheel: keeps a visual wheel where the physics wheel of its object
// is, once per physics step. Only the position follows; the visual wheel
// keeps its own rotation. Depends on engine/ and the vehicle package's WheelCollider.
#pragma once

#include "engine/component.h"
#include "engine/object.h"

namespace vehicle {
class WheelCollider;
}

namespace gameplay {

class CustomWheel : public engine::ComponentOf<CustomWheel> {
 public:
  engine::GameObject* wheel = nullptr;  // the visual wheel

  void FixedUpdate(float step) override;
  void ApplyLocalPositionToVisuals(const vehicle::WheelCollider& collider);

  void RemapReferences(const engine::CloneMap& map) override;
};

}  // namespace gameplay
