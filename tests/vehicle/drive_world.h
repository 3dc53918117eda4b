// A headless engine with one small scene for driving tests: the ground a
// test asks for and a copy of one of the game's trucks, driven through
// engine::Input as the keyboard would.
#pragma once

#include <cmath>
#include <functional>

#include "engine/box_collider.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/rigid_body.h"
#include "scenes/scene_parts.h"
#include "scenes/trucks.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_settings.h"

namespace drive {

constexpr double kFrame = 1.0 / 60.0;

// Flat ground: a box whose top is at y = 0.
inline void FlatGround(engine::Engine& e) {
  auto& ground = e.CreateObject("Ground");
  ground.SetLocalPosition({0.0f, -0.5f, 0.0f});
  ground.AddComponent<engine::BoxCollider>().size = {2000.0f, 1.0f, 2000.0f};
}

// A plane tilted `degrees` about the Z axis (rising towards +X), its top
// through the origin: a truck heading along +Z drives across it.
inline std::function<void(engine::Engine&)> Slope(float degrees) {
  return [degrees](engine::Engine& e) {
    auto& slope = e.CreateObject("Slope");
    const glm::quat tilt = engine::Euler(0.0f, 0.0f, degrees);
    slope.SetLocalPose({tilt * glm::vec3(0.0f, -0.5f, 0.0f), tilt});
    slope.AddComponent<engine::BoxCollider>().size = {300.0f, 1.0f, 800.0f};
  };
}

struct Keys {
  float steer = 0.0f, throttle = 0.0f, brake = 0.0f, handbrake = 0.0f;
};

class DriveWorld {
 public:
  // Builds the scene with `ground`, then places truck `index` at `at`.
  explicit DriveWorld(const std::function<void(engine::Engine&)>& ground = FlatGround, int index = 0,
                      engine::Pose at = {{0.0f, 1.5f, 0.0f}, {}}) {
    engine::SetLogSink({});
    vehicle::Settings() = vehicle::VehicleSettings{};
    e.scenes.Register("Drive", 0, [&, index](engine::Engine& en) {
      ground(en);
      prefab = &scenes::BuildTruckTemplate(en, scenes::kTrucks[static_cast<size_t>(index)], index);
    });
    e.LoadSceneNow("Drive");
    truck = &e.Instantiate(*prefab);
    truck->SetWorldPose(at);
    vehicle = truck->GetComponent<vehicle::VehicleController>();
    body = truck->GetComponent<engine::RigidBody>();
  }
  ~DriveWorld() { engine::SetLogSink(engine::StderrSink()); }
  DriveWorld(const DriveWorld&) = delete;
  DriveWorld& operator=(const DriveWorld&) = delete;

  // Runs frames for `seconds` with these keys held; `each` runs after every frame.
  void Drive(double seconds, Keys keys = {}, const std::function<void()>& each = {}) {
    for (long i = 0, n = std::lround(seconds / kFrame); i < n; ++i) {
      e.input.steer = keys.steer;
      e.input.throttle = keys.throttle;
      e.input.brake = keys.brake;
      e.input.handbrake = keys.handbrake;
      e.input.driveActive = keys.steer != 0.0f || keys.throttle != 0.0f || keys.brake != 0.0f || keys.handbrake != 0.0f;
      e.Frame(kFrame);
      if (each) each();
    }
  }

  // Frames until the truck goes at least `kmh` forwards under full throttle (at most a minute).
  void SpeedUpTo(float kmh, float steer = 0.0f) {
    for (int i = 0; i < 3600 && vehicle->ForwardSpeed() < kmh; ++i) Drive(kFrame, Keys{steer, 1.0f});
  }

  glm::vec3 Forward() const { return truck->Rotation() * glm::vec3(0.0f, 0.0f, 1.0f); }
  glm::vec3 Up() const { return truck->Rotation() * glm::vec3(0.0f, 1.0f, 0.0f); }
  float Heading() const {  // degrees about +Y, 0 along +Z
    const glm::vec3 f = Forward();
    return glm::degrees(std::atan2(f.x, f.z));
  }

  engine::Engine e;
  engine::GameObject* prefab = nullptr;
  engine::GameObject* truck = nullptr;
  vehicle::VehicleController* vehicle = nullptr;
  engine::RigidBody* body = nullptr;
};

}  // namespace drive
