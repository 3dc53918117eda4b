// LevelManager.
#include "gameplay/level_manager.h"

#include "engine/log.h"
#include "gameplay/game_manager.h"

namespace gameplay {

void LevelManager::Started() { GetCheckpoint(); }

void LevelManager::GetCheckpoint() {
  for (engine::GameObject* c : checkpoints) c->SetActive(false);
  checkpoints[static_cast<size_t>(checkpointNumber)]->SetActive(true);
}

void LevelManager::CheckLevelStatus() {
  if (checkpointNumber < static_cast<int32_t>(checkpoints.size())) {
    GetCheckpoint();
  } else {
    engine::Log("LevelComplete");
    StartRoutine(LevelComplete());
  }
}

void LevelManager::CheckpointComplete() {
  ++checkpointNumber;
  CheckLevelStatus();
}

engine::Routine LevelManager::LevelComplete() {
  co_await engine::wait(waitToComplete);
  GameManager::instance->LevelComplete();
}

void LevelManager::RemapReferences(const engine::CloneMap& map) {
  for (auto*& c : checkpoints) map.Fix(c);
  map.Fix(playerSpawnPoint);
}

}  // namespace gameplay
