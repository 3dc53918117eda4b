// LevelManager: a level's chain of checkpoints. Exactly one checkpoint is
// switched on at a time; after the last one the level completes, once,
// when its delay has passed; nothing moves on after the run has ended.
// Also holds the level's road, spawn point and fuel rate.
// Depends on engine/ and gameplay/GameManager.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/road.h"

namespace gameplay {

class LevelManager : public engine::ComponentOf<LevelManager> {
 public:
  float fuelConsumptionRate = 0.1f;
  std::vector<engine::GameObject*> checkpoints;
  int32_t checkpointNumber = 0;
  engine::GameObject* playerSpawnPoint = nullptr;
  float waitToComplete = 2.0f;
  std::shared_ptr<const engine::Road> road;  // the level's road, in the level's X, Z

  void Started() override;  // creation: the level object was switched on
  void GetCheckpoint();
  void CheckLevelStatus();
  void CheckpointComplete();

  void RemapReferences(const engine::CloneMap& map) override;

 private:
  engine::Routine LevelComplete();

  engine::Fresh<bool> completing;  // the chain has ended: its completion is under way
};

}  // namespace gameplay
