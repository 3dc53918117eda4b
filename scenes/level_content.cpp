// The gameplay scene's world: the ground the trucks rest on, the camera
// that chases the player's truck, the speed readout, and the twenty
// levels. Each level is a spawn point and a chain of checkpoints (trigger
// volumes with a glowing beacon seen from afar) in its own landscape: a
// height field with a road winding through every checkpoint of the
// route, a flat corridor along the road, hills and a mountain rim beyond,
// and trees, rocks and a depot at each checkpoint. Further down: what each
// level asks of the player (tasks, a fuel station, an obstacle, an animal).
#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <random>

#include "engine/animation.h"
#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/mesh_renderer.h"
#include "engine/rigid_body.h"
#include "engine/terrain.h"
#include "engine/terrain_collider.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "gameplay/animal_animation_controller.h"
#include "gameplay/level_manager.h"
#include "gameplay/object_manager.h"
#include "gameplay/pickup_system.h"
#include "minimap/map_marker.h"
#include "scenes/scene_parts.h"
#include "vehicle/chase_camera.h"
#include "vehicle/fuel_station.h"
#include "vehicle/speedometer.h"

namespace scenes {

using engine::Engine;
using engine::GameObject;
using engine::MeshRenderer;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kCheckpointSpacing = 60.0f;  // metres between checkpoints along a route
// The road's corridor stays level this far out, so everything within 8 m of
// the road (leave positions included) rests at height 0 between grid points.
constexpr float kFlat = 22.0f;
constexpr float kTreeClearance = 13.0f;      // no tree nearer the road's centre line
constexpr glm::vec4 kBeaconColor{1.0f, 0.62f, 0.1f, 0.75f};

// Value noise on a 1 m lattice scaled by `cell`, 0..1, repeatable per seed.
float Lattice(int x, int z, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(z) * 19349663u ^ seed * 83492791u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}

float Noise(float x, float z, float cell, uint32_t seed) {
  const float fx = x / cell, fz = z / cell;
  const int ix = static_cast<int>(std::floor(fx)), iz = static_cast<int>(std::floor(fz));
  const auto smooth = [](float t) { return t * t * (3.0f - 2.0f * t); };
  const float tx = smooth(fx - static_cast<float>(ix)), tz = smooth(fz - static_cast<float>(iz));
  const float a = Lattice(ix, iz, seed) + (Lattice(ix + 1, iz, seed) - Lattice(ix, iz, seed)) * tx;
  const float b = Lattice(ix, iz + 1, seed) + (Lattice(ix + 1, iz + 1, seed) - Lattice(ix, iz + 1, seed)) * tx;
  return a + (b - a) * tz;
}

float Fractal(float x, float z, uint32_t seed) {
  return 0.55f * Noise(x, z, 140.0f, seed) + 0.3f * Noise(x, z, 60.0f, seed + 1) + 0.15f * Noise(x, z, 24.0f, seed + 2);
}

// A level's route: straight out of the spawn point, bowing to alternate
// sides between checkpoints and running straight through each of them.
struct Route {
  glm::vec2 forward{0.0f, 1.0f}, side{1.0f, 0.0f};
  float length = 0.0f;  // spawn point to the last checkpoint
  float bow = 6.0f;     // metres the road swings out between checkpoints

