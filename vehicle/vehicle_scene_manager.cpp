// VehicleSceneManager.
#include "vehicle/vehicle_scene_manager.h"

#include "engine/engine.h"
#include "vehicle/vehicle_settings.h"

namespace vehicle {

// Keeps the package's shared state: settings built on the first call, and one manager pointer that
// Created claims and Destroyed releases.
VehicleSettings& Settings() {
  static VehicleSettings settings;
  return settings;
}

VehicleSceneManager* VehicleSceneManager::instance = nullptr;

VehicleSceneManager& VehicleSceneManager::Get(engine::Engine& engine) {
  if (instance) return *instance;
  engine::GameObject& o = engine.CreateObject("VehicleSceneManager");
  return o.AddComponent<VehicleSceneManager>();
}

void VehicleSceneManager::Created() {
  if (!instance) instance = this;
}

void VehicleSceneManager::Destroyed() {
  // A second manager never took the pointer, so its end must not clear the first one's.
  if (instance == this) instance = nullptr;
}

}  // namespace vehicle
