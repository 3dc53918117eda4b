// UIButton.
#include "engine/ui_button.h"

#include "engine/engine.h"

namespace engine {

void UIButton::Enabled() { engine().Enlist(*this); }
void UIButton::Disabled() { engine().Delist(*this); }

bool UIButton::Click() {
  if (!interactable || !IsActiveAndEnabled()) return false;
  const auto listeners = onClick;  // a listener may change the list
  for (const auto& l : listeners)
    if (l) l();
  return true;
}

}  // namespace engine
