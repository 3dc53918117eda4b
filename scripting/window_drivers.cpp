// The window's drivers.
#include "scripting/window_drivers.h"

#include <optional>

#include "ads/adnet/house_ads.h"
#include "gameplay/autopilot.h"
#include "scripting/demo_drive.h"

namespace scripting {
namespace {

// Holds whichever drivers were asked for, both at once if both flags are set; an empty optional
// means that one is off.
class Drivers : public runtime::WindowDriver {
 public:
  Drivers(engine::Engine& engine, bool demoDrive, bool autopilot) : engine(engine) {
    if (demoDrive) demo.emplace();
    if (autopilot) pilot.emplace(engine, gameplay::Autopilot::Options{.carryOn = true});
  }
  // With both on, the demo drive applies first and the autopilot second. Ads are closed only under
  // the autopilot, at most one a frame, so a demo drive alone leaves them up.
  void BeforeFrame(double step) override {
    if (demo) demo->Apply(engine, step);
    if (pilot) {
      pilot->Apply();
      // The demo goes on past ads: as a player would, it closes each one once its close button shows.
      if (adnet::HouseAds* up = adnet::HouseAds::instance; up && up->FullScreenUp() && up->fullScreen.back().CanClose())
        up->CloseTop();
    }
  }
  void Finished() override {
    if (demo) demo->Report();
  }

 private:
  // Not owned: the engine must outlive this driver.
  engine::Engine& engine;
  std::optional<DemoDrive> demo;
  std::optional<gameplay::Autopilot> pilot;
};

}  // namespace

// The flags are captured by value because the returned function runs after this call has ended.
std::function<std::unique_ptr<runtime::WindowDriver>(engine::Engine&)> WindowDrivers(bool demoDrive, bool autopilot) {
  if (!demoDrive && !autopilot) return {};
  return [demoDrive, autopilot](engine::Engine& engine) -> std::unique_ptr<runtime::WindowDriver> {
    return std::make_unique<Drivers>(engine, demoDrive, autopilot);
  };
}

}  // namespace scripting
