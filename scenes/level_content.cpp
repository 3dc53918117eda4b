// The gameplay scene's world: the ground the trucks rest on, the camera
// that chases the player's truck in the light of the level's landscape, the
// speed readout, and the twenty levels read from their files
// (scenes/level_file.h). Each level is a spawn point and a chain of
// checkpoints (trigger volumes with a glowing beacon seen from afar) along
// its road; the level being played also gets its landscape
// (scenes/landscape.cpp). Further down: what each level asks of the player
// (tasks, fuel stations, obstacles, animals).
#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "engine/animation.h"
#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/mesh_renderer.h"
#include "engine/model_renderer.h"
#include "engine/terrain.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "gameplay/animal_animation_controller.h"
#include "gameplay/level_manager.h"
#include "gameplay/pickup_system.h"
#include "minimap/map_marker.h"
#include "scenes/landscapes.h"
#include "scenes/level_places.h"
#include "scenes/scene_parts.h"
#include "vehicle/chase_camera.h"
#include "vehicle/speedometer.h"

namespace scenes {

using engine::Engine;
using engine::GameObject;
using engine::MeshRenderer;

namespace {

constexpr glm::vec4 kBeaconColor{1.0f, 0.62f, 0.1f, 0.75f};

void Beacon(Engine& e, GameObject& checkpoint) {
  // A column of light over the checkpoint; the cylinders stand on end.
  auto& beacon = e.CreateObject("Beacon", &checkpoint);
  beacon.SetLocalRotation(engine::Euler(0.0f, 0.0f, 90.0f));
  Shape(beacon, MeshRenderer::Shape::Cylinder, {80.0f, 5.0f, 5.0f}, {40.0f, 0.0f, 0.0f}, kBeaconColor, true);
  Shape(beacon, MeshRenderer::Shape::Cylinder, {80.0f, 1.4f, 1.4f}, {40.0f, 0.0f, 0.0f}, {1.0f, 0.88f, 0.55f, 0.55f}, true);
  auto& ring = e.CreateObject("BeaconRing", &checkpoint);
  Shape(ring, MeshRenderer::Shape::Sphere, {10.0f, 0.25f, 10.0f}, {0.0f, 0.05f, 0.0f}, {1.0f, 0.66f, 0.12f, 0.6f}, true);
}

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
  Beacon(e, cp);
  return cp;
}

}  // namespace

GameObject& BuildWorld(Engine& e, const LevelFile& file) {
  auto& ground = e.CreateObject("Ground");
  ground.tag = "Ground";
  ground.SetLocalPosition({0.0f, -0.5f, 0.0f});
  ground.AddComponent<engine::BoxCollider>().size = {2000.0f, 1.0f, 2000.0f};
  // Under everything, the lowest ground of the level (ravines and quarry pits reach below the start).
  float lowest = 0.0f;
  for (const auto& q : file.road->Samples()) lowest = std::min(lowest, q.height);
  ground.SetLocalPosition({0.0f, lowest - 40.5f, 0.0f});
  ground.GetComponent<engine::BoxCollider>()->size = {8000.0f, 1.0f, 8000.0f};

  const LandscapeLook& biome = LandscapeNamed(file.biome);
  auto& cameraObject = e.CreateObject("Main Camera");
  cameraObject.SetLocalPose({{0.0f, 5.0f, -11.0f}, engine::Euler(12.0f, 0.0f, 0.0f)});
  auto& camera = cameraObject.AddComponent<engine::Camera>();
  camera.fogStart = 70.0f;
  camera.fogEnd = 340.0f;
  camera.farClip = 340.0f;
  camera.skyColor = biome.sky;
  camera.fogColor = biome.fog;
  camera.sunColor = biome.sun;
  camera.sunDirection = biome.sunDirection;
  cameraObject.AddComponent<vehicle::ChaseCamera>();

  // The speed readout, at the top of the screen under every panel.
  auto& speed = e.CreateObject("SpeedDisplay");
  auto& plate = speed.AddComponent<engine::UIRect>();
  plate.anchor = {0.5f, 0.93f};
  plate.size = {190.0f, 54.0f};
  plate.color = {0.07f, 0.09f, 0.12f, 0.7f};
  auto& readout = e.CreateObject("speedText", &speed);
  readout.AddComponent<engine::UIRect>().size = {190.0f, 54.0f};
  auto& text = readout.AddComponent<engine::UIText>();
  text.fontSize = 30.0f;
  speed.AddComponent<vehicle::Speedometer>().text = &text;
  return ground;
}

