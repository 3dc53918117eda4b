// The gameplay scene's world: the ground the trucks rest on, the camera
// that chases the player's truck, the speed readout, and the twenty
// levels read from their files (scenes/level_file.h). Each level is a
// spawn point and a chain of checkpoints (trigger volumes with a glowing
// beacon seen from afar) along its road; the level being played also gets
// its landscape: a height field that follows the road's climbs with a
// level corridor along it, hills and ridges beyond, ravines under its
// bridges, barriers where the ground falls away beside it, and trees,
// rocks and a depot at each checkpoint in the colours of its biome.
// Further down: what each level asks of the player (tasks, fuel stations,
// obstacles, animals).
#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <map>
#include <random>

#include "engine/animation.h"
#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/mesh_renderer.h"
#include "engine/model_renderer.h"
#include "engine/render_group.h"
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
constexpr float kSpacing = 8.0f;        // metres between terrain grid points
constexpr float kFlatBeyondEdge = 6.0f; // the ground stays at road height this far past the road's edge
constexpr float kBlend = 30.0f;         // ... and eases into the landscape over this much more
constexpr float kDropBlend = 14.0f;     // ... or this much, where the landscape lies below the road
constexpr float kDropCheck = 16.0f;     // metres past the road's edge where a drop is looked for
constexpr float kDrop = 3.0f;           // metres the ground must lie below the road there for a barrier
constexpr float kClearance = 7.0f;      // no tree or rock nearer the road's edge
constexpr glm::vec4 kBeaconColor{1.0f, 0.62f, 0.1f, 0.75f};

// How a landscape looks: its ground, trees, rocks and light.
struct Biome {
  glm::vec4 ground, rock;
  glm::vec4 leaves[3];
  float conifers;     // share of trees that are conifers
  float trees;        // trees per 100 m of road
  bool cactus;        // desert plants instead of trees
  bool snowCaps;      // white tops on the crowns
  glm::vec4 sky, fog, sun;
  glm::vec3 sunDirection;
};

const Biome& BiomeNamed(const std::string& name) {
  static const Biome meadow{{0.36f, 0.55f, 0.23f, 1}, {0.5f, 0.48f, 0.45f, 1},
                            {{0.3f, 0.52f, 0.19f, 1}, {0.22f, 0.45f, 0.17f, 1}, {0.38f, 0.55f, 0.2f, 1}},
                            0.35f, 45.0f, false, false,
                            {0.36f, 0.58f, 0.86f, 1}, {0.74f, 0.82f, 0.9f, 1}, {1.0f, 0.96f, 0.88f, 1}, {-0.45f, -0.8f, -0.4f}};
  static const Biome pine{{0.22f, 0.37f, 0.18f, 1}, {0.4f, 0.4f, 0.4f, 1},
                          {{0.12f, 0.28f, 0.14f, 1}, {0.1f, 0.24f, 0.12f, 1}, {0.16f, 0.32f, 0.16f, 1}},
                          0.95f, 80.0f, false, false,
                          {0.32f, 0.5f, 0.72f, 1}, {0.6f, 0.7f, 0.74f, 1}, {0.95f, 0.95f, 0.88f, 1}, {-0.3f, -0.75f, 0.55f}};
  static const Biome canyon{{0.78f, 0.56f, 0.34f, 1}, {0.66f, 0.33f, 0.2f, 1},
                            {{0.3f, 0.45f, 0.2f, 1}, {0.36f, 0.5f, 0.24f, 1}, {0.45f, 0.42f, 0.22f, 1}},
                            0.0f, 10.0f, true, false,
                            {0.42f, 0.6f, 0.85f, 1}, {0.92f, 0.8f, 0.64f, 1}, {1.0f, 0.9f, 0.72f, 1}, {0.5f, -0.75f, -0.3f}};
  static const Biome snow{{0.88f, 0.9f, 0.94f, 1}, {0.42f, 0.44f, 0.5f, 1},
                          {{0.12f, 0.26f, 0.18f, 1}, {0.1f, 0.22f, 0.16f, 1}, {0.14f, 0.3f, 0.2f, 1}},
                          1.0f, 40.0f, false, true,
                          {0.5f, 0.6f, 0.75f, 1}, {0.82f, 0.86f, 0.92f, 1}, {0.9f, 0.93f, 1.0f, 1}, {-0.2f, -0.6f, -0.75f}};
  static const Biome autumn{{0.5f, 0.47f, 0.24f, 1}, {0.48f, 0.42f, 0.36f, 1},
                            {{0.85f, 0.42f, 0.1f, 1}, {0.75f, 0.2f, 0.1f, 1}, {0.9f, 0.7f, 0.15f, 1}},
                            0.2f, 55.0f, false, false,
                            {0.4f, 0.55f, 0.78f, 1}, {0.86f, 0.76f, 0.64f, 1}, {1.0f, 0.84f, 0.62f, 1}, {0.7f, -0.45f, -0.4f}};
  static const Biome quarry{{0.52f, 0.49f, 0.43f, 1}, {0.64f, 0.63f, 0.6f, 1},
                            {{0.3f, 0.42f, 0.22f, 1}, {0.34f, 0.4f, 0.24f, 1}, {0.28f, 0.36f, 0.2f, 1}},
                            0.5f, 12.0f, false, false,
                            {0.45f, 0.56f, 0.7f, 1}, {0.78f, 0.76f, 0.72f, 1}, {1.0f, 0.95f, 0.86f, 1}, {-0.5f, -0.7f, 0.3f}};
  if (name == "pine") return pine;
  if (name == "canyon") return canyon;
  if (name == "snow") return snow;
  if (name == "autumn") return autumn;
  if (name == "quarry") return quarry;
  return meadow;
}

