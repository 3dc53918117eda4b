// LevelManager.
#include "gameplay/level_manager.h"

#include "engine/log.h"
#include "gameplay/game_manager.h"

namespace gameplay {

void LevelManager::Started() { GetCheckpoint(); }

void LevelManager::GetCheckpoint() {
  for (engine::GameObject* c : checkpoints) c->SetActive(false);
  // The index is not checked here: CheckLevelStatus tests it first, and Started relies on the
  // level having a checkpoint at that number.
  checkpoints[static_cast<size_t>(checkpointNumber)]->SetActive(true);
}

namespace {

bool RunEnded() { return GameManager::instance && GameManager::instance->LevelEnded(); }

}  // namespace

void LevelManager::CheckLevelStatus() {
  if (RunEnded() || completing) return;
  if (checkpointNumber < static_cast<int32_t>(checkpoints.size())) {
    GetCheckpoint();
  } else {
    // Set before the delay starts, so a checkpoint completed during it cannot begin a second
    // completion.
    completing = true;
    engine::Log("LevelComplete");
    StartRoutine(LevelComplete());
  }
}

void LevelManager::CheckpointComplete() {
  // The chain completes once: past its last checkpoint nothing is left to advance.
  if (RunEnded() || completing) return;
  // With 3 checkpoints the number runs 0, 1, 2; the third completion makes it 3, which starts the
  // ending.
  ++checkpointNumber;
  CheckLevelStatus();
}

engine::Routine LevelManager::LevelComplete() {
  co_await engine::wait(waitToComplete);
  // If the run failed during the delay, GameManager refuses this call.
  GameManager::instance->LevelComplete();
}

void LevelManager::RemapReferences(const engine::CloneMap& map) {
  for (auto*& c : checkpoints) map.Fix(c);
  map.Fix(playerSpawnPoint);
}

}  // namespace gameplay