// The spawn point at the road's start facing down it, a checkpoint on the
// road at each of the file's; the landscape only for the level being played.
GameObject& BuildLevel(Engine& e, int index, const LevelFile& file, bool withLandscape) {
  auto& level = e.CreateObject(fmt::format("Level{}", index));
  auto& manager = level.AddComponent<gameplay::LevelManager>();
  manager.fuelConsumptionRate = file.fuelConsumptionRate;
  manager.waitToComplete = file.waitToComplete;
  manager.road = file.road;

  auto& spawn = e.CreateObject("playerSpawnPoint", &level);
  spawn.SetLocalPose({file.road->At(0.0f) + glm::vec3(0.0f, 1.5f, 0.0f), Heading(file.road->Direction(0.0f))});
  manager.playerSpawnPoint = &spawn;

  for (size_t i = 0; i < file.checkpoints.size(); ++i) {
    const float along = file.road->Checkpoints()[i];
    auto& cp = Checkpoint(e, level, static_cast<int>(i), file.road->At(along));
    // Set down past the checkpoint, facing on down the road.
    const glm::vec3 leave = file.road->At(along + 8.0f) - file.road->At(along) + glm::vec3(0.0f, 1.0f, 0.0f);
    cp.FindChild("leavePosition")->SetLocalPose({leave, Heading(file.road->Direction(along + 8.0f))});
    manager.checkpoints.push_back(&cp);
  }
  if (withLandscape) BuildLandscape(e, level, file);
  level.SetActive(false);
  return level;
}

}  // namespace scenes

// ---- What each level asks of the player ----
// Tasks on the checkpoints, and props by the road, placed by their
// distance along it and their offset across it.

namespace scenes {
namespace {

using Task = gameplay::PickupSystem::TaskType;

void SetTask(GameObject& checkpoint, const LevelFile::Checkpoint& cp) {
  auto& pickup = checkpoint.AddComponent<gameplay::PickupSystem>();
  pickup.selectTaskType = cp.task;
  pickup.selectPickupType = cp.cargo;
  pickup.checkpointHeader = cp.heading;  // empty: the message box's default heading
  pickup.checkpointMessage = cp.message;
  pickup.minimapItem = checkpoint.FindChild("minimapItem");
  pickup.leavePosition = checkpoint.FindChild("leavePosition");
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

engine::Pose ByTheRoad(const LevelFile& file, const LevelFile::Roadside& place) {
  return {Beside(file, place.along, place.across), Heading(file.road->Direction(place.along))};
}

// `pose` (local to `level`) set down upright on the level's ground: on the
// highest ground under a footprint `half` metres each way, so nothing of
// it sinks in. Unchanged where the level has no landscape.
engine::Pose OnTheGround(const GameObject& level, engine::Pose pose, float half) {
  const auto* terrain = level.GetComponentInChildren<engine::Terrain>();
  if (!terrain) return pose;
  const engine::Pose world = level.WorldPose();
  float top = -1e9f;
  for (const glm::vec2& corner : {glm::vec2(0.0f), glm::vec2(-half, -half), glm::vec2(-half, half), glm::vec2(half, -half),
                                 glm::vec2(half, half)}) {
    const glm::vec3 p = world.Apply(pose.Apply({corner.x, 0.0f, corner.y}));
    top = std::max(top, world.Inverse().Apply({p.x, terrain->WorldHeightAt(p.x, p.z), p.z}).y);
  }
  pose.position.y = top;
  return pose;
}

// `pose` (local to `level`) laid on the level's ground, tilted with it: the
// plane through the ground at the middle and the edges of a footprint `half`
// metres each way (local X, Z). Unchanged where the level has no landscape.
engine::Pose OnTheSlope(const GameObject& level, engine::Pose pose, glm::vec2 half) {
  const auto* terrain = level.GetComponentInChildren<engine::Terrain>();
  if (!terrain) return pose;
  const engine::Pose world = level.WorldPose();
  const auto ground = [&](float x, float z) {
    const glm::vec3 p = world.Apply(pose.Apply({x, 0.0f, z}));
    return world.Inverse().Apply({p.x, terrain->WorldHeightAt(p.x, p.z), p.z}).y;
  };
  const float acrossSlope = (ground(half.x, 0.0f) - ground(-half.x, 0.0f)) / (2.0f * half.x);
  const float alongSlope = (ground(0.0f, half.y) - ground(0.0f, -half.y)) / (2.0f * half.y);
  // The ground's up in the pose's own frame (the pose is upright: only its heading turns it).
  const glm::vec3 up = glm::normalize(glm::vec3(-acrossSlope, 1.0f, -alongSlope));
  pose.position.y = ground(0.0f, 0.0f);
  const glm::vec3 axis = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), up);
  if (glm::length(axis) > 1e-6f) pose.rotation = pose.rotation * glm::angleAxis(std::asin(glm::length(axis)), glm::normalize(axis));
  return pose;
}

}  // namespace