// Value noise on a lattice scaled by `cell`, 0..1, repeatable per seed.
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

float Smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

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

glm::quat Heading(glm::vec2 direction) { return engine::Euler(0.0f, glm::degrees(std::atan2(direction.x, direction.y)), 0.0f); }
glm::vec2 LeftOf(glm::vec2 d) { return {d.y, -d.x}; }

void Tree(Engine& e, GameObject& parent, glm::vec3 at, const Biome& biome, std::mt19937& random) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto& tree = e.CreateObject("Tree", &parent);
  tree.SetLocalPose({at - glm::vec3(0.0f, 0.3f, 0.0f), engine::Euler(0.0f, unit(random) * 360.0f, 0.0f)});
  const float k = 0.8f + 0.7f * unit(random);
  const glm::vec4 bark = Vary({0.36f, 0.25f, 0.16f, 1.0f}, 0.1f, random);
  const glm::vec4 leaves = Vary(biome.leaves[static_cast<int>(unit(random) * 2.99f)], 0.12f, random);
  if (biome.cactus) {
    // A saguaro: a ribbed column with an arm or two.
    const glm::vec4 green = Vary({0.3f, 0.48f, 0.26f, 1.0f}, 0.1f, random);
    Shape(tree, MeshRenderer::Shape::Box, {0.7f * k, 4.5f * k, 0.7f * k}, {0, 2.25f * k, 0}, green);
    Shape(tree, MeshRenderer::Shape::Box, {0.5f * k, 1.8f * k, 0.5f * k}, {0.9f * k, 2.8f * k, 0}, green);
    Shape(tree, MeshRenderer::Shape::Box, {1.2f * k, 0.45f * k, 0.45f * k}, {0.45f * k, 2.0f * k, 0}, green);
  } else if (unit(random) < biome.conifers) {
    // A conifer: a tall, narrow crown over a short trunk.
    Shape(tree, MeshRenderer::Shape::Box, {0.45f * k, 2.4f * k, 0.45f * k}, {0, 1.2f * k, 0}, bark);
    Shape(tree, MeshRenderer::Shape::Sphere, {3.0f * k, 7.5f * k, 3.0f * k}, {0, 5.4f * k, 0}, leaves);
    if (biome.snowCaps)
      Shape(tree, MeshRenderer::Shape::Sphere, {1.9f * k, 3.0f * k, 1.9f * k}, {0, 8.0f * k, 0}, {0.92f, 0.94f, 0.97f, 1.0f});
  } else {
    // A broadleaf: two round crowns side by side.
    Shape(tree, MeshRenderer::Shape::Box, {0.55f * k, 3.4f * k, 0.55f * k}, {0, 1.7f * k, 0}, bark);
    Shape(tree, MeshRenderer::Shape::Sphere, {4.6f * k, 4.0f * k, 4.6f * k}, {0.5f * k, 4.8f * k, 0}, leaves);
    Shape(tree, MeshRenderer::Shape::Sphere, {3.4f * k, 3.2f * k, 3.4f * k}, {-1.2f * k, 5.6f * k, 0.6f * k},
          Vary(leaves, 0.08f, random));
  }
  auto& trunk = tree.AddComponent<engine::BoxCollider>();
  trunk.size = {0.7f * k, 4.0f * k, 0.7f * k};
  trunk.center = {0.0f, 2.0f * k, 0.0f};
}

