// ChaseCamera.
#include "vehicle/chase_camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/box_collider.h"
#include "engine/engine.h"
#include "engine/mesh_renderer.h"
#include "engine/physics_world.h"
#include "engine/rigid_body.h"
#include "engine/terrain.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_scene_manager.h"

namespace vehicle {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kSquare = 16.0f;  // metres a side of the scenery grid's squares: a line of sight spans one to four
constexpr float kRoofAbove = 2.5f;  // metres between the ground and a box's underside that make it a roof

float HeadingOf(const glm::quat& rotation) {
  const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
  return std::atan2(forward.x, forward.z);
}

// The shortest signed turn from `from` to `to`, in (-pi, pi].
float TurnBetween(float from, float to) {
  float d = std::fmod(to - from, 2.0f * kPi);
  if (d > kPi) d -= 2.0f * kPi;
  if (d <= -kPi) d += 2.0f * kPi;
  return d;
}

// Where the segment p + t d (t 0 to 1) first enters the ellipsoid, or a value above 1.
float EntersEllipsoid(const glm::vec3& p, const glm::vec3& d, const glm::vec3& center, const glm::quat& rotation,
                      const glm::vec3& half) {
  // A segment that keeps out of the sphere round the ellipsoid (a hair
  // larger, for rounding) cannot enter it: most of a square's shapes.
  const float reach = std::max({half.x, half.y, half.z}) * 1.001f + 1e-3f;
  const float along = glm::dot(d, d) > 0.0f ? std::clamp(glm::dot(center - p, d) / glm::dot(d, d), 0.0f, 1.0f) : 0.0f;
  const glm::vec3 off = p + d * along - center;
  if (glm::dot(off, off) > reach * reach) return 2.0f;
  const glm::quat back = glm::inverse(rotation);
  const glm::vec3 a = (back * (p - center)) / half, b = (back * d) / half;
  const float qa = glm::dot(b, b), qb = 2.0f * glm::dot(a, b), qc = glm::dot(a, a) - 1.0f;
  if (qc <= 0.0f || qa < 1e-9f) return 2.0f;  // starting inside (the truck under a crown): no help in pulling in
  const float disc = qb * qb - 4.0f * qa * qc;
  if (disc < 0.0f) return 2.0f;
  const float t = (-qb - std::sqrt(disc)) / (2.0f * qa);
  return t >= 0.0f ? t : 2.0f;
}

}  // namespace