  float Offset(float s) const {
    if (s <= 0.0f || s >= length) return 0.0f;
    const int segment = static_cast<int>(s / kCheckpointSpacing);
    const float sign = segment % 2 ? -1.0f : 1.0f;
    return sign * bow * 0.5f * (1.0f - std::cos(2.0f * kPi * s / kCheckpointSpacing));
  }
  glm::vec2 At(float s) const { return forward * s + side * Offset(s); }
  float Begin() const { return -45.0f; }
  float End() const { return length + 55.0f; }
  // Distance from the road's centre line; the bow is gentle, so across-the-route offset is near enough.
  float Distance(const glm::vec2& p) const {
    const float s = glm::dot(p, forward);
    if (s < Begin()) return glm::distance(p, At(Begin()));
    if (s > End()) return glm::distance(p, At(End()));
    return std::abs(glm::dot(p, side) - Offset(s));
  }
};

void Shape(GameObject& o, MeshRenderer::Shape shape, glm::vec3 size, glm::vec3 center, glm::vec4 color, bool glow = false) {
  auto& mesh = o.AddComponent<MeshRenderer>();
  mesh.shape = shape;
  mesh.size = size;
  mesh.center = center;
  mesh.color = color;
  mesh.glow = glow;
}

glm::vec4 Vary(glm::vec4 c, float amount, std::mt19937& random) {
  std::uniform_real_distribution<float> v(1.0f - amount, 1.0f + amount);
  const float k = v(random);
  return {c.r * k, c.g * k * v(random), c.b * k, c.a};
}

void Tree(Engine& e, GameObject& parent, glm::vec3 at, std::mt19937& random) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto& tree = e.CreateObject("Tree", &parent);
  tree.SetLocalPose({at - glm::vec3(0.0f, 0.3f, 0.0f), engine::Euler(0.0f, unit(random) * 360.0f, 0.0f)});
  const float k = 0.8f + 0.7f * unit(random);
  const glm::vec4 bark = Vary({0.36f, 0.25f, 0.16f, 1.0f}, 0.1f, random);
  if (unit(random) < 0.6f) {
    // A conifer: a tall, narrow crown over a short trunk.
    Shape(tree, MeshRenderer::Shape::Box, {0.45f * k, 2.4f * k, 0.45f * k}, {0, 1.2f * k, 0}, bark);
    Shape(tree, MeshRenderer::Shape::Sphere, {3.0f * k, 7.5f * k, 3.0f * k}, {0, 5.4f * k, 0},
          Vary({0.15f, 0.33f, 0.16f, 1.0f}, 0.15f, random));
  } else {
    // A broadleaf: two round crowns side by side.
    Shape(tree, MeshRenderer::Shape::Box, {0.55f * k, 3.4f * k, 0.55f * k}, {0, 1.7f * k, 0}, bark);
    const glm::vec4 leaves = Vary({0.3f, 0.5f, 0.19f, 1.0f}, 0.15f, random);
    Shape(tree, MeshRenderer::Shape::Sphere, {4.6f * k, 4.0f * k, 4.6f * k}, {0.5f * k, 4.8f * k, 0}, leaves);
    Shape(tree, MeshRenderer::Shape::Sphere, {3.4f * k, 3.2f * k, 3.4f * k}, {-1.2f * k, 5.6f * k, 0.6f * k},
          Vary(leaves, 0.08f, random));
  }
  auto& trunk = tree.AddComponent<engine::BoxCollider>();
  trunk.size = {0.7f * k, 4.0f * k, 0.7f * k};
  trunk.center = {0.0f, 2.0f * k, 0.0f};
}

void Rock(Engine& e, GameObject& parent, glm::vec3 at, std::mt19937& random) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto& rock = e.CreateObject("Rock", &parent);
  rock.SetLocalPose({at, engine::Euler(0.0f, unit(random) * 360.0f, 0.0f)});
  const float k = 1.2f + 2.8f * unit(random);
  const glm::vec3 size{k * (1.0f + 0.6f * unit(random)), k * 0.7f, k};
  Shape(rock, MeshRenderer::Shape::Sphere, size, {0, size.y * 0.3f, 0}, Vary({0.5f, 0.48f, 0.45f, 1.0f}, 0.12f, random));
  auto& solid = rock.AddComponent<engine::BoxCollider>();
  solid.size = size * 0.7f;
  solid.center = {0.0f, size.y * 0.3f, 0.0f};
}