void Rock(Engine& e, GameObject& parent, glm::vec3 at, const Biome& biome, std::mt19937& random) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto& rock = e.CreateObject("Rock", &parent);
  rock.SetLocalPose({at, engine::Euler(0.0f, unit(random) * 360.0f, 0.0f)});
  const float k = 1.2f + 2.8f * unit(random);
  const glm::vec3 size{k * (1.0f + 0.6f * unit(random)), k * 0.7f, k};
  const glm::vec4 stone = Vary(biome.rock, 0.12f, random);
  Shape(rock, MeshRenderer::Shape::Sphere, size, {0, size.y * 0.3f, 0}, stone);
  auto& model = rock.AddComponent<engine::ModelRenderer>();
  model.model = "boulders";
  model.size = size;
  model.center = {0.0f, size.y * 0.3f, 0.0f};
  model.tint = stone;
  auto& solid = rock.AddComponent<engine::BoxCollider>();
  solid.size = size * 0.7f;
  solid.center = {0.0f, size.y * 0.3f, 0.0f};
}

// A loading yard beside a checkpoint: a shed (drawn as its landscape's building), stacked crates and a log pile.
void Depot(Engine& e, GameObject& parent, glm::vec3 at, float yawDeg, std::mt19937& random, const std::string& biome) {
  auto& depot = e.CreateObject("Depot", &parent);
  // The yard's building fits its landscape: a barn in farm country, a sawmill in the forest, a site office at quarries.
  const char* building = "depot_warehouse";
  if (biome == "autumn") building = "depot_barn";
  if (biome == "pine") building = "depot_sawmill";
  if (biome == "quarry" || biome == "canyon") building = "depot_quarry";
  depot.AddComponent<engine::ModelRenderer>().model = building;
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

// A level place beside the road: `along` metres down it, `across` to its left, at road height.
glm::vec3 Beside(const LevelFile& file, float along, float across) {
  const glm::vec3 c = file.road.At(along);
  const glm::vec2 p = glm::vec2(c.x, c.z) + LeftOf(file.road.Direction(along)) * across;
  return {p.x, c.y, p.y};
}

// Where the yard of checkpoint k stands: across the road from the fuel stations and animals (which keep to the left).
glm::vec3 DepotAt(const LevelFile& file, const LevelFile::Checkpoint& cp) { return Beside(file, cp.along + 4.0f, -15.0f); }

const LevelFile::Span* BridgeAt(const LevelFile& file, float s) {
  for (const LevelFile::Span& span : file.bridges)
    if (s >= span.from && s <= span.to) return &span;
  return nullptr;
}

// The height field: the road's corridor at road height, ravines under the bridges, hills and ridges beyond.
void Ground(engine::Terrain& terrain, const LevelFile& file, glm::vec2 centre) {
  const LevelRoad& road = file.road;
  const float halfWidth = road.Width() * 0.5f;
  const uint32_t seed = file.seed;
  // Coarse road samples: the lie of the land follows the road's height from afar.
  std::vector<LevelRoad::Sample> coarse;
  for (size_t i = 0; i < road.Samples().size(); i += 20) coarse.push_back(road.Samples()[i]);
  coarse.push_back(road.Samples().back());
  // Flat yards at the depots and fuel stations.
  struct Pad {
    glm::vec2 at;
    float height, radius;
  };
  std::vector<Pad> pads;
  for (const auto& cp : file.checkpoints) {
    const glm::vec3 d = DepotAt(file, cp);
    pads.push_back({{d.x, d.z}, d.y, 12.0f});
  }
  for (const auto& fs : file.fuelStations) {
    const glm::vec3 d = Beside(file, fs.along, fs.across);
    pads.push_back({{d.x, d.z}, d.y, 9.0f});
  }

  const int n = terrain.resolution;
  const float half = terrain.size * 0.5f;
  terrain.heights.resize(static_cast<size_t>(n) * static_cast<size_t>(n));
  for (int iz = 0; iz < n; ++iz)
    for (int ix = 0; ix < n; ++ix) {
      const glm::vec2 p = centre + glm::vec2(static_cast<float>(ix) * kSpacing - half, static_cast<float>(iz) * kSpacing - half);
      float weights = 0.0f, lie = 0.0f, far = 1e9f;
      for (const LevelRoad::Sample& q : coarse) {
        const float d2 = glm::dot(q.at - p, q.at - p);
        const float w = 1.0f / (d2 + 900.0f);
        weights += w;
        lie += w * q.height;
        far = std::min(far, d2);
      }
      lie /= weights;
      far = std::sqrt(far);
      const auto near = road.Nearest(p, halfWidth + kFlatBeyondEdge + kBlend + 20.0f);
      const float d = near ? near->distance : std::max(far - 20.0f, halfWidth + kFlatBeyondEdge + kBlend + 20.0f);
      // Rolling ground that rises from the corridor, ridges further out, a rim at the map's edge.
      const float away = Smooth((d - halfWidth - kFlatBeyondEdge) / 40.0f);
      // Hills rise above the road and dip below it: there the road runs on an embankment.
      const float hills = file.hills * (Fractal(p.x, p.y, seed) - 0.35f) * 1.6f * away;
      const float ridges = std::clamp((d - 70.0f) * 0.25f, 0.0f, file.mountains) * (0.4f + 0.8f * Noise(p.x, p.y, 110.0f, seed + 5));
      const glm::vec2 local = p - centre;
      const float edge = std::max(std::abs(local.x), std::abs(local.y));
      const float rim = (60.0f + file.mountains * 0.5f) * Smooth((edge - (half - 160.0f)) / 140.0f);
      float natural = lie + hills + ridges + rim;
      // Ravines across the road under each bridge.
      for (const LevelFile::Span& span : file.bridges) {
        const float mid = (span.from + span.to) * 0.5f, halfSpan = (span.to - span.from) * 0.5f;
        const glm::vec3 m = road.At(mid);
        const glm::vec2 along = road.Direction(mid);
        const float u = glm::dot(p - glm::vec2(m.x, m.z), along) / halfSpan;
        const float v = std::abs(glm::dot(p - glm::vec2(m.x, m.z), LeftOf(along)));
        if (std::abs(u) >= 1.0f || v > 400.0f) continue;
        const float depth = 10.0f + halfSpan * 0.2f;
        const float bed = m.y - depth * Smooth((1.0f - std::abs(u)) / 0.35f) * (1.0f - Smooth((v - 250.0f) / 150.0f));
        natural = std::min(natural, bed);
      }
      // Yards first, then the road's corridor over them: a yard by one stretch of road
      // must not lower or raise another stretch running past it at another height.
      for (const Pad& pad : pads) {
        const float dp = glm::distance(p, pad.at);
        if (dp < pad.radius + 20.0f) natural = pad.height + (natural - pad.height) * Smooth((dp - pad.radius) / 20.0f);
      }
      float h = natural;
      if (near) {
        const LevelRoad::Sample& q = road.Samples()[near->index];
        if (!BridgeAt(file, q.s)) {
          // Falling ground falls away steeply past the level corridor; rising ground rises gently.
          const float ease = natural < q.height ? kDropBlend : kBlend;
          const float blend = Smooth((near->distance - halfWidth - kFlatBeyondEdge) / ease);
          h = q.height + (natural - q.height) * blend;
        }
      }
      terrain.heights[static_cast<size_t>(iz) * static_cast<size_t>(n) + static_cast<size_t>(ix)] = h;
    }
}

// Bridges (a solid deck with rails, on piers) and barriers where the ground drops away beside the road.
void RoadFurniture(Engine& e, GameObject& level, const LevelFile& file, const engine::Terrain& terrain) {
  auto& furniture = e.CreateObject("RoadFurniture", &level);
  const LevelRoad& road = file.road;
  const float halfWidth = road.Width() * 0.5f;
  const glm::vec4 concrete{0.62f, 0.61f, 0.58f, 1.0f}, steel{0.75f, 0.76f, 0.78f, 1.0f}, post{0.4f, 0.4f, 0.42f, 1.0f};
  // A straight piece from a to b (level points), `size` across and up, solid unless `look` only.
  const auto piece = [&](const char* name, glm::vec3 a, glm::vec3 b, glm::vec2 size, glm::vec4 color, bool solid,
                         const char* tag = "Untagged") {
    const glm::vec3 d = b - a;
    const float run = glm::length(glm::vec2(d.x, d.z));
    if (run < 0.1f) return;
    auto& o = e.CreateObject(name, &furniture);
    o.tag = tag;
    const glm::quat pitch = glm::angleAxis(-std::atan2(d.y, run), glm::vec3(1.0f, 0.0f, 0.0f));
    o.SetLocalPose({(a + b) * 0.5f, Heading({d.x, d.z}) * pitch});
    const glm::vec3 box{size.x, size.y, glm::length(d) + 0.05f};
    Shape(o, MeshRenderer::Shape::Box, box, {0.0f, 0.0f, 0.0f}, color);
    if (solid) o.AddComponent<engine::BoxCollider>().size = box;
  };
  for (const LevelFile::Span& span : file.bridges) {
    const float deckHalf = (span.width > 0.0f ? span.width : road.Width()) * 0.5f + 0.8f;
    // The deck runs on past each end over the abutment, so the wheels roll onto it level with the road.
    for (float s = span.from - 10.0f; s < span.to + 10.0f; s += 6.0f) {
      const float t = std::min(s + 6.0f, span.to + 10.0f);
      const glm::vec3 a = road.At(s), b = road.At(t);
      piece("BridgeDeck", a - glm::vec3(0, 0.5f, 0), b - glm::vec3(0, 0.5f, 0), {deckHalf * 2.0f, 1.0f}, concrete, true, "Ground");
      for (float side : {-1.0f, 1.0f}) {
        const glm::vec2 l = LeftOf(road.Direction((s + t) * 0.5f)) * (side * (deckHalf - 0.2f));
        const glm::vec3 off{l.x, 0.0f, l.y};
        piece("BridgeRail", a + off + glm::vec3(0, 1.0f, 0), b + off + glm::vec3(0, 1.0f, 0), {0.25f, 0.3f}, steel, true);
        piece("BridgeKerb", a + off + glm::vec3(0, 0.35f, 0), b + off + glm::vec3(0, 0.35f, 0), {0.35f, 0.7f}, concrete, true);
      }
    }
    for (float s = span.from + 15.0f; s < span.to - 5.0f; s += 22.0f) {
      const glm::vec3 top = road.At(s);
      const float bottom = terrain.WorldHeightAt(top.x, top.z) - 2.0f;
      if (top.y - bottom < 2.0f) continue;
      auto& pier = e.CreateObject("BridgePier", &furniture);
      pier.SetLocalPose({{top.x, (top.y - 1.0f + bottom) * 0.5f, top.z}, Heading(road.Direction(s))});
      Shape(pier, MeshRenderer::Shape::Box, {deckHalf * 1.4f, top.y - 1.0f - bottom, 2.0f}, {0, 0, 0}, concrete);
    }
  }
  // Barriers: wherever the ground some way past the road's edge lies well below the road.
  for (float side : {-1.0f, 1.0f}) {
    float runStart = -1.0f;
    const auto dropAt = [&](float s) {
      if (BridgeAt(file, s) || BridgeAt(file, s - 4.0f) || BridgeAt(file, s + 4.0f)) return false;
      const glm::vec3 c = road.At(s);
      const glm::vec2 p = glm::vec2(c.x, c.z) + LeftOf(road.Direction(s)) * (side * (halfWidth + kDropCheck));
      // Not where another stretch of road runs there (a hairpin's other leg).
      const auto near = road.Nearest(p, halfWidth + 2.0f);
      if (near && std::abs(road.Samples()[near->index].s - s) > 30.0f) return false;
      return c.y - terrain.WorldHeightAt(p.x, p.y) > kDrop;
    };
    const auto barrier = [&](float from, float to) {
      for (float s = from; s < to; s += 8.0f) {
        const float t = std::min(s + 8.0f, to);
        const glm::vec2 l = LeftOf(road.Direction((s + t) * 0.5f)) * (side * (halfWidth + 1.6f));
        const glm::vec3 off{l.x, 0.0f, l.y};
        piece("Barrier", road.At(s) + off + glm::vec3(0, 0.55f, 0), road.At(t) + off + glm::vec3(0, 0.55f, 0),
              {0.3f, 0.35f}, steel, true);
        piece("BarrierPost", road.At(s) + off + glm::vec3(0, 0.3f, 0), road.At(s) + off + glm::vec3(0, 0.3f, 0) +
              glm::vec3(road.Direction(s).x, 0.0f, road.Direction(s).y) * 0.2f, {0.2f, 0.7f}, post, false);
      }
    };
    for (float s = 6.0f; s <= road.Length() - 6.0f; s += 4.0f) {
      const bool drop = dropAt(s);
      if (drop && runStart < 0.0f) runStart = std::max(s - 8.0f, 2.0f);
      if (!drop && runStart >= 0.0f) {
        barrier(runStart, s + 4.0f);
        runStart = -1.0f;
      }
    }
    if (runStart >= 0.0f) barrier(runStart, road.Length() - 2.0f);
  }
}

void Landscape(Engine& e, GameObject& level, const LevelFile& file) {
  const Biome& biome = BiomeNamed(file.biome);
  const LevelRoad& road = file.road;
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (const auto& q : road.Samples()) {
    lo = glm::min(lo, q.at);
    hi = glm::max(hi, q.at);
  }
  const glm::vec2 centre = glm::floor((lo + hi) * 0.5f / kSpacing) * kSpacing;
  const float extent = std::max(hi.x - lo.x, hi.y - lo.y);
  const int cells = std::max(128, static_cast<int>(std::ceil((extent + 700.0f) / kSpacing / 16.0f)) * 16);

  auto& ground = e.CreateObject("Terrain", &level);
  ground.tag = "Ground";
  ground.SetLocalPosition({centre.x, 0.0f, centre.y});
  auto& terrain = ground.AddComponent<engine::Terrain>();
  terrain.resolution = cells + 1;
  terrain.size = static_cast<float>(cells) * kSpacing;
  terrain.grassColor = biome.ground;
  terrain.rockColor = biome.rock;
  terrain.roadWidth = road.Width();
  Ground(terrain, file, centre);
  for (const auto& q : road.Samples()) {
    terrain.road.push_back(q.at - centre);
    terrain.roadHeights.push_back(q.height);
    const LevelFile::Span* bridge = BridgeAt(file, q.s);
    terrain.roadWidths.push_back(bridge && bridge->width > 0.0f ? bridge->width : road.Width());
  }
  // Solid ground: the hills hold the truck up. The flat Ground box stays under it all.
  ground.AddComponent<engine::TerrainCollider>();
  RoadFurniture(e, level, file, terrain);

  auto& scenery = e.CreateObject("Scenery", &level);
  // Trees and rocks in cells of ground, each a render group, so the far ones cost nothing to pass over.
  constexpr float kCell = 96.0f;
  struct Cell {
    GameObject* object;
    glm::vec3 lo{1e9f}, hi{-1e9f};
  };
  std::map<std::pair<int, int>, Cell> cellsByKey;
  const auto cellFor = [&](const glm::vec3& at) -> GameObject& {
    const std::pair<int, int> key{static_cast<int>(std::floor(at.x / kCell)), static_cast<int>(std::floor(at.z / kCell))};
    auto it = cellsByKey.find(key);
    if (it == cellsByKey.end())
      it = cellsByKey.emplace(key, Cell{&e.CreateObject(fmt::format("Scenery{}_{}", key.first, key.second), &scenery)}).first;
    it->second.lo = glm::min(it->second.lo, at);
    it->second.hi = glm::max(it->second.hi, at + glm::vec3(0.0f, 14.0f, 0.0f));  // a tall tree's crown
    return *it->second.object;
  };
  std::mt19937 random(file.seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const float halfWidth = road.Width() * 0.5f;
  const auto onGround = [&](glm::vec2 p) { return glm::vec3(p.x, terrain.WorldHeightAt(p.x, p.y), p.y); };
  std::vector<glm::vec2> yards;
  for (const auto& cp : file.checkpoints) {
    const glm::vec3 d = DepotAt(file, cp);
    yards.emplace_back(d.x, d.z);
  }
  for (const auto& fs : file.fuelStations) {
    const glm::vec3 d = Beside(file, fs.along, fs.across);
    yards.emplace_back(d.x, d.z);
  }
  const auto clear = [&](glm::vec2 p, float margin) {
    if (road.Nearest(p, halfWidth + margin)) return false;
    return std::none_of(yards.begin(), yards.end(), [&](glm::vec2 y) { return glm::distance(p, y) < 16.0f; });
  };
  // Trees in patches along the road, thinning out with distance from it.
  const int wantTrees = static_cast<int>(road.Length() / 100.0f * biome.trees);
  int trees = 0;
  for (int attempt = 0; attempt < wantTrees * 12 && trees < wantTrees; ++attempt) {
    const float s = road.Length() * unit(random);
    const float across = (unit(random) * 2.0f - 1.0f) * 170.0f;
    const glm::vec2 p = glm::vec2(road.At(s).x, road.At(s).z) + LeftOf(road.Direction(s)) * across;
    const float woods = Noise(p.x, p.y, 50.0f, file.seed + 9);
    if (unit(random) > woods * woods * 1.8f * (1.2f - std::abs(across) / 200.0f) || !clear(p, kClearance + 2.0f)) continue;
    const glm::vec3 at = onGround(p);
    Tree(e, cellFor(at), at, biome, random);
    ++trees;
  }
  const int wantRocks = static_cast<int>(road.Length() / 100.0f * (biome.cactus || file.biome == "quarry" ? 8.0f : 3.0f));
  for (int i = 0, rocks = 0; i < wantRocks * 6 && rocks < wantRocks; ++i) {
    const float s = road.Length() * unit(random);
    const float across = (unit(random) < 0.5f ? -1.0f : 1.0f) * (halfWidth + kClearance + 4.0f + 80.0f * unit(random));
    const glm::vec2 p = glm::vec2(road.At(s).x, road.At(s).z) + LeftOf(road.Direction(s)) * across;
    if (!clear(p, kClearance + 4.0f)) continue;
    const glm::vec3 at = onGround(p) - glm::vec3(0.0f, 0.4f, 0.0f);
    Rock(e, cellFor(at), at, biome, random);
    ++rocks;
  }
  for (auto& [key, cell] : cellsByKey) {
    auto& group = cell.object->AddComponent<engine::RenderGroup>();
    group.center = (cell.lo + cell.hi) * 0.5f;
    group.radius = glm::length(cell.hi - cell.lo) * 0.5f + 6.0f;  // plus the widest crown or rock
  }
  // Depots stand across the road from the fuel stations and the animals, facing it.
  for (const auto& cp : file.checkpoints) {
    const glm::vec3 at = DepotAt(file, cp);
    const glm::vec2 facing = -LeftOf(road.Direction(cp.along + 4.0f));
    Depot(e, scenery, at, glm::degrees(std::atan2(-facing.x, -facing.y)), random, file.biome);
  }
}

}  // namespace

GameObject& BuildWorld(Engine& e, const LevelFile& file) {
  auto& ground = e.CreateObject("Ground");
  ground.tag = "Ground";
  ground.SetLocalPosition({0.0f, -0.5f, 0.0f});
  ground.AddComponent<engine::BoxCollider>().size = {2000.0f, 1.0f, 2000.0f};
  // Under everything, the lowest ground of the level (ravines and quarry pits reach below the start).
  float lowest = 0.0f;
  for (const auto& q : file.road.Samples()) lowest = std::min(lowest, q.height);
  ground.SetLocalPosition({0.0f, lowest - 40.5f, 0.0f});
  ground.GetComponent<engine::BoxCollider>()->size = {8000.0f, 1.0f, 8000.0f};

  const Biome& biome = BiomeNamed(file.biome);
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

  auto& spawn = e.CreateObject("playerSpawnPoint", &level);
  spawn.SetLocalPose({file.road.At(0.0f) + glm::vec3(0.0f, 1.5f, 0.0f), Heading(file.road.Direction(0.0f))});
  manager.playerSpawnPoint = &spawn;

  for (size_t i = 0; i < file.checkpoints.size(); ++i) {
    const float along = file.checkpoints[i].along;
    auto& cp = Checkpoint(e, level, static_cast<int>(i), file.road.At(along));
    // Set down past the checkpoint, facing on down the road.
    const glm::vec3 leave = file.road.At(along + 8.0f) - file.road.At(along) + glm::vec3(0.0f, 1.0f, 0.0f);
    cp.FindChild("leavePosition")->SetLocalPose({leave, Heading(file.road.Direction(along + 8.0f))});
    manager.checkpoints.push_back(&cp);
  }
  if (withLandscape) Landscape(e, level, file);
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
  return {Beside(file, place.along, place.across), Heading(file.road.Direction(place.along))};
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
