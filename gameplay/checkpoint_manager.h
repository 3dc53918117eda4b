// CheckpointManager: the checkpoint message box. It shows a checkpoint's
// heading at once and types its message; dismissing the box is what gives
// the truck back to the player after a pickup or drop. A new message
// replaces one still being typed. Depends on engine/, vehicle/, core/ and
// gameplay/TextWriterWithAnimation.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class UIText;
}

namespace gameplay {

class CheckpointManager : public engine::ComponentOf<CheckpointManager> {
 public:
  static CheckpointManager* instance;

  engine::GameObject* checkpointContainer = nullptr;
  engine::UIText* checkpointHeader = nullptr;
  engine::UIText* checkpointMessage = nullptr;
  float textSpeed = 0.1f;  // each character takes 1 - textSpeed seconds

  void Created() override;
  void Destroyed() override;

  void ShowCheckpointMessage(const std::string& header, const std::string& message);
  void CompleteAction();
  void HideCheckpointMessage();

  void RemapReferences(const engine::CloneMap& map) override;
};

}  // namespace gameplay
