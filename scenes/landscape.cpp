// A level's landscape, built only for the level being played: a height
// field that follows the road's climbs with a level corridor along it,
// hills and ridges beyond, ravines under its bridges, barriers where the
// ground falls away beside it, and trees, rocks and a depot at each
// checkpoint, in the looks of its landscape (scenes/landscapes.h), and
// bend signs, fences and rock formations placed from the road.
#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>

#include "engine/box_collider.h"
#include "engine/engine.h"
#include "engine/mesh_renderer.h"
#include "engine/model_renderer.h"
#include "engine/render_group.h"
#include "engine/terrain.h"
#include "engine/terrain_collider.h"
#include "scenes/ground_cache.h"
#include "scenes/landscapes.h"
#include "scenes/level_places.h"
#include "scenes/scene_parts.h"

namespace scenes {

using engine::Engine;
using engine::GameObject;
using engine::MeshRenderer;

namespace {

constexpr float kSpacing = 8.0f;        // metres between terrain grid points
constexpr float kFlatBeyondEdge = 6.0f; // the ground stays at road height this far past the road's edge
constexpr float kBlend = 30.0f;         // ... and eases into the landscape over this much more
constexpr float kDropBlend = 14.0f;     // ... or this much, where the landscape lies below the road
constexpr float kDropCheck = 16.0f;     // metres past the road's edge where a drop is looked for
constexpr float kDrop = 3.0f;           // metres the ground must lie below the road there for a barrier
constexpr float kClearance = 7.0f;      // no tree or rock nearer the road's edge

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

glm::vec4 Vary(glm::vec4 c, float amount, std::mt19937& random) {
  std::uniform_real_distribution<float> v(1.0f - amount, 1.0f + amount);
  const float k = v(random);
  return {c.r * k, c.g * k * v(random), c.b * k, c.a};
}

void Tree(Engine& e, GameObject& parent, glm::vec3 at, const LandscapeLook& biome, std::mt19937& random) {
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

void Rock(Engine& e, GameObject& parent, glm::vec3 at, const LandscapeLook& biome, std::mt19937& random) {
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

// A loading yard beside a checkpoint: a shed, stacked crates and a log pile.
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

// A model on `o` with the built-in shape that stands for it where the model cannot be read.
engine::ModelRenderer& ModelLook(GameObject& o, const char* model, glm::vec3 size, glm::vec3 center, glm::vec4 tint) {
  auto& look = o.AddComponent<engine::ModelRenderer>();
  look.model = model;
  look.size = size;
  look.center = center;
  look.tint = tint;
  return look;
}

// What the landscapes put beside the road: fences where there is farmland
// (or snow to hold back), rock formations at the quarries.
struct RoadsideKind {
  float fences = 0.0f;      // share of the road's edges fenced, roughly
  float formations = 0.0f;  // rock formations per 100 m of road
  glm::vec4 wood{1.0f};
};

RoadsideKind RoadsideFor(const std::string& biome) {
  if (biome == "meadow") return {0.45f, 0.0f, {1.0f, 1.0f, 1.0f, 1.0f}};
  if (biome == "autumn") return {0.4f, 0.0f, {0.95f, 0.9f, 0.85f, 1.0f}};
  if (biome == "snow") return {0.25f, 0.0f, {0.8f, 0.78f, 0.76f, 1.0f}};
  if (biome == "pine") return {0.12f, 0.0f, {0.85f, 0.8f, 0.75f, 1.0f}};
  if (biome == "quarry") return {0.0f, 0.9f, {1.0f, 1.0f, 1.0f, 1.0f}};
  return {};
}

// Scenery along the road, all of it placed from the road itself (so a level
// always gets the same): a warning sign before every bend and chevrons round
// the outside of the sharp ones, fence sections along the edges, and, at the
// quarries, rock formations well clear of the road. Signs and fences stand
// where a truck keeps off them and have nothing solid to them, so no drive
// changes; formations are solid, like rocks, and stand far out.
void RoadsideScenery(Engine& e, const LevelFile& file, const engine::Terrain& terrain, const LandscapeLook& biome,
                     const std::function<GameObject&(const glm::vec3&, float)>& cellFor) {
  const engine::Road& road = *file.road;
  const float halfWidth = road.Width() * 0.5f;
  const RoadsideKind kind = RoadsideFor(file.biome);
  // Places the road's own things take: yards, fuel stations, obstacles, animals, checkpoints.
  std::vector<std::pair<glm::vec2, float>> taken;
  for (float along : road.Checkpoints()) {
    const glm::vec3 d = DepotAt(file, along), c = road.At(along);
    taken.push_back({{d.x, d.z}, 20.0f});
    taken.push_back({{c.x, c.z}, 16.0f});
  }
  for (const auto* places : {&file.fuelStations, &file.obstacles, &file.animals})
    for (const auto& place : *places) {
      const glm::vec3 d = Beside(file, place.along, place.across);
      taken.push_back({{d.x, d.z}, places == &file.fuelStations ? 20.0f : 12.0f});
    }
  // A place `across` metres to the left of the road at `s`, if it is free: not on
  // or by a bridge, not by a yard or the like, and no other stretch of road nearer.
  const auto freeBeside = [&](float s, float across) -> std::optional<glm::vec2> {
    if (s < 0.0f || s > road.Length() || road.BridgeAt(s) || road.BridgeAt(s - 12.0f) || road.BridgeAt(s + 12.0f))
      return std::nullopt;
    const glm::vec3 c = road.At(s);
    const glm::vec2 p = glm::vec2(c.x, c.z) + LeftOf(road.Direction(s)) * across;
    if (road.Nearest(p, std::abs(across) - 0.5f)) return std::nullopt;
    for (const auto& [at, radius] : taken)
      if (glm::distance(p, at) < radius) return std::nullopt;
    // Where the ground is well off the road's height (a cutting, an embankment's foot) nothing goes.
    if (std::abs(terrain.WorldHeightAt(p.x, p.y) - c.y) > 1.2f) return std::nullopt;
    return p;
  };
  const auto ground = [&](glm::vec2 p) { return glm::vec3(p.x, terrain.WorldHeightAt(p.x, p.y), p.y); };

  // Bends: stretches whose radius is under kBend, joined where less than 20 m of straighter road parts them.
  constexpr float kBend = 1.0f / 80.0f, kSharp = 1.0f / 32.0f;
  struct Bend {
    float from, to, sharpest;
  };
  std::vector<Bend> bends;
  for (float s = 10.0f; s < road.Length() - 10.0f; s += 2.0f) {
    const float k = road.Curvature(s);
    if (k < kBend) continue;
    if (!bends.empty() && s - bends.back().to < 20.0f) {
      bends.back().to = s;
      bends.back().sharpest = std::max(bends.back().sharpest, k);
    } else {
      bends.push_back({s, s, k});
    }
  }
  const glm::vec4 plain{1.0f};
  const auto sign = [&](float s, float across, bool left, const char* name) {
    const auto p = freeBeside(s, across);
    if (!p) return false;
    const glm::vec3 at = ground(*p);
    auto& o = e.CreateObject(name, &cellFor(at, 6.0f));
    // Facing the driver coming up the road.
    o.SetLocalPose({at, Heading(-road.Direction(s))});
    Shape(o, MeshRenderer::Shape::Box, {0.12f, 2.6f, 0.12f}, {0.0f, 1.3f, 0.0f}, {0.55f, 0.56f, 0.58f, 1.0f});
    Shape(o, MeshRenderer::Shape::Box, {1.3f, 0.9f, 0.05f}, {0.0f, 2.2f, 0.0f}, {0.98f, 0.78f, 0.08f, 1.0f});
    ModelLook(o, left ? "sign_bend_left" : "sign_bend_right", glm::vec3(1.0f), glm::vec3(0.0f), plain);
    return true;
  };
  for (const Bend& bend : bends) {
    if (bend.to - bend.from < 6.0f) continue;
    const glm::vec2 in = road.Direction(bend.from - 4.0f), out = road.Direction(bend.to + 4.0f);
    const bool left = glm::dot(out, LeftOf(in)) > 0.0f;
    // The warning stands on the right, some way before the bend (further or nearer where a yard or the like is there).
    for (float lead : {35.0f, 25.0f, 45.0f, 55.0f})
      if (sign(bend.from - lead, -(halfWidth + 2.0f), left, "BendSign")) break;
    // Chevrons round the outside of a sharp bend, each facing the road coming up to it.
    if (bend.sharpest >= kSharp)
      for (float s = bend.from + 4.0f; s <= bend.to - 2.0f; s += 14.0f)
        sign(s, (left ? -1.0f : 1.0f) * (halfWidth + 2.4f), left, "Chevron");
  }

  // Fences: 6 m sections along the edges in runs that come and go with a noise along the road.
  if (kind.fences > 0.0f) {
    constexpr float kSection = 6.0f;
    for (float side : {-1.0f, 1.0f}) {
      const float across = side * (halfWidth + 4.5f);
      for (float s = 8.0f; s + kSection < road.Length() - 8.0f; s += kSection) {
        const float mid = s + kSection * 0.5f;
        if (Noise(mid, side * 500.0f, 90.0f, file.seed + 21) > kind.fences) continue;
        // Both ends and the middle must be free, and the run of the section not bent much.
        const auto a = freeBeside(s, across), b = freeBeside(s + kSection, across), m = freeBeside(mid, across);
        if (!a || !b || !m || road.Curvature(mid) > kBend) continue;
        const glm::vec3 from = ground(*a), to = ground(*b), d = to - from;
        const float run = glm::length(glm::vec2(d.x, d.z));
        if (run < 3.0f) continue;
        const glm::vec3 at = (from + to) * 0.5f;
        auto& o = e.CreateObject("Fence", &cellFor(at, 6.0f));
        const glm::quat pitch = glm::angleAxis(-std::atan2(d.y, run), glm::vec3(1.0f, 0.0f, 0.0f));
        o.SetLocalPose({at, Heading({d.x, d.z}) * pitch});
        const float stretch = glm::length(d) / kSection;
        Shape(o, MeshRenderer::Shape::Box, {0.1f, 1.2f, glm::length(d)}, {0.0f, 0.6f, 0.0f}, kind.wood * glm::vec4(0.6f, 0.47f, 0.32f, 1.0f));
        ModelLook(o, "fence", {1.0f, 1.0f, stretch}, glm::vec3(0.0f), kind.wood);
      }
    }
  }

  // Rock formations: tors and benches of stone out past the trees' clearance, sunk into the ground a little.
  if (kind.formations > 0.0f) {
    std::mt19937 random(file.seed * 2654435761u + 17u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int want = static_cast<int>(road.Length() / 100.0f * kind.formations);
    for (int attempt = 0, made = 0; attempt < want * 8 && made < want; ++attempt) {
      const float s = road.Length() * unit(random);
      const float side = unit(random) < 0.5f ? -1.0f : 1.0f;
      const float across = side * (halfWidth + 28.0f + 110.0f * unit(random));
      const bool tor = unit(random) < 0.55f;
      const glm::vec3 size = tor ? glm::vec3(6.0f + 4.0f * unit(random), 8.0f + 7.0f * unit(random), 6.0f + 4.0f * unit(random))
                                 : glm::vec3(14.0f + 8.0f * unit(random), 4.0f + 3.0f * unit(random), 9.0f + 4.0f * unit(random));
      const float yaw = unit(random) * 360.0f;
      const glm::vec3 c = road.At(s);
      const glm::vec2 p = glm::vec2(c.x, c.z) + LeftOf(road.Direction(s)) * across;
      const float reach = 0.5f * std::max(size.x, size.z);
      if (road.Nearest(p, halfWidth + 20.0f + reach)) continue;
      if (std::any_of(taken.begin(), taken.end(), [&](const auto& t) { return glm::distance(p, t.first) < t.second + reach + 10.0f; }))
        continue;
      // On the lowest ground under its footprint, so no side floats.
      float low = terrain.WorldHeightAt(p.x, p.y);
      for (glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(-1, 1), glm::vec2(1, -1), glm::vec2(1, 1)}) {
        const glm::vec2 q = p + corner * reach * 0.7f;
        low = std::min(low, terrain.WorldHeightAt(q.x, q.y));
      }
      const glm::vec3 at{p.x, low - 0.4f, p.y};
      auto& o = e.CreateObject("RockFormation", &cellFor(at, 0.5f * glm::length(size) + 1.0f));
      o.SetLocalPose({at, engine::Euler(0.0f, yaw, 0.0f)});
      const glm::vec4 stone = Vary(biome.rock, 0.08f, random);
      Shape(o, MeshRenderer::Shape::Sphere, size, {0.0f, size.y * 0.4f, 0.0f}, stone);
      ModelLook(o, tor ? "rock_tor" : "rock_bench", size, glm::vec3(0.0f), stone);
      auto& solid = o.AddComponent<engine::BoxCollider>();
      solid.size = size * glm::vec3(0.75f, 0.9f, 0.75f);
      solid.center = {0.0f, solid.size.y * 0.5f, 0.0f};
      ++made;
    }
  }
}

// The lie of the land: the road's height seen from afar, a blend of the
// heights of coarse road samples weighted by 1 / (d² + 30²), and the
// distance to the nearest of them. The samples sit in a tree of boxes; for
// a patch of ground, a box far away for its size counts as one point at its
// centre (with the lean of its heights across it), nearer boxes as their
// samples, so each point of the patch weighs a short list instead of every
// sample of the road.
class LieOfTheLand {
 public:
  // What a point of a patch weighs: samples, and far boxes (their centre,
  // how many samples, the sum of their heights and of (sample - centre) * height).
  struct Box {
    glm::vec2 at{0.0f};
    float count = 0.0f, heights = 0.0f;
    glm::vec2 lean{0.0f};
  };
  struct Terms {
    std::vector<engine::Road::Sample> samples;
    std::vector<Box> boxes;
  };

  explicit LieOfTheLand(std::vector<engine::Road::Sample> coarse) : samples(std::move(coarse)) {
    if (!samples.empty()) Build(0, samples.size());
  }

  // The terms that points inside [lo, hi] weigh.
  void Patch(glm::vec2 lo, glm::vec2 hi, Terms& terms) const {
    terms.samples.clear();
    terms.boxes.clear();
    if (!nodes.empty()) Gather(0, lo, hi, terms);
  }
  // The blended height at `p`, from its patch's terms.
  static float Height(glm::vec2 p, const Terms& terms) {
    float weights = 0.0f, lie = 0.0f;
    for (const engine::Road::Sample& q : terms.samples) {
      const float d2 = glm::dot(q.at - p, q.at - p);
      const float w = 1.0f / (d2 + 900.0f);
      weights += w;
      lie += w * q.height;
    }
    for (const Box& b : terms.boxes) {
      const glm::vec2 d = b.at - p;
      const float w = 1.0f / (glm::dot(d, d) + 900.0f);
      weights += w * b.count;
      // The weight's slope across the box meets the lean of its heights.
      lie += w * b.heights - 2.0f * w * w * glm::dot(d, b.lean);
    }
    return weights > 0.0f ? lie / weights : 0.0f;
  }
  // Metres from `p` to the nearest sample, or `beyond` if that is nearer.
  float Distance(glm::vec2 p, float beyond) const {
    float best = beyond * beyond;
    if (!nodes.empty()) Closest(0, p, best);
    return std::sqrt(best);
  }

 private:
  static constexpr size_t kLeaf = 4;
  static constexpr float kOpen = 0.1f;  // a box this small for its distance counts as one point
  struct Node {
    glm::vec2 lo{1e9f}, hi{-1e9f};
    Box sum;
    float size2 = 0.0f;
    size_t first = 0, last = 0;  // its samples
    size_t child[2] = {0, 0};    // 0: a leaf
  };

  size_t Build(size_t first, size_t last) {
    const size_t at = nodes.size();
    nodes.emplace_back();
    Node node;
    node.first = first;
    node.last = last;
    for (size_t i = first; i < last; ++i) {
      node.lo = glm::min(node.lo, samples[i].at);
      node.hi = glm::max(node.hi, samples[i].at);
      node.sum.at += samples[i].at;
      node.sum.heights += samples[i].height;
    }
    node.sum.count = static_cast<float>(last - first);
    node.sum.at /= node.sum.count;
    for (size_t i = first; i < last; ++i) node.sum.lean += (samples[i].at - node.sum.at) * samples[i].height;
    const glm::vec2 extent = node.hi - node.lo;
    node.size2 = glm::dot(extent, extent);
    if (last - first > kLeaf) {
      // Halve along the longer side.
      const int axis = extent.x >= extent.y ? 0 : 1;
      const auto begin = samples.begin();
      const size_t mid = first + (last - first) / 2;
      std::nth_element(begin + static_cast<std::ptrdiff_t>(first), begin + static_cast<std::ptrdiff_t>(mid),
                       begin + static_cast<std::ptrdiff_t>(last),
                       [axis](const engine::Road::Sample& a, const engine::Road::Sample& b) { return a.at[axis] < b.at[axis]; });
      node.child[0] = Build(first, mid);
      node.child[1] = Build(mid, last);
    }
    nodes[at] = node;
    return at;
  }

  void Gather(size_t index, glm::vec2 lo, glm::vec2 hi, Terms& terms) const {
    const Node& node = nodes[index];
    // From the nearest point of the patch.
    const glm::vec2 gap = glm::max(glm::max(lo - node.sum.at, node.sum.at - hi), glm::vec2(0.0f));
    if (node.child[0] && node.size2 < kOpen * kOpen * glm::dot(gap, gap)) {
      terms.boxes.push_back(node.sum);
      return;
    }
    if (!node.child[0]) {
      terms.samples.insert(terms.samples.end(), samples.begin() + static_cast<std::ptrdiff_t>(node.first),
                           samples.begin() + static_cast<std::ptrdiff_t>(node.last));
      return;
    }
    Gather(node.child[0], lo, hi, terms);
    Gather(node.child[1], lo, hi, terms);
  }

  void Closest(size_t index, glm::vec2 p, float& best) const {
    const Node& node = nodes[index];
    const glm::vec2 outside = glm::max(glm::max(node.lo - p, p - node.hi), glm::vec2(0.0f));
    if (glm::dot(outside, outside) >= best) return;
    if (!node.child[0]) {
      for (size_t i = node.first; i < node.last; ++i) {
        const glm::vec2 q = samples[i].at - p;
        best = std::min(best, glm::dot(q, q));
      }
      return;
    }
    // The nearer half first, so the other is more often passed over.
    const size_t a = node.child[0], b = node.child[1];
    const bool aFirst = glm::distance(nodes[a].sum.at, p) <= glm::distance(nodes[b].sum.at, p);
    Closest(aFirst ? a : b, p, best);
    Closest(aFirst ? b : a, p, best);
  }

  std::vector<engine::Road::Sample> samples;
  std::vector<Node> nodes;
};

// The height field: the road's corridor at road height, ravines under the bridges, hills and ridges beyond.
void Ground(engine::Terrain& terrain, const LevelFile& file, glm::vec2 centre) {
  const engine::Road& road = *file.road;
  const float halfWidth = road.Width() * 0.5f;
  const uint32_t seed = file.seed;
  // Coarse road samples: the lie of the land follows the road's height from afar.
  std::vector<engine::Road::Sample> coarse;
  for (size_t i = 0; i < road.Samples().size(); i += 20) coarse.push_back(road.Samples()[i]);
  coarse.push_back(road.Samples().back());
  // Flat yards at the depots and fuel stations.
  struct Pad {
    glm::vec2 at;
    float height, radius;
  };
  std::vector<Pad> pads;
  for (float along : road.Checkpoints()) {
    const glm::vec3 d = DepotAt(file, along);
    pads.push_back({{d.x, d.z}, d.y, 12.0f});
  }
  for (const auto& fs : file.fuelStations) {
    const glm::vec3 d = Beside(file, fs.along, fs.across);
    pads.push_back({{d.x, d.z}, d.y, 9.0f});
  }

  const LieOfTheLand land(coarse);
  const int n = terrain.resolution;
  const float half = terrain.size * 0.5f;
  terrain.heights.resize(static_cast<size_t>(n) * static_cast<size_t>(n));
  // Past this distance from the road nothing changes any more (the ridges are at their full height).
  const float farEnough = 20.0f + 70.0f + 4.0f * file.mountains + 1.0f;
  // Patch by patch of ground, each with the short list of what its points weigh.
  constexpr int kPatch = 8;
  LieOfTheLand::Terms terms;
  const auto point = [&](int ix, int iz) {
    return centre + glm::vec2(static_cast<float>(ix) * kSpacing - half, static_cast<float>(iz) * kSpacing - half);
  };
  for (int pz = 0; pz < n; pz += kPatch)
    for (int px = 0; px < n; px += kPatch) {
      land.Patch(point(px, pz), point(std::min(px + kPatch, n) - 1, std::min(pz + kPatch, n) - 1), terms);
      for (int iz = pz; iz < std::min(pz + kPatch, n); ++iz)
        for (int ix = px; ix < std::min(px + kPatch, n); ++ix) {
          const glm::vec2 p = point(ix, iz);
          const float lie = LieOfTheLand::Height(p, terms);
          const auto near = road.Nearest(p, halfWidth + kFlatBeyondEdge + kBlend + 20.0f);
          const float d = near ? near->distance : std::max(land.Distance(p, farEnough) - 20.0f, halfWidth + kFlatBeyondEdge + kBlend + 20.0f);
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
          for (const engine::Road::Span& span : road.Bridges()) {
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
            const engine::Road::Sample& q = road.Samples()[near->index];
            if (!road.BridgeAt(q.s)) {
              // Falling ground falls away steeply past the level corridor; rising ground rises gently.
              const float ease = natural < q.height ? kDropBlend : kBlend;
              const float blend = Smooth((near->distance - halfWidth - kFlatBeyondEdge) / ease);
              h = q.height + (natural - q.height) * blend;
            }
          }
          terrain.heights[static_cast<size_t>(iz) * static_cast<size_t>(n) + static_cast<size_t>(ix)] = h;
        }
    }
}

// Bridges (a solid deck with rails, on piers) and barriers where the ground drops away beside the road.
void RoadFurniture(Engine& e, GameObject& level, const LevelFile& file, const engine::Terrain& terrain) {
  auto& furniture = e.CreateObject("RoadFurniture", &level);
  const engine::Road& road = *file.road;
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
  for (const engine::Road::Span& span : road.Bridges()) {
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
      if (road.BridgeAt(s) || road.BridgeAt(s - 4.0f) || road.BridgeAt(s + 4.0f)) return false;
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

// The height field hangs only on the level's file (its road, seed, hills and
// mountains), so it is made once per process and copied on every later load.
void GroundOnce(engine::Terrain& terrain, const LevelFile& file, glm::vec2 centre) {
  struct Made {
    std::weak_ptr<const engine::Road> road;
    uint32_t seed;
    float hills, mountains;
    std::vector<float> heights;
  };
  static std::map<const engine::Road*, Made> made;
  const auto it = made.find(file.road.get());
  const size_t size = static_cast<size_t>(terrain.resolution) * static_cast<size_t>(terrain.resolution);
  if (it != made.end() && it->second.road.lock() == file.road && it->second.seed == file.seed &&
      it->second.hills == file.hills && it->second.mountains == file.mountains && it->second.heights.size() == size) {
    terrain.heights = it->second.heights;
    return;
  }
  // Made at build time for the game's own levels (tools/groundbake); worked out here for any other.
  const GroundGrid grid{centre, terrain.resolution, terrain.size};
  if (!ReadBakedGround(GroundFolder(), file, grid, terrain.heights)) Ground(terrain, file, centre);
  // A road read again (a test's own files) is another road: drop those gone.
  std::erase_if(made, [](const auto& entry) { return entry.second.road.expired(); });
  made[file.road.get()] = Made{file.road, file.seed, file.hills, file.mountains, terrain.heights};
}

}  // namespace

void BuildLandscape(Engine& e, GameObject& level, const LevelFile& file) {
  const LandscapeLook& biome = LandscapeNamed(file.biome);
  const engine::Road& road = *file.road;
  const GroundGrid grid = GroundGridFor(file);
  const glm::vec2 centre = grid.centre;

  auto& ground = e.CreateObject("Terrain", &level);
  ground.tag = "Ground";
  ground.SetLocalPosition({centre.x, 0.0f, centre.y});
  auto& terrain = ground.AddComponent<engine::Terrain>();
  terrain.resolution = grid.resolution;
  terrain.size = grid.size;
  terrain.grassColor = biome.ground;
  terrain.rockColor = biome.rock;
  terrain.road = file.road;
  terrain.roadOrigin = -centre;
  GroundOnce(terrain, file, centre);
  // Solid ground: the hills hold the truck up. The flat Ground box stays under it all.
  ground.AddComponent<engine::TerrainCollider>();
  RoadFurniture(e, level, file, terrain);

  auto& scenery = e.CreateObject("Scenery", &level);
  // Trees and rocks in cells of ground, each a render group, so the far ones cost nothing to pass over.
  constexpr float kCell = 96.0f;
  struct Cell {
    GameObject* object;
    glm::vec3 lo{1e9f}, hi{-1e9f};
    float reach = 6.0f;  // the widest crown or rock (or formation) beyond the places in it
  };
  std::map<std::pair<int, int>, Cell> cellsByKey;
  const auto cellFor = [&](const glm::vec3& at, float reach) -> GameObject& {
    const std::pair<int, int> key{static_cast<int>(std::floor(at.x / kCell)), static_cast<int>(std::floor(at.z / kCell))};
    auto it = cellsByKey.find(key);
    if (it == cellsByKey.end())
      it = cellsByKey.emplace(key, Cell{&e.CreateObject(fmt::format("Scenery{}_{}", key.first, key.second), &scenery)}).first;
    it->second.lo = glm::min(it->second.lo, at);
    it->second.hi = glm::max(it->second.hi, at + glm::vec3(0.0f, 14.0f, 0.0f));  // a tall tree's crown
    it->second.reach = std::max(it->second.reach, reach);
    return *it->second.object;
  };
  std::mt19937 random(file.seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const float halfWidth = road.Width() * 0.5f;
  const auto onGround = [&](glm::vec2 p) { return glm::vec3(p.x, terrain.WorldHeightAt(p.x, p.y), p.y); };
  std::vector<glm::vec2> yards;
  for (float along : road.Checkpoints()) {
    const glm::vec3 d = DepotAt(file, along);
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
    Tree(e, cellFor(at, 6.0f), at, biome, random);
    ++trees;
  }
  const int wantRocks = static_cast<int>(road.Length() / 100.0f * biome.rocks);
  for (int i = 0, rocks = 0; i < wantRocks * 6 && rocks < wantRocks; ++i) {
    const float s = road.Length() * unit(random);
    const float across = (unit(random) < 0.5f ? -1.0f : 1.0f) * (halfWidth + kClearance + 4.0f + 80.0f * unit(random));
    const glm::vec2 p = glm::vec2(road.At(s).x, road.At(s).z) + LeftOf(road.Direction(s)) * across;
    if (!clear(p, kClearance + 4.0f)) continue;
    const glm::vec3 at = onGround(p) - glm::vec3(0.0f, 0.4f, 0.0f);
    Rock(e, cellFor(at, 6.0f), at, biome, random);
    ++rocks;
  }
  RoadsideScenery(e, file, terrain, biome, cellFor);
  for (auto& [key, cell] : cellsByKey) {
    auto& group = cell.object->AddComponent<engine::RenderGroup>();
    group.center = (cell.lo + cell.hi) * 0.5f;
    group.radius = glm::length(cell.hi - cell.lo) * 0.5f + cell.reach;
  }
  // Depots stand across the road from the fuel stations and the animals, facing it.
  for (float along : road.Checkpoints()) {
    const glm::vec3 at = DepotAt(file, along);
    const glm::vec2 facing = -LeftOf(road.Direction(along + 4.0f));
    Depot(e, scenery, at, glm::degrees(std::atan2(-facing.x, -facing.y)), random, file.biome);
  }
}

bool BakeGround(const LevelFile& file, const std::filesystem::path& folder) {
  const GroundGrid grid = GroundGridFor(file);
  engine::Terrain terrain;
  terrain.resolution = grid.resolution;
  terrain.size = grid.size;
  Ground(terrain, file, grid.centre);
  return WriteBakedGround(folder, file, grid, terrain.heights);
}

}  // namespace scenes
