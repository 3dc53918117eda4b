// PopUpManager: a plain message box a scene binds to its controls. Its
// texts are the scene's; showing and hiding the box is all it does.
#pragma once

#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class UIText;
}

namespace core {

class PopUpManager : public engine::ComponentOf<PopUpManager> {
 public:
  engine::GameObject* container = nullptr;
  engine::UIText* message = nullptr;
  engine::UIText* heading = nullptr;

  void ShowPopup();
  void HideContainer();

  void RemapReferences(const engine::CloneMap& map) override;
};

}  // namespace core
