// The gameplay scene's world: the ground and the twenty levels, each a
// spawn point and a chain of checkpoints with trigger volumes.
#include <cmath>
#include <fmt/format.h>

#include "engine/animation.h"
#include "engine/box_collider.h"
#include "engine/engine.h"
#include "engine/mesh_renderer.h"
#include "engine/rigid_body.h"
#include "engine/terrain.h"
#include "gameplay/animal_animation_controller.h"
#include "gameplay/level_manager.h"
#include "gameplay/object_manager.h"
#include "gameplay/pickup_system.h"
#include "minimap/map_marker.h"
#include "scenes/scene_parts.h"
#include "vehicle/fuel_station.h"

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

// ---- What each level asks of the player ----
// Tasks on the checkpoints, and props by the road: placed along the level's
// terrain road where it has one (else straight on from the spawn point) and
// set on the terrain.

namespace scenes {
namespace {

using Task = gameplay::PickupSystem::TaskType;
using Cargo = gameplay::PickupSystem::PickupType;

const char* CargoName(Cargo kind) {
  switch (kind) {
    case Cargo::Wood: return "logs";
    case Cargo::Pipes: return "pipes";
    case Cargo::Barrels: return "barrels";
    case Cargo::Rocks: return "rocks";
    case Cargo::Haystacks: return "haystacks";
  }
  return "cargo";
}

// `at` (a level point; levels stand at the origin) set on the level's terrain, if it has one.
glm::vec3 OnGround(const GameObject& level, glm::vec3 at) {
  if (const auto* terrain = level.GetComponentInChildren<engine::Terrain>()) {
    const engine::Pose pose = terrain->gameObject().LocalPose();
    const glm::vec3 local = pose.Inverse().Apply(at);
    at.y = pose.Apply({local.x, terrain->HeightAt(local.x, local.z), local.z}).y;
  }
  return at;
}

// A point `along` metres down the level's road from where it starts (`start`,
// at ground level under the spawn point), `across` metres to its right, on
// the ground and facing down the road.
engine::Pose ByTheRoad(const GameObject& level, const engine::Pose& start, float along, float across) {
  glm::vec3 forward = start.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
  forward.y = 0.0f;
  forward = glm::normalize(forward);
  glm::vec3 centre = start.position + forward * along;
  const auto* terrain = level.GetComponentInChildren<engine::Terrain>();
  if (terrain && terrain->road.size() >= 2) {
    // The road point whose distance down the route is nearest `along`, and its direction.
    const glm::vec2 origin{start.position.x, start.position.z}, ahead{forward.x, forward.z};
    size_t best = 0;
    for (size_t i = 1; i < terrain->road.size(); ++i)
      if (std::abs(glm::dot(terrain->road[i] - origin, ahead) - along) <
          std::abs(glm::dot(terrain->road[best] - origin, ahead) - along))
        best = i;
    const size_t a = best == 0 ? 0 : best - 1, b = std::min(best + 1, terrain->road.size() - 1);
    const glm::vec2 tangent = glm::normalize(terrain->road[b] - terrain->road[a]);
    const engine::Pose pose = terrain->gameObject().LocalPose();
    centre = pose.Apply({terrain->road[best].x, centre.y, terrain->road[best].y});
    forward = pose.rotation * glm::vec3(tangent.x, 0.0f, tangent.y);
  }
  const glm::vec3 right{forward.z, 0.0f, -forward.x};
  const float yaw = glm::degrees(std::atan2(forward.x, forward.z));
  return {OnGround(level, centre + right * across), engine::Euler(0.0f, yaw, 0.0f)};
}

// One checkpoint's task. The truck is set down just past the checkpoint,
// facing on along the route.
void SetTask(const GameObject& level, GameObject& checkpoint, const glm::vec3& cameFrom, Task task, Cargo kind) {
  auto& pickup = checkpoint.AddComponent<gameplay::PickupSystem>();
  pickup.selectTaskType = task;
  pickup.selectPickupType = kind;
  if (task == Task::Pickup) {
    pickup.checkpointHeader = "Pickup";
    pickup.checkpointMessage = fmt::format("Drive into the marked yard to load the {}.", CargoName(kind));
  } else {
    pickup.checkpointHeader = "";  // shows the default heading
    pickup.checkpointMessage = "Deliver your load to the marked yard to unload it.";
  }
  pickup.minimapItem = checkpoint.FindChild("minimapItem");
  pickup.leavePosition = checkpoint.FindChild("leavePosition");
  const glm::vec3 at = checkpoint.LocalPose().position;
  glm::vec3 along = at - cameFrom;
  along.y = 0.0f;
  along = glm::length(along) > 0.01f ? glm::normalize(along) : glm::vec3(0.0f, 0.0f, 1.0f);
  const float yaw = glm::degrees(std::atan2(along.x, along.z));
  const glm::vec3 leave = OnGround(level, at + along * 8.0f) + glm::vec3(0.0f, 1.0f, 0.0f);
  if (pickup.leavePosition) pickup.leavePosition->SetLocalPose({leave - at, engine::Euler(0.0f, yaw, 0.0f)});
}

GameObject& Prop(Engine& e, const char* name, GameObject& parent, const engine::Pose& pose) {
  auto& prop = e.CreateObject(name, &parent);
  prop.SetLocalPose(pose);
  return prop;
}

engine::MeshRenderer& Look(GameObject& o, glm::vec3 size, glm::vec4 color, glm::vec3 center = glm::vec3(0.0f)) {
  auto& mesh = o.AddComponent<engine::MeshRenderer>();
  mesh.size = size;
  mesh.color = color;
  mesh.center = center;
  return mesh;
}

}  // namespace

void AddLevelGameplay(Engine& e, GameObject& level, int index) {
  auto* manager = level.GetComponent<gameplay::LevelManager>();
  if (!manager || manager->checkpoints.empty() || !manager->playerSpawnPoint) return;
  const engine::Pose spawn = manager->playerSpawnPoint->LocalPose();
  const engine::Pose start{{spawn.position.x, manager->checkpoints.front()->LocalPose().position.y, spawn.position.z},
                           spawn.rotation};

  // Pickups first, one drop at the end: three checkpoints load two kinds and unload both.
  const auto& checkpoints = manager->checkpoints;
  const size_t count = checkpoints.size();
  glm::vec3 cameFrom = start.position;
  for (size_t k = 0; k < count; ++k) {
    const bool drop = count > 1 && k == count - 1;
    const Cargo kind = static_cast<Cargo>((static_cast<size_t>(index) + 2 * k) % 5);
    SetTask(level, *checkpoints[k], cameFrom, drop ? Task::Drop : Task::Pickup, kind);
    cameFrom = checkpoints[k]->LocalPose().position;
  }

  // A fuel station just off the right of the road.
  auto& station = Prop(e, "FuelStation", level, ByTheRoad(level, start, 25.0f, 8.0f));
  auto& pumpVolume = station.AddComponent<engine::BoxCollider>();
  pumpVolume.isTrigger = true;
  pumpVolume.size = {9.0f, 4.0f, 9.0f};
  pumpVolume.center = {0.0f, 2.0f, 0.0f};
  station.AddComponent<vehicle::FuelStation>().refillSpeed = 10.0f;
  Look(station, {9.0f, 0.3f, 9.0f}, {0.85f, 0.85f, 0.8f, 1.0f}, {0.0f, 4.6f, 0.0f});  // canopy
  Look(Prop(e, "Pump", station, {{3.6f, 0.0f, 0.0f}, {}}), {0.8f, 1.8f, 0.6f}, {0.8f, 0.12f, 0.1f, 1.0f},
       {0.0f, 0.9f, 0.0f});
  Prop(e, "stationMarker", station, {}).AddComponent<minimap::MapMarker>().color = {0.2f, 0.6f, 1.0f, 1.0f};

  // A crate on a stand off the left of the road: knocked onto the ground, it fails the level.
  const engine::Pose standAt = ByTheRoad(level, start, 40.0f, -10.0f);
  auto& stand = Prop(e, "ObstacleStand", level, standAt);
  auto& standBox = stand.AddComponent<engine::BoxCollider>();
  standBox.size = {2.0f, 1.2f, 2.0f};
  standBox.center = {0.0f, 0.6f, 0.0f};
  Look(stand, {2.0f, 1.2f, 2.0f}, {0.45f, 0.33f, 0.2f, 1.0f}, {0.0f, 0.6f, 0.0f});
  auto& crate = Prop(e, "Obstacle", level, {standAt.position + glm::vec3(0.0f, 1.7f, 0.0f), standAt.rotation});
  crate.AddComponent<engine::RigidBody>().mass = 150.0f;
  crate.AddComponent<engine::BoxCollider>().size = {1.0f, 1.0f, 1.0f};
  crate.AddComponent<gameplay::ObjectManager>();
  Look(crate, {1.0f, 1.0f, 1.0f}, {0.75f, 0.55f, 0.25f, 1.0f});

  // A cow grazing on the right shoulder.
  auto& animal = Prop(e, "Animal", level, ByTheRoad(level, start, 50.0f, 3.5f));
  auto& body = animal.AddComponent<engine::BoxCollider>();
  body.isTrigger = true;
  body.size = {1.2f, 1.6f, 2.2f};
  body.center = {0.0f, 0.8f, 0.0f};
  auto& animation = animal.AddComponent<engine::Animation>();
  animation.clip = "graze";
  animal.AddComponent<gameplay::AnimalAnimationController>().deathAnim = "fall";
  Look(animal, {0.9f, 1.2f, 2.0f}, {0.35f, 0.25f, 0.2f, 1.0f}, {0.0f, 0.8f, 0.0f});
}

}  // namespace scenes
