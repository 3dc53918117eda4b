// InterstitialOnEnable.
#include "promo/interstitial_on_enable.h"

#include "promo/cross_promo.h"

namespace promo {

// Enabled only starts the wait, and the icon shows when the routine resumes; Disabled hides it
// directly.
void InterstitialOnEnable::Enabled() { StartRoutine(CPIcon()); }

void InterstitialOnEnable::Disabled() { CrossPromo::HideCrossPromotionIcon(); }

engine::Routine InterstitialOnEnable::CPIcon() {
  co_await engine::wait(1.0);
  CrossPromo::ShowCrossPromotionIcon();
}

}  // namespace promo
