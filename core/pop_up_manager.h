// PopUpManager: a plain message box a scene binds to its controls.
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

  void ShowPopup() {
    if (container) container->SetActive(true);
  }
  void HideContainer() {
    if (container) container->SetActive(false);
  }
};

}  // namespace core