void ChaseCamera::GatherScenery() {
  *sceneryOf = *terrain;
  scenery->clear();
  roofs->clear();
  if (!*terrain) return;
  // The scenery of the terrain's level: fixed objects that stand solid
  // (a collider of their own, no body), drawn with rounded shapes.
  const engine::GameObject* level = (*terrain)->gameObject().Parent();
  if (!level) return;
  std::vector<engine::MeshRenderer*> shapes;
  level->GetComponentsInChildren(shapes);
  for (const engine::MeshRenderer* shape : shapes) {
    const engine::GameObject& o = shape->gameObject();
    if (shape->shape == engine::MeshRenderer::Shape::Box && !shape->glow && !o.GetComponent<engine::BoxCollider>() &&
        !o.GetComponent<engine::RigidBody>()) {
      // A drawn box with nothing solid to it, hanging well above the ground: a roof over the road.
      const engine::Pose pose = o.WorldPose();
      const glm::vec3 center = pose.Apply(shape->center), half = shape->size * 0.5f;
      if (center.y - half.y > (*terrain)->WorldHeightAt(center.x, center.z) + kRoofAbove)
        roofs->push_back({center, pose.rotation, half});
      continue;
    }
    if (shape->shape != engine::MeshRenderer::Shape::Sphere || shape->glow) continue;
    const auto* solid = o.GetComponent<engine::BoxCollider>();
    if (!solid || solid->isTrigger || o.GetComponent<engine::RigidBody>()) continue;
    const engine::Pose pose = o.WorldPose();
    scenery->push_back({pose.Apply(shape->center), pose.rotation, shape->size * 0.5f});
  }
  // Each shape goes into every square its bounds (a sphere of its largest half extent) touch.
  SceneryGrid& g = *grid;
  g = SceneryGrid{};
  if (scenery->empty()) return;
  glm::vec2 lo(scenery->front().center.x, scenery->front().center.z), hi = lo;
  for (const Round& r : *scenery) {
    const float reach = std::max({r.half.x, r.half.y, r.half.z});
    lo = glm::min(lo, glm::vec2(r.center.x, r.center.z) - reach);
    hi = glm::max(hi, glm::vec2(r.center.x, r.center.z) + reach);
  }
  g.origin = lo;
  g.columns = static_cast<int>((hi.x - lo.x) / kSquare) + 1;
  g.rows = static_cast<int>((hi.y - lo.y) / kSquare) + 1;
  g.squares.assign(static_cast<size_t>(g.columns) * static_cast<size_t>(g.rows), {});
  g.seen.assign(scenery->size(), 0);
  for (size_t i = 0; i < scenery->size(); ++i) {
    const Round& r = (*scenery)[i];
    const float reach = std::max({r.half.x, r.half.y, r.half.z});
    const glm::ivec2 a = SquareOf(g, glm::vec2(r.center.x, r.center.z) - reach);
    const glm::ivec2 b = SquareOf(g, glm::vec2(r.center.x, r.center.z) + reach);
    for (int z = a.y; z <= b.y; ++z)
      for (int x = a.x; x <= b.x; ++x) g.squares[static_cast<size_t>(z) * static_cast<size_t>(g.columns) + static_cast<size_t>(x)].push_back(static_cast<uint32_t>(i));
  }
}

[[gnu::hot]] glm::ivec2 ChaseCamera::SquareOf(const SceneryGrid& g, glm::vec2 p) {
  const glm::vec2 at = (p - g.origin) / kSquare;
  return glm::clamp(glm::ivec2(glm::floor(at)), glm::ivec2(0), glm::ivec2(g.columns - 1, g.rows - 1));
}

[[gnu::hot]] glm::vec3 ChaseCamera::ClearLine(const glm::vec3& from, const glm::vec3& to, const VehicleController& truck) {
  const glm::vec3 line = to - from;
  const float length = glm::length(line);
  if (length < 1e-3f) return to;
  float t = 1.0f;
  engine::RaycastHit hit;
  // The scenery the line may meet is kept from frame to frame; the bodies are looked at afresh.
  if (engine().physics().Raycast(*sight, from, to, hit, truck.Body())) t = hit.distance / length;
  if (*terrain != *sceneryOf) GatherScenery();
  // Only shapes in the squares under the line's bounds can touch it; each is tried once.
  SceneryGrid& g = *grid;
  if (!g.squares.empty()) {
    if (++g.query == 0) {
      std::fill(g.seen.begin(), g.seen.end(), 0u);
      g.query = 1;
    }
    const glm::vec2 a(from.x, from.z), b(to.x, to.z);
    const glm::ivec2 first = SquareOf(g, glm::min(a, b)), last = SquareOf(g, glm::max(a, b));
    for (int z = first.y; z <= last.y; ++z)
      for (int x = first.x; x <= last.x; ++x)
        for (uint32_t i : g.squares[static_cast<size_t>(z) * static_cast<size_t>(g.columns) + static_cast<size_t>(x)]) {
          if (g.seen[i] == g.query) continue;
          g.seen[i] = g.query;
          const Round& r = (*scenery)[i];
          t = std::min(t, EntersEllipsoid(from, line, r.center, r.rotation, r.half));
        }
  }
  if (t >= 1.0f) return to;
  const float keep = std::max(t * length - margin, std::min(nearest, length));
  return from + line * (keep / length);
}

