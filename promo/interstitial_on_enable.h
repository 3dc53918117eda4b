// InterstitialOnEnable: ties the promotion icon to a panel. A second after
// the panel opens (game time, so not while paused) the icon shows; when
// the panel closes the icon hides. The wait belongs to the panel: closing
// it sooner stops the wait. The icon is one for every panel, so the last
// show or hide wins. Depends on promo/cross_promo.
#pragma once

#include "engine/component.h"

namespace promo {

class InterstitialOnEnable : public engine::ComponentOf<InterstitialOnEnable> {
 public:
  void Enabled() override;
  void Disabled() override;

  engine::Routine CPIcon();
};

}  // namespace promo
