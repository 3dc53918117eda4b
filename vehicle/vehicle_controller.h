// VehicleController: the truck of the vehicle package, on the RigidBody of
// its object. It keeps the fuel tank (0 to capacity) and burns fuel with
// engine speed once per physics step; an empty tank takes the engine's
// drive away (fuel input 0) and calls onTankEmpty, the game's hook.
// Depends on engine/.
#pragma once

#include <functional>

#include "engine/component.h"

namespace engine {
class RigidBody;
}

namespace vehicle {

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
  float minEngineRPM = 800.0f;
  float maxEngineRPM = 2600.0f;

  // Called on every physics step while the tank is empty.
  std::function<void()> onTankEmpty;

  void StartEngine() { engineRunning = true; }
  void KillEngine() { engineRunning = false; }
  bool EngineRunning() const { return engineRunning; }
  float EngineRPM() const { return engineRPM; }
  float Speed() const { return speed; }  // km/h
  engine::RigidBody* Body() const { return body; }

  void Created() override;
  void Enabled() override;
  void Disabled() override;
  void FixedUpdate(float step) override;

  // One fuel step of `step` seconds at the current engine speed.
  void FuelStep(float step);

 private:
  engine::RigidBody* body = nullptr;
  bool engineRunning = true;
  float engineRPM = 0.0f;
  float speed = 0.0f;
};

}  // namespace vehicle
