// LockShade: greys out a button the rules have made non-interactable (a
// locked level) by showing a shade over it, leaving the button's own tint
// untouched.
#pragma once

#include "engine/component.h"

namespace engine {
class GameObject;
class UIButton;
}  // namespace engine

namespace menus {

class LockShade : public engine::ComponentOf<LockShade> {
 public:
  engine::UIButton* button = nullptr;
  engine::GameObject* shade = nullptr;

  void Enabled() override;
  void Update(float deltaTime) override;

 private:
  void Sync();
};

}  // namespace menus
