// CheckpointManager.
#include "gameplay/checkpoint_manager.h"

#include "core/audio_manager.h"
#include "engine/log.h"
#include "engine/ui_text.h"
#include "gameplay/active_vehicle.h"
#include "gameplay/game_manager.h"
#include "gameplay/text_writer_with_animation.h"

namespace gameplay {

CheckpointManager* CheckpointManager::instance = nullptr;

void CheckpointManager::Created() {
  if (!instance) instance = this;
}

void CheckpointManager::Destroyed() {
  if (instance == this) instance = nullptr;
}

namespace {

bool RunEnded() { return GameManager::instance && GameManager::instance->LevelEnded(); }

}  // namespace

void CheckpointManager::ShowCheckpointMessage(const std::string& header, const std::string& message) {
  if (RunEnded()) return;  // no new task after the run's ending
  if (core::AudioManager::instance) core::AudioManager::instance->Popup();
  if (checkpointHeader) checkpointHeader->text = header;
  if (checkpointMessage) checkpointMessage->text.clear();
  if (checkpointContainer) checkpointContainer->SetActive(true);
  // Replace a message still being typed, so two jobs never fight over the box.
  TextWriterWithAnimation::AddWriter_Static(checkpointMessage, message, 1.0f - textSpeed, true, true,
                                            [this] { CompleteAction(); });
}

void CheckpointManager::CompleteAction() { engine::Log("Text Animation Completed!"); }

void CheckpointManager::HideCheckpointMessage() {
  // A box still up when the run ended closes without giving the truck back.
  vehicle::VehicleController* truck = RunEnded() ? nullptr : ActiveVehicle();
  if (truck) {
    truck->StartEngine();
    truck->canControl = true;
  }
  if (checkpointContainer) checkpointContainer->SetActive(false);
  if (core::AudioManager::instance) core::AudioManager::instance->ButtonClick();
}

void CheckpointManager::RemapReferences(const engine::CloneMap& map) {
  map.Fix(checkpointContainer);
  map.Fix(checkpointHeader);
  map.Fix(checkpointMessage);
}

}  // namespace gameplay
