// DemoDrive.
#include "scripting/demo_drive.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/terrain.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_scene_manager.h"

namespace scripting {
namespace {

// Drives the player's truck by writing throttle and steering into the engine's input, one call per
// frame. Apply looks the truck up afresh each time, notes where it first saw it, waits out the
// settling time and then aims at a road point ahead. Report measures from that same starting
// point, so it has a distance to give only after Apply has seen a truck.
constexpr double kSettle = 0.6;       // seconds before the throttle goes down
constexpr float kCruise = 35.0f;      // km/h above which the throttle eases off
constexpr size_t kLookAhead = 4;      // road points (4 m apart) ahead of the nearest one

vehicle::VehicleController* PlayerTruck() {
  auto* manager = vehicle::VehicleSceneManager::instance;
  return manager ? manager->activePlayerVehicle : nullptr;
}

// Drops the height, so the y of the result holds world z.
glm::vec2 Flat(const glm::vec3& v) { return {v.x, v.z}; }

// Where to steer for: a point of the live terrain's road a little ahead of the truck.
bool RoadAhead(const engine::Engine& engine, const glm::vec3& at, glm::vec2& out) {
  for (const engine::Terrain* t : engine.Enlisted<engine::Terrain>()) {
    // The first live terrain with a non-empty road wins; later ones are not compared.
    if (!t->IsActiveAndEnabled() || !t->road || t->road->Samples().empty()) continue;
    const std::vector<engine::Road::Sample>& road = t->road->Samples();
    // Road points are taken relative to the terrain's position, so the truck is moved into that
    // frame and the origin added back to the result.
    const glm::vec2 origin = Flat(t->gameObject().Position());
    const glm::vec2 here = Flat(at) - origin;
    size_t nearest = 0;
    for (size_t i = 1; i < road.size(); ++i)
      if (glm::distance(t->RoadPoint(road[i]), here) < glm::distance(t->RoadPoint(road[nearest]), here)) nearest = i;
    // Clamped to the road's last point: with 50 points and the nearest at 47, index 51 becomes 49.
    out = origin + t->RoadPoint(road[std::min(nearest + kLookAhead, road.size() - 1)]);
    return true;
  }
  return false;
}

}  // namespace

void DemoDrive::Apply(engine::Engine& engine, double step) {
  vehicle::VehicleController* truck = PlayerTruck();
  if (!truck) return;
  const engine::Pose pose = truck->gameObject().WorldPose();
  if (!sawTruck) {
    sawTruck = true;
    start = pose.position;
    engine::Log(fmt::format("demo-drive: truck at ({:.2f}, {:.2f}, {:.2f})", start.x, start.y, start.z));
  }
  // Time counts only while there is a truck, because the return above skips this line.
  clock += step;
  if (clock < kSettle) return;

  engine::Input& input = engine.input;
  input.throttle = truck->Speed() < kCruise ? 1.0f : 0.3f;
  input.brake = 0.0f;
  input.handbrake = 0.0f;
  // Stays at zero when no road is found, so the truck then goes straight on.
  input.steer = 0.0f;
  input.driveActive = true;
  glm::vec2 target;
  if (RoadAhead(engine, pose.position, target)) {
    const glm::vec3 f = pose.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec2 forward = glm::normalize(glm::vec2(f.x, f.z));
    const glm::vec2 right{-forward.y, forward.x};  // facing +Z, the right hand is -X
    const glm::vec2 to = target - Flat(pose.position);
    // The angle to the target is positive to the right. An angle of 0.2 rad gives 0.3 of full
    // lock, and beyond about 0.67 rad (38 degrees) the clamp holds it at full lock.
    input.steer = std::clamp(1.5f * std::atan2(glm::dot(to, right), glm::dot(to, forward)), -1.0f, 1.0f);
  }
}

void DemoDrive::Report() const {
  vehicle::VehicleController* truck = PlayerTruck();
  if (!truck || !sawTruck) {
    engine::Log("demo-drive: no truck was driven");
    return;
  }
  const glm::vec3 at = truck->gameObject().Position();
  engine::Log(fmt::format("demo-drive: truck at ({:.2f}, {:.2f}, {:.2f}), moved {:.2f} m", at.x, at.y, at.z,
                          glm::distance(Flat(at), Flat(start))));
}

}  // namespace scripting
