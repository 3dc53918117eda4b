// VehicleController: engine speed and the fuel step.
#include "vehicle/vehicle_controller.h"

#include <algorithm>
#include <glm/glm.hpp>

#include "engine/engine.h"
#include "engine/rigid_body.h"
#include "vehicle/vehicle_scene_manager.h"

namespace vehicle {

void VehicleController::Created() { body = gameObject().GetComponent<engine::RigidBody>(); }

void VehicleController::Enabled() {
  if (registerAsPlayer) VehicleSceneManager::Get(engine()).activePlayerVehicle = this;
}

void VehicleController::Disabled() {
  if (VehicleSceneManager::instance && VehicleSceneManager::instance->activePlayerVehicle == this)
    VehicleSceneManager::instance->activePlayerVehicle = nullptr;
}

void VehicleController::FixedUpdate(float step) {
  speed = body ? glm::length(body->Velocity()) * 3.6f : 0.0f;
  engineRPM = engineRunning ? std::min(maxEngineRPM, minEngineRPM + speed * 40.0f) : 0.0f;
  if (useFuelConsumption) FuelStep(step);
}

void VehicleController::FuelStep(float step) {
  fuelTank -= engineRPM / 10000.0f * fuelConsumptionRate * step;
  fuelTank = std::clamp(fuelTank, 0.0f, fuelTankCapacity);
  if (fuelTank <= 0.0f) {
    fuelInput = 0.0f;
    if (onTankEmpty) onTankEmpty();
  }
}

}  // namespace vehicle
