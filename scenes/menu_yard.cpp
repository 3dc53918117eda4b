// The menu yard: the 3D scene behind the splash and the menus, in the
// meadow's light, so the first thing a player sees is a truck in a yard,
// not a flat backdrop. The showroom stand of the truck selection stands at
// its middle; the parked truck off to one side, where a slow camera
// circles it.
#include <cmath>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/mesh_renderer.h"
#include "engine/model_renderer.h"
#include "engine/terrain.h"
#include "menus/turntable.h"
#include "scenes/scene_parts.h"

namespace scenes {
namespace {

using engine::GameObject;

constexpr glm::vec3 kParkedAt{18.0f, 0.0f, -4.0f};

GameObject& Thing(engine::Engine& e, const char* name, GameObject& parent, glm::vec3 at, float yawDeg) {
  auto& o = e.CreateObject(name, &parent);
  o.SetLocalPose({at, engine::Euler(0.0f, yawDeg, 0.0f)});
  return o;
}

// A built-in shape with the model drawn in its place where the model was read.
void Look(GameObject& o, glm::vec3 size, glm::vec3 center, glm::vec4 color, const char* model, bool scaled) {
  auto& mesh = o.AddComponent<engine::MeshRenderer>();
  mesh.size = size;
  mesh.center = center;
  mesh.color = color;
  auto& look = o.AddComponent<engine::ModelRenderer>();
  look.model = model;
  if (scaled) {
    look.size = size;
    look.center = center;
  }
}

}  // namespace

GameObject& BuildMenuYard(engine::Engine& e, const TruckDef* parked) {
  auto& yard = e.CreateObject("MenuYard");

  // Flat ground for a hundred metres round, rising to low hills beyond; a track out of the yard.
  auto& ground = e.CreateObject("YardGround", &yard);
  auto& terrain = ground.AddComponent<engine::Terrain>();
  terrain.resolution = 41;
  terrain.size = 400.0f;
  terrain.heights.resize(static_cast<size_t>(terrain.resolution * terrain.resolution));
  for (int z = 0; z < terrain.resolution; ++z)
    for (int x = 0; x < terrain.resolution; ++x) {
      const float px = (static_cast<float>(x) / static_cast<float>(terrain.resolution - 1) - 0.5f) * terrain.size;
      const float pz = (static_cast<float>(z) / static_cast<float>(terrain.resolution - 1) - 0.5f) * terrain.size;
      const float beyond = std::max(0.0f, std::hypot(px, pz) - 70.0f);
      terrain.heights[static_cast<size_t>(z * terrain.resolution + x)] =
          beyond * beyond * 0.0012f * (1.0f + 0.4f * std::sin(px * 0.03f) * std::cos(pz * 0.025f));
    }
  terrain.road = std::make_shared<engine::Road>(
      engine::Road::Through({{kParkedAt.x + 2.0f, -190.0f, 0.0f}, {kParkedAt.x + 2.0f, 20.0f, 0.0f}}, 9.0f));

  // The shed at the back of the yard, its door towards the stand, and what lies about.
  auto& shed = Thing(e, "YardShed", yard, {-6.0f, 0.0f, -16.0f}, 20.0f);
  Look(shed, {7.0f, 3.6f, 5.0f}, {0.0f, 1.8f, 4.0f}, {0.55f, 0.6f, 0.66f, 1.0f}, "depot_warehouse", false);
  const struct {
    const char* model;
    glm::vec3 at, size;
    glm::vec4 color;
  } things[] = {
      {"barrel", {4.0f, 0.46f, -10.0f}, {0.92f, 0.62f, 0.62f}, {0.75f, 0.15f, 0.1f, 1.0f}},
      {"barrel", {4.7f, 0.46f, -10.4f}, {0.92f, 0.62f, 0.62f}, {0.15f, 0.3f, 0.7f, 1.0f}},
      {"barrel", {4.3f, 0.46f, -11.1f}, {0.92f, 0.62f, 0.62f}, {0.75f, 0.15f, 0.1f, 1.0f}},
      {"hay_bale", {-12.0f, 0.5f, -6.0f}, {0.95f, 1.0f, 1.1f}, {0.86f, 0.74f, 0.36f, 1.0f}},
      {"hay_bale", {-12.0f, 0.5f, -4.8f}, {0.95f, 1.0f, 1.1f}, {0.86f, 0.74f, 0.36f, 1.0f}},
      {"hay_bale", {-12.0f, 1.5f, -5.4f}, {0.95f, 1.0f, 1.1f}, {0.86f, 0.74f, 0.36f, 1.0f}},
  };
  for (const auto& t : things) {
    auto& o = Thing(e, t.model, yard, t.at, 0.0f);
    if (std::string_view(t.model) == "barrel") o.SetLocalRotation(engine::Euler(0.0f, 0.0f, 90.0f));  // standing up
    Look(o, t.size, {}, t.color, t.model, true);
    o.GetComponent<engine::ModelRenderer>()->tint = std::string_view(t.model) == "barrel" ? t.color : glm::vec4(1.0f);
  }
  // A post-and-rail fence round the back of the yard.
  for (int i = 0; i < 14; ++i) {
    const float a = glm::radians(110.0f + 16.0f * static_cast<float>(i));
    auto& post = Thing(e, "FencePost", yard, {std::cos(a) * 26.0f, 0.0f, std::sin(a) * 26.0f}, 0.0f);
    auto& mesh = post.AddComponent<engine::MeshRenderer>();
    mesh.size = {0.18f, 1.3f, 0.18f};
    mesh.center = {0.0f, 0.65f, 0.0f};
    mesh.color = {0.45f, 0.33f, 0.22f, 1.0f};
    if (i == 13) break;
    const float b = a + glm::radians(8.0f);
    auto& rail = Thing(e, "FenceRail", yard, {std::cos(b) * 26.0f, 0.0f, std::sin(b) * 26.0f}, -glm::degrees(b) + 90.0f);
    for (float y : {0.55f, 1.05f}) {
      auto& bar = rail.AddComponent<engine::MeshRenderer>();
      bar.size = {0.08f, 0.12f, 26.0f * glm::radians(16.0f)};
      bar.center = {0.0f, y, 0.0f};
      bar.color = {0.55f, 0.42f, 0.28f, 1.0f};
    }
  }

  if (parked) {
    auto& spot = Thing(e, "ParkedTruck", yard, kParkedAt, -30.0f);
    BuildTruckLook(e, spot, *parked);
    // The camera circles the parked truck, slowly, from a little above.
    auto& pivot = Thing(e, "YardCameraPivot", yard, kParkedAt, 0.0f);
    pivot.AddComponent<menus::Turntable>().degreesPerSecond = 5.0f;
    auto& eye = e.CreateObject("YardCamera", &pivot);
    const glm::vec3 from{8.0f, 3.2f, 10.0f}, at{0.0f, 1.4f, 0.0f};
    eye.SetLocalPose({from, glm::quatLookAt(glm::normalize(from - at), glm::vec3(0.0f, 1.0f, 0.0f))});
    auto& camera = eye.AddComponent<engine::Camera>();
    camera.fieldOfView = 45.0f;
    camera.skyColor = {0.36f, 0.58f, 0.86f, 1.0f};
    camera.fogColor = {0.74f, 0.82f, 0.9f, 1.0f};
    camera.sunColor = {1.0f, 0.96f, 0.88f, 1.0f};
    camera.sunDirection = {-0.45f, -0.8f, -0.4f};
    camera.fogStart = 80.0f;
    camera.fogEnd = 320.0f;
    camera.farClip = 320.0f;
  }
  return yard;
}

}  // namespace scenes
