// The gameplay scene's world: the ground and the twenty levels, each a
// spawn point and a chain of checkpoints with trigger volumes.
#include <fmt/format.h>

#include "engine/box_collider.h"
#include "engine/engine.h"
#include "gameplay/level_manager.h"
#include "minimap/map_marker.h"
#include "scenes/scene_parts.h"

namespace scenes {

using engine::Engine;
using engine::GameObject;

GameObject& BuildWorld(Engine& e) {
  auto& ground = e.CreateObject("Ground");
  ground.tag = "Ground";
  ground.SetLocalPosition({0.0f, -0.5f, 0.0f});
  ground.AddComponent<engine::BoxCollider>().size = {2000.0f, 1.0f, 2000.0f};
  return ground;
}

namespace {

GameObject& Checkpoint(Engine& e, GameObject& level, int index, const glm::vec3& at) {
  auto& cp = e.CreateObject(fmt::format("Checkpoint{}", index), &level);
  cp.SetLocalPosition(at);
  auto& volume = cp.AddComponent<engine::BoxCollider>();
  volume.isTrigger = true;
  volume.size = {10.0f, 5.0f, 10.0f};
  volume.center = {0.0f, 2.5f, 0.0f};
  auto& marker = e.CreateObject("minimapItem", &cp);
  marker.AddComponent<minimap::MapMarker>();
  auto& leave = e.CreateObject("leavePosition", &cp);
  leave.SetLocalPosition({0.0f, 1.0f, 8.0f});
  return cp;
}

}  // namespace

// Placeholder routes: each level heads off in its own direction with one
// to three checkpoints; the spawn point faces along the route.
GameObject& BuildLevel(Engine& e, int index) {
  auto& level = e.CreateObject(fmt::format("Level{}", index));
  auto& manager = level.AddComponent<gameplay::LevelManager>();
  manager.fuelConsumptionRate = 1.0f + 0.05f * static_cast<float>(index);
  manager.waitToComplete = 2.0f;

  const float heading = static_cast<float>(index) * 18.0f;
  const glm::quat facing = engine::Euler(0.0f, heading, 0.0f);
  auto& spawn = e.CreateObject("playerSpawnPoint", &level);
  spawn.SetLocalPose({{0.0f, 1.5f, 0.0f}, facing});
  manager.playerSpawnPoint = &spawn;

  const int count = 1 + index % 3;
  for (int i = 0; i < count; ++i) {
    const glm::vec3 along = facing * glm::vec3(0.0f, 0.0f, 60.0f * static_cast<float>(i + 1));
    manager.checkpoints.push_back(&Checkpoint(e, level, i, along));
  }
  level.SetActive(false);
  return level;
}

}  // namespace scenes
