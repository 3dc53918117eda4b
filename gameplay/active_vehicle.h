// The vehicle package's active player vehicle (the truck of the run), or
// null when the scene has none.
#pragma once

#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_scene_manager.h"

namespace gameplay {

inline vehicle::VehicleController* ActiveVehicle() {
  return vehicle::VehicleSceneManager::instance ? vehicle::VehicleSceneManager::instance->activePlayerVehicle
                                                : nullptr;
}

}  // namespace gameplay
