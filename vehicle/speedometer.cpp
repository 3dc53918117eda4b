// Speedometer.
#include "vehicle/speedometer.h"

#include <cmath>
#include <fmt/format.h>

#include "engine/ui_text.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_scene_manager.h"

namespace vehicle {

// Finds the active vehicle through the scene manager's static pointer, so a missing manager and a
// missing vehicle both blank the label.
[[gnu::hot]] void Speedometer::Update(float) {
  if (!text) return;
  auto* manager = VehicleSceneManager::instance;
  const VehicleController* vehicle = manager ? manager->activePlayerVehicle : nullptr;
  if (!vehicle) {
    text->text.clear();
    return;
  }
  const int kmh = static_cast<int>(std::lround(std::abs(vehicle->Speed())));
  // The text is compared too: after a clear, a vehicle returning at the same 0 km/h must still be
  // written.
  if (kmh == shown->kmh && text->text == shown->text) return;
  text->text = fmt::format("{}<color=#b9c4cf> km/h</color>", kmh);
  *shown = Shown{kmh, text->text};
}

}  // namespace vehicle
