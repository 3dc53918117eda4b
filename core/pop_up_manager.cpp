// PopUpManager.
#include "core/pop_up_manager.h"

#include "engine/ui_text.h"

namespace core {

// Switches the container object on and off, doing nothing while none is bound.
void PopUpManager::ShowPopup() {
  if (container) container->SetActive(true);
}

void PopUpManager::HideContainer() {
  if (container) container->SetActive(false);
}

// Pointers to objects outside the copied hierarchy stay as they are.
void PopUpManager::RemapReferences(const engine::CloneMap& map) {
  map.Fix(container);
  map.Fix(message);
  map.Fix(heading);
}

}  // namespace core
