// RolloverCheck: the package's per-frame reset check on a vehicle, which
// the game turns into a failure rule: it takes the vehicle's reset hook,
// so the package no longer stands the truck back on its wheels. While the vehicle is slow, not
// kinematic and the package's automatic reset is on, every frame it lies
// on its side or roof adds to its roll-over timer; once the total passes
// two seconds each further such frame calls onRolledOver. The timer is
// never cleared, so separate spells add up over the whole level.
// Depends on engine/ and vehicle/VehicleController.
#pragma once

#include <functional>

#include "engine/component.h"

namespace vehicle {

class VehicleController;

class RolloverCheck : public engine::ComponentOf<RolloverCheck> {
 public:
  float rolloverTimer = 0.0f;  // seconds spent on the side so far
  std::function<void()> onRolledOver;

  static constexpr float kMaxSpeed = 5.0f;   // km/h
  static constexpr float kMaxSeconds = 2.0f;

  // The vehicle's roll about its forward axis as an Euler z angle, 0 to 360 degrees.
  static float RollDegrees(const engine::GameObject& vehicle);

  void Created() override;
  // One frame of the check; the vehicle calls it from its per-frame step.
  void Check(float deltaTime);

 private:
  VehicleController* vehicle = nullptr;
};

}  // namespace vehicle