// A loading yard beside a checkpoint: a shed, stacked crates and a log pile.
void Depot(Engine& e, GameObject& parent, glm::vec3 at, float yawDeg, std::mt19937& random) {
  auto& depot = e.CreateObject("Depot", &parent);
  depot.SetLocalPose({at, engine::Euler(0.0f, yawDeg, 0.0f)});
  const glm::vec4 wall = Vary({0.62f, 0.3f, 0.2f, 1.0f}, 0.1f, random);
  Shape(depot, MeshRenderer::Shape::Box, {7.0f, 3.6f, 5.0f}, {0.0f, 1.8f, 4.0f}, wall);
  Shape(depot, MeshRenderer::Shape::Box, {7.6f, 0.4f, 5.6f}, {0.0f, 3.8f, 4.0f}, {0.3f, 0.31f, 0.33f, 1.0f});
  Shape(depot, MeshRenderer::Shape::Box, {2.4f, 2.6f, 0.1f}, {-1.5f, 1.3f, 1.45f}, {0.22f, 0.18f, 0.15f, 1.0f});
  auto& shed = depot.AddComponent<engine::BoxCollider>();
  shed.size = {7.0f, 4.0f, 5.0f};
  shed.center = {0.0f, 2.0f, 4.0f};
  const glm::vec4 crate{0.7f, 0.52f, 0.3f, 1.0f};
  for (int i = 0; i < 3; ++i)
    Shape(depot, MeshRenderer::Shape::Box, {1.2f, 1.2f, 1.2f}, {5.0f + 1.3f * static_cast<float>(i % 2), 0.6f + 1.2f * static_cast<float>(i / 2), 2.0f},
          Vary(crate, 0.1f, random));
  for (int i = 0; i < 5; ++i) {
    const float row = static_cast<float>(i < 3 ? 0 : 1);
    const float x = -6.0f + (i < 3 ? static_cast<float>(i) : 0.5f + static_cast<float>(i - 3)) * 0.75f;
    Shape(depot, MeshRenderer::Shape::Cylinder, {4.5f, 0.7f, 0.7f}, {x + 0.0f, 0.35f + row * 0.62f, 2.0f},
          Vary({0.5f, 0.36f, 0.22f, 1.0f}, 0.1f, random));
  }
}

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

void Landscape(Engine& e, GameObject& level, int index, const Route& route, const std::vector<glm::vec3>& checkpoints) {
  const auto seed = static_cast<uint32_t>(index * 7 + 3);
  auto& ground = e.CreateObject("Terrain", &level);
  ground.tag = "Ground";
  auto& terrain = ground.AddComponent<engine::Terrain>();
  static constexpr glm::vec4 kGrass[4] = {
      {0.33f, 0.52f, 0.22f, 1.0f}, {0.42f, 0.5f, 0.24f, 1.0f}, {0.27f, 0.45f, 0.2f, 1.0f}, {0.46f, 0.47f, 0.26f, 1.0f}};
  terrain.grassColor = kGrass[index % 4];
  const int n = terrain.resolution;
  const float spacing = terrain.Spacing(), half = terrain.size * 0.5f;
  terrain.heights.resize(static_cast<size_t>(n) * static_cast<size_t>(n));
  for (int iz = 0; iz < n; ++iz)
    for (int ix = 0; ix < n; ++ix) {
      const glm::vec2 p{static_cast<float>(ix) * spacing - half, static_cast<float>(iz) * spacing - half};
      const float d = route.Distance(p);
      const float away = std::clamp((d - kFlat) / 25.0f, 0.0f, 1.0f);
      const float hills = 26.0f * Fractal(p.x, p.y, seed) * away * away * (3.0f - 2.0f * away);
      const float walls = std::clamp((d - 50.0f) * 0.16f, 0.0f, 40.0f) * (0.5f + Noise(p.x, p.y, 90.0f, seed + 5));
      const float edge = std::max(std::abs(p.x), std::abs(p.y));
      const float rim = 90.0f * std::clamp((edge - 330.0f) / 150.0f, 0.0f, 1.0f);
      terrain.heights[static_cast<size_t>(iz) * static_cast<size_t>(n) + static_cast<size_t>(ix)] = hills + walls + rim;
    }
  for (float s = route.Begin(); s <= route.End(); s += 4.0f) terrain.road.push_back(route.At(s));
  // Solid ground: the hills hold the truck up. The flat Ground box stays under it all.
  ground.AddComponent<engine::TerrainCollider>();

  auto& scenery = e.CreateObject("Scenery", &level);
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const auto ground3 = [&](const glm::vec2& p) { return glm::vec3(p.x, terrain.HeightAt(p.x, p.y), p.y); };
  int trees = 0;
  for (int attempt = 0; attempt < 4000 && trees < 280; ++attempt) {
    const float s = route.Begin() - 80.0f + (route.End() - route.Begin() + 200.0f) * unit(random);
    const float across = (unit(random) * 2.0f - 1.0f) * 170.0f;
    const glm::vec2 p = route.forward * s + route.side * across;
    const float d = route.Distance(p);
    // Thick woods in patches, thinning out with distance from the road.
    const float woods = Noise(p.x, p.y, 50.0f, seed + 9);
    if (d < kTreeClearance || unit(random) > woods * woods * 1.6f * (1.2f - d / 200.0f)) continue;
    Tree(e, scenery, ground3(p), random);
    ++trees;
  }
  for (int i = 0; i < 36; ++i) {
    const float s = route.Begin() + (route.End() - route.Begin()) * unit(random);
    const float across = (unit(random) < 0.5f ? -1.0f : 1.0f) * (kTreeClearance + 4.0f + 80.0f * unit(random));
    const glm::vec2 p = route.forward * s + route.side * across;
    Rock(e, scenery, ground3(p) - glm::vec3(0.0f, 0.4f, 0.0f), random);
  }
  // Depots stand across the road from the fuel station and the animal (which keep to route.side), facing it.
  const glm::vec2 away = -route.side;
  const float yaw = std::atan2(away.x, away.y) * 180.0f / kPi;
  for (const glm::vec3& cp : checkpoints) {
    const glm::vec2 at = glm::vec2(cp.x, cp.z) + away * 11.0f;
    Depot(e, scenery, glm::vec3(at.x, 0.0f, at.y), yaw, random);
  }
}

}  // namespace