void AddLevelGameplay(Engine& e, GameObject& level, const LevelFile& file) {
  auto* manager = level.GetComponent<gameplay::LevelManager>();
  if (!manager || manager->checkpoints.size() != file.checkpoints.size()) return;
  for (size_t k = 0; k < file.checkpoints.size(); ++k) SetTask(*manager->checkpoints[k], file.checkpoints[k]);

  // Fuel stations just off the road, each turned so that its bay faces the road.
  for (const LevelFile::Roadside& place : file.fuelStations) {
    engine::Pose at = ByTheRoad(file, place);
    if (place.across < 0.0f) at.rotation = at.rotation * glm::angleAxis(glm::pi<float>(), glm::vec3(0.0f, 1.0f, 0.0f));
    BuildFuelStation(e, level, OnTheSlope(level, at, {4.0f, 5.0f}));
  }

  // Crates on stands by the road: knocked onto the ground, one fails the level.
  for (const LevelFile::Roadside& place : file.obstacles) BuildObstacle(e, level, OnTheGround(level, ByTheRoad(file, place), 0.7f));

  // Cows, sheep and deer grazing on the shoulder: deer first in the forests and the snow, sheep on the hills.
  constexpr const char* kAnimals[] = {"animal_cow", "animal_sheep", "animal_deer"};
  const size_t firstAnimal = file.biome == "pine" || file.biome == "snow"     ? 2
                             : file.biome == "autumn" || file.biome == "quarry" ? 1
                                                                                : 0;
  for (const LevelFile::Roadside& place : file.animals) {
    auto& animal = Prop(e, "Animal", level, ByTheRoad(file, place));
    auto& body = animal.AddComponent<engine::BoxCollider>();
    body.isTrigger = true;
    body.size = {1.2f, 1.6f, 2.2f};
    body.center = {0.0f, 0.8f, 0.0f};
    auto& animation = animal.AddComponent<engine::Animation>();
    animation.clip = "graze";
    animal.AddComponent<gameplay::AnimalAnimationController>().deathAnim = "fall";
    Look(animal, {0.9f, 1.2f, 2.0f}, {0.35f, 0.25f, 0.2f, 1.0f}, {0.0f, 0.8f, 0.0f});
    animal.AddComponent<engine::ModelRenderer>().model =
        kAnimals[(firstAnimal + static_cast<size_t>(&place - file.animals.data())) % 3];
  }
}

}  // namespace scenes
