// LockShade.
#include "menus/lock_shade.h"

#include "engine/object.h"
#include "engine/ui_button.h"

namespace menus {

// Keeps the shade active exactly while the button is not interactable, checking on enabling and at
// each update; SetActive is called only on a change.
void LockShade::Enabled() { Sync(); }
void LockShade::Update(float) { Sync(); }

void LockShade::Sync() {
  if (!button || !shade) return;
  const bool locked = !button->interactable;
  if (shade->ActiveSelf() != locked) shade->SetActive(locked);
}

}  // namespace menus
