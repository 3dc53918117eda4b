// VehicleSceneManager: knows the active player vehicle of the scene. The
// package makes one on request; a player vehicle registers itself while live.
#pragma once

#include "engine/component.h"

namespace engine {
class Engine;
}

namespace vehicle {

class VehicleController;

class VehicleSceneManager : public engine::ComponentOf<VehicleSceneManager> {
 public:
  static VehicleSceneManager* instance;
  // The scene's manager, made on first request.
  static VehicleSceneManager& Get(engine::Engine& engine);

  VehicleController* activePlayerVehicle = nullptr;

  void Created() override;
  void Destroyed() override;
};

}  // namespace vehicle
