// The game's probes for the page's tests (tests/web), read-only: the
// truck's speed and the full-screen ad on top, with its close button where
// the page shows it. Built into the page only.
#include <emscripten.h>

#include "ads/adnet/ad_layout.h"
#include "ads/adnet/house_ads.h"
#include "engine/engine.h"
#include "runtime/web/page.h"
#include "vehicle/vehicle_controller.h"

extern "C" {

EMSCRIPTEN_KEEPALIVE double haulway_probe_speed() {
  engine::Engine* engine = runtime::web::PageEngine();
  if (!engine) return -1.0;
  const auto trucks = engine->FindComponents<vehicle::VehicleController>();
  return trucks.empty() ? -1.0 : trucks.front()->Speed();
}

// 0: no full-screen ad; 1: one is up; 2: it can be closed (its close button's rect in `out`).
EMSCRIPTEN_KEEPALIVE int haulway_probe_ad(float* out) {
  const adnet::HouseAds* house = adnet::HouseAds::instance;
  if (!runtime::web::PageEngine() || !house || !house->FullScreenUp()) return 0;
  const engine::ScreenRect r = adnet::AdCloseButtonRect();
  const glm::vec2 a = runtime::web::PageToCss(r.min), b = runtime::web::PageToCss(r.max);
  out[0] = a.x, out[1] = a.y, out[2] = b.x, out[3] = b.y;
  return house->fullScreen.back().CanClose() ? 2 : 1;
}

}  // extern "C"
