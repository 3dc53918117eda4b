// WheelCollider: one wheel of a truck, on a child object of the truck
// placed where the suspension meets the frame. The VehicleController
// above it turns every WheelCollider into a raycast wheel of Bullet's
// vehicle and, after each physics step, leaves the wheel's state here:
// how far the spring is out, the steering angle, the spin, the ground
// contact. GetWorldPose() gives the wheel's pose from that at any time,
// and `model` (the wheel's visual, usually a child) is put there every
// frame. Depends on engine/.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/component.h"
#include "engine/transform.h"

namespace engine {
class GameObject;
}

namespace vehicle {

class VehicleController;

class WheelCollider : public engine::ComponentOf<WheelCollider> {
 public:
  float radius = 0.5f;               // m
  float suspensionDistance = 0.5f;   // m, the spring's length at rest without load
  float suspensionTravel = 0.3f;     // m the hub may move either way from that length
  float spring = 100000.0f;          // N/m
  float damper = 7000.0f;            // N·s/m while the spring compresses
  float reboundDamper = 10000.0f;    // N·s/m while it extends
  float friction = 1.1f;             // grip: the most drive, brake and side force per unit of load
  bool steer = false;
  bool drive = false;
  bool handbrake = false;
  engine::GameObject* model = nullptr;  // follows the wheel's pose; null: nothing moves

  // The hub's position and rotation (steering and spin included) in the world.
  void GetWorldPose(glm::vec3& position, glm::quat& rotation) const;
  engine::Pose WorldPose() const;

  bool IsGrounded() const { return state.value.grounded; }
  glm::vec3 ContactPoint() const { return state.value.contactPoint; }
  glm::vec3 ContactNormal() const { return state.value.contactNormal; }
  float SuspensionLength() const { return state.value.suspensionLength; }  // m from the frame to the hub
  float SteerAngle() const { return state.value.steerAngle; }              // degrees, + turns left
  float SkidFactor() const { return state.value.skid; }                    // 1 gripping, less when sliding
  float MotorForce() const { return state.value.motorForce; }              // N the engine drives it with
  float BrakeForce() const { return state.value.brakeForce; }              // N its brake holds with
  VehicleController* Vehicle() const { return state.value.vehicle; }

  void RemapReferences(const engine::CloneMap& map) override { map.Fix(model); }
  void Enabled() override;
  void Disabled() override;
  void Update(float deltaTime) override;

 private:
  friend class VehicleController;
  struct State {
    VehicleController* vehicle = nullptr;
    glm::vec3 mount{0.0f};  // where the spring meets the frame, in the truck object's axes
    float suspensionLength = -1.0f;  // below 0: not simulated yet, rest length
    float steerAngle = 0.0f;
    float spin = 0.0f;  // radians rolled
    float skid = 1.0f;
    float motorForce = 0.0f;
    float brakeForce = 0.0f;
    bool grounded = false;
    glm::vec3 contactPoint{0.0f};
    glm::vec3 contactNormal{0.0f, 1.0f, 0.0f};
  };
  // The hub's pose in the axes of the vehicle's object (with a vehicle only).
  engine::Pose PoseOnVehicle() const;
  // How far the hub hangs below the mount: the simulated spring, or its rest length before the first step.
  float HangLength() const {
    return state.value.suspensionLength >= 0.0f ? state.value.suspensionLength : suspensionDistance;
  }
  engine::Fresh<State> state;
  // The steering part of the wheel's turn, kept for the angle it was made
  // from (to the bit): the angle holds still for long stretches, the spin does not.
  struct SteerTurn {
    uint32_t angleBits = 0x7fc00001u;  // no angle yet (a NaN nothing sets)
    glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
  };
  mutable engine::Fresh<SteerTurn> steerTurn;
};

}  // namespace vehicle
