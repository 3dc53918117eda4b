// VehicleController: the truck of the vehicle package, on the RigidBody of
// its object. It drives Bullet's raycast vehicle with the WheelColliders
// below it: engine and automatic gearbox (Powertrain), brakes, handbrake,
// steering that tightens with speed, anti-roll bars, air drag and rolling
// resistance. The player's input comes from engine::Input (keyboard and
// controllers) and from the on-screen or tilt controls (mobileInput).
// It keeps the fuel tank (0 to capacity) and burns fuel with engine speed
// once per physics step; an empty tank takes the engine's drive away (fuel
// input 0) and calls onTankEmpty, the game's hook. Depends on engine/ and
// Bullet.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "vehicle/powertrain.h"

class btRigidBody;

namespace engine {
class RigidBody;
}

namespace vehicle {

class WheelCollider;

// What the driver asks for: steer -1 (left) to 1 (right), pedals 0 to 1.
struct DriveInput {
  float steer = 0.0f;
  float throttle = 0.0f;
  float brake = 0.0f;
  float handbrake = 0.0f;
};

// The tank after one fuel step: it burns rpm / 10000 x rate x step and
// stays between empty and the capacity.
float FuelAfterStep(float tank, float capacity, float rpm, float rate, float step);

class VehicleController : public engine::ComponentOf<VehicleController> {
 public:
  // Fuel.
  float fuelTank = 100.0f;
  float fuelTankCapacity = 100.0f;
  float fuelConsumptionRate = 0.1f;
  bool useFuelConsumption = true;
  float fuelInput = 1.0f;  // 1 in normal running, 0 while the tank is dry

  // Engine and control.
  bool canControl = true;  // false: the player's input does nothing and the brakes hold
  bool registerAsPlayer = true;
  Powertrain powertrain;

  // Handling.
  float maxSteerAngle = 35.0f;   // degrees of full lock at walking pace
  float minSteerAngle = 1.0f;    // degrees of full lock however fast
  float steerLateralG = 0.45f;   // full lock is cut back with speed so a turn pulls no more than this
  float steerSpeed = 2.5f;       // how fast the wheels follow the input, full lock per second
  float brakeDecel = 0.6f;       // g of braking at full pedal
  float handbrakeDecel = 0.5f;   // g the handbrake wheels can brake
  float holdDecel = 0.3f;        // g that holds a truck standing still off the gas
  float rollingResistance = 0.012f;  // share of the truck's weight
  float dragArea = 5.0f;         // drag coefficient times frontal area, m²
  float antiRoll = 60000.0f;     // N per metre of travel difference across an axle
  float rollInfluence = 1.0f;    // how much sideways grip leans the body: 1 as in nature, 0 never
  float reverseHoldTime = 0.4f;  // s of brake at a standstill before reverse engages
  float resetDelay = 3.0f;       // s on the side or roof before the automatic reset

  // Called on every physics step while the tank is empty.
  std::function<void()> onTankEmpty;
  // When set, runs every frame instead of the package's automatic reset,
  // so a game can bring its own rule for a truck that has rolled over; it
  // runs whatever the automatic-reset setting says and reads it if it cares.
  std::function<void(float deltaTime)> resetCheck;

  // The on-screen or tilt controls' wish, set each frame by MobileControls.
  engine::Fresh<DriveInput> mobileInput;

  void StartEngine() { engineRunning = true; }
  void KillEngine() { engineRunning = false; }
  bool EngineRunning() const { return engineRunning; }
  float EngineRPM() const { return engineRPM; }
  float Speed() const { return speed; }  // km/h
  float ForwardSpeed() const { return forwardSpeed; }  // km/h, negative backwards
  int Gear() const { return powertrain.Gear(); }  // -1 reverse
  bool Reversing() const { return reversing; }
  engine::RigidBody* Body() const { return body; }
  const std::vector<WheelCollider*>& Wheels() const { return wheels.value; }

  // The input the player gives now: keyboard or controller while they are
  // used, else the on-screen or tilt controls (and any keys on top).
  DriveInput PlayerInput() const;
  // Lying more than 60 degrees off upright.
  bool IsOnSideOrRoof() const;
  // Back on its wheels, same heading, a little above where it lay, at rest.
  void ResetUpright();

  // The wheels below changed; they are gathered again before the next step.
  void ForgetWheels();

  void Created() override;
  void Enabled() override;
  void Disabled() override;
  void FixedUpdate(float step) override;
  void Update(float deltaTime) override;
  void Destroyed() override;

  // One fuel step of `step` seconds at the current engine speed.
  void FuelStep(float step);

  VehicleController();
  VehicleController(const VehicleController& other);
  ~VehicleController() override;

 private:
  struct Axle {
    int left = -1, right = -1;
  };
  struct Rig;  // the Bullet side, made when the truck starts and remade when its body is rebuilt

  void Drive(float step);
  void PhysicsStep(btRigidBody& chassis, float step);
  void Build(btRigidBody* chassis);
  float SteerLimit(float speedMs) const;

  engine::RigidBody* body = nullptr;
  bool engineRunning = true;
  float engineRPM = 0.0f;
  float speed = 0.0f;
  float forwardSpeed = 0.0f;
  float steering = 0.0f;
  bool reversing = false;
  float standTimer = 0.0f;
  float resetTimer = 0.0f;
  engine::Fresh<std::vector<WheelCollider*>> wheels;
  engine::Fresh<std::unique_ptr<Rig>> rig;
};

}  // namespace vehicle
