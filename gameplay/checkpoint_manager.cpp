// CheckpointManager.
#include "gameplay/checkpoint_manager.h"

#include "core/audio_manager.h"
#include "engine/log.h"
#include "engine/ui_text.h"
#include "gameplay/active_vehicle.h"
#include "gameplay/text_writer_with_animation.h"

namespace gameplay {

CheckpointManager* CheckpointManager::instance = nullptr;

void CheckpointManager::Created() {
  if (!instance) instance = this;
}

void CheckpointManager::Destroyed() {
  if (instance == this) instance = nullptr;
}

void CheckpointManager::ShowCheckpointMessage(const std::string& header, const std::string& message) {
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
  if (vehicle::VehicleController* truck = ActiveVehicle()) {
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