GameObject& BuildWorld(Engine& e) {
  auto& ground = e.CreateObject("Ground");
  ground.tag = "Ground";
  ground.SetLocalPosition({0.0f, -0.5f, 0.0f});
  ground.AddComponent<engine::BoxCollider>().size = {2000.0f, 1.0f, 2000.0f};

  auto& cameraObject = e.CreateObject("Main Camera");
  cameraObject.SetLocalPose({{0.0f, 5.0f, -11.0f}, engine::Euler(12.0f, 0.0f, 0.0f)});
  auto& camera = cameraObject.AddComponent<engine::Camera>();
  camera.fogStart = 70.0f;
  camera.fogEnd = 340.0f;
  camera.farClip = 340.0f;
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

// Each level heads off in its own direction with one to three checkpoints;
// the spawn point faces along the route.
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
  std::vector<glm::vec3> points;
  for (int i = 0; i < count; ++i) {
    const glm::vec3 along = facing * glm::vec3(0.0f, 0.0f, kCheckpointSpacing * static_cast<float>(i + 1));
    manager.checkpoints.push_back(&Checkpoint(e, level, i, along));
    points.push_back(along);
  }

  Route route;
  const glm::vec3 forward = facing * glm::vec3(0.0f, 0.0f, 1.0f);
  route.forward = glm::normalize(glm::vec2(forward.x, forward.z));
  route.side = {route.forward.y, -route.forward.x};
  route.length = kCheckpointSpacing * static_cast<float>(count);
  route.bow = 4.0f + 1.5f * static_cast<float>(index % 3);
  Landscape(e, level, index, route, points);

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
  if (const auto* terrain = level.GetComponentInChildren<engine::Terrain>()) at.y = terrain->WorldHeightAt(at.x, at.z);
  return at;
}

// A point `along` metres down the level's road from where it starts (`start`,
// at ground level under the spawn point), `across` metres to its left (+X
// of a truck facing down the road; negative: to its right), on the ground
// and facing down the road.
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
  const glm::vec3 left{forward.z, 0.0f, -forward.x};
  const float yaw = glm::degrees(std::atan2(forward.x, forward.z));
  return {OnGround(level, centre + left * across), engine::Euler(0.0f, yaw, 0.0f)};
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

  // A fuel station just off the left of the road.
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

  // A crate on a stand off the right of the road: knocked onto the ground, it fails the level.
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

  // A cow grazing on the left shoulder.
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