[[gnu::hot]] glm::vec3 ChaseCamera::BelowRoofs(glm::vec3 position, const glm::vec3& lookAt) {
  for (const Round& roof : *roofs) {
    const glm::vec3 local = glm::inverse(roof.rotation) * (position - roof.center);
    const glm::vec3 reach = roof.half + glm::vec3(margin);
    if (std::abs(local.x) > reach.x || std::abs(local.z) > reach.z || std::abs(local.y) > reach.y) continue;
    // Roofs lie flat: their underside is the centre's height less the half height.
    const float underside = roof.center.y - roof.half.y;
    if (lookAt.y < underside) position.y = std::min(position.y, underside - margin);
  }
  return position;
}

[[gnu::hot]] glm::vec3 ChaseCamera::Desired(const glm::vec3& target, float yaw) const {
  const glm::vec3 back{-std::sin(yaw), 0.0f, -std::cos(yaw)};
  return target + back * distance + glm::vec3(0.0f, height, 0.0f);
}

[[gnu::hot]] float ChaseCamera::GroundHeightAt(const glm::vec3& p) {
  // The terrain of the running level; looked up again when it goes away.
  if (!*terrain || !(*terrain)->IsActiveAndEnabled()) {
    *terrain = nullptr;
    for (engine::Terrain* t : engine().Enlisted<engine::Terrain>())
      if (t->IsActiveAndEnabled()) *terrain = t;
  }
  if (!*terrain) return 0.0f;
  return (*terrain)->WorldHeightAt(p.x, p.z);
}

[[gnu::hot]] void ChaseCamera::Update(float deltaTime) {
  auto* manager = VehicleSceneManager::instance;
  VehicleController* vehicle = manager ? manager->activePlayerVehicle : nullptr;
  if (!vehicle) {
    *hasTarget = false;
    return;
  }
  const engine::Pose truck = vehicle->gameObject().WorldPose();
  // Backing up, the camera looks the way the truck goes: from its front.
  const bool backing = vehicle->ForwardSpeed() < -reverseSpeed;
  const float truckHeading = HeadingOf(truck.rotation) + (backing ? kPi : 0.0f);
  engine::GameObject& self = gameObject();

  const bool teleported = *hasTarget && glm::distance(truck.position, *lastTarget) > snapDistance;
  glm::vec3 position;
  if (!*hasTarget || teleported) {
    *heading = truckHeading;
    position = Desired(truck.position, *heading);
    *hasTarget = true;
  } else {
    // Frame-rate independent easing; a zero delta (paused game) holds still.
    Easing& e = *easing;
    if (e.delta != deltaTime || e.headingRate != headingRate || e.followRate != followRate)
      e = Easing{deltaTime, headingRate, followRate, 1.0f - std::exp(-headingRate * deltaTime), 1.0f - std::exp(-followRate * deltaTime)};
    const float turn = e.turn;
    *heading = *heading + TurnBetween(*heading, truckHeading) * turn;
    const float follow = e.follow;
    position = glm::mix(self.Position(), Desired(truck.position, *heading), follow);
  }
  *lastTarget = truck.position;

  const float ground = GroundHeightAt(position) + groundClearance;
  if (position.y < ground) position.y = ground;

  const glm::vec3 lookAt = truck.position + glm::vec3(0.0f, lookHeight, 0.0f);
  position = ClearLine(lookAt, position, *vehicle);
  position = BelowRoofs(position, lookAt);
  glm::vec3 forward = lookAt - position;
  if (glm::length(forward) < 1e-3f) forward = glm::vec3(0.0f, 0.0f, 1.0f);
  // quatLookAtLH gives a rotation whose +Z points along `forward`.
  // Position and rotation in one write: one change of pose for the frame.
  self.SetWorldPose({position, glm::quatLookAtLH(glm::normalize(forward), glm::vec3(0.0f, 1.0f, 0.0f))});
}

}  // namespace vehicle
