// PickupSystem: the task of one checkpoint. When the checkpoint is switched
// on it announces its objective in the message box a second later; when the
// truck drives into its trigger volume it takes control away, fades the
// screen, sets the truck down at the leave position, loads one kind of cargo
// (pickup) or unloads everything (drop), fades back and moves the level on
// to its next checkpoint. Once the run has ended, a task in flight stops
// where it stands and nothing moves on. Depends on engine/, vehicle/, minimap/ and
// gameplay/ (GameManager, LevelManager, PlayerManager, CheckpointManager).
#pragma once

#include <string>

#include "core/checkpoint_tasks.h"
#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class Collider;
}

namespace gameplay {

class PickupSystem : public engine::ComponentOf<PickupSystem> {
 public:
  using TaskType = core::TaskType;
  using PickupType = core::PickupType;

  TaskType selectTaskType = TaskType::Pickup;
  PickupType selectPickupType = PickupType::Wood;
  engine::GameObject* leavePosition = nullptr;
  std::string checkpointHeader = "Objective";
  std::string checkpointMessage;
  engine::GameObject* minimapItem = nullptr;

  void Enabled() override;  // activation
  void TriggerEnter(engine::Collider& other) override;  // truck arrival

  void RemapReferences(const engine::CloneMap& map) override;

 private:
  engine::Routine ShowCheckpointMessage();
  engine::Routine Leave();
  engine::Routine Drop();
  void Pick();
  void SetDownAtLeavePosition();
  void Fade(bool on);
  void ClearFade();  // the screen back in view, the fade panel away
  void AdvanceSequence();
};

}  // namespace gameplay
