// Two props by a level's road: the fuel station (a painted bay that is the
// refill volume, a pump island with a solid pump, a canopy on posts, a
// sign seen from the road, a map marker) and the obstacle (a crate on a
// light stand that a truck knocks over and glances off, never a wall).
#include "engine/box_collider.h"
#include "engine/mesh_renderer.h"
#include "engine/model_renderer.h"
#include "engine/rigid_body.h"
#include "gameplay/object_manager.h"
#include "minimap/map_marker.h"
#include "scenes/scene_parts.h"
#include "vehicle/fuel_station.h"

namespace scenes {
namespace {

using engine::GameObject;
using engine::MeshRenderer;

GameObject& Part(engine::Engine& e, const char* name, GameObject& parent, glm::vec3 at) {
  auto& part = e.CreateObject(name, &parent);
  part.SetLocalPosition(at);
  return part;
}

void Look(GameObject& o, glm::vec3 size, glm::vec4 color, glm::vec3 center = glm::vec3(0.0f), bool glow = false) {
  auto& mesh = o.AddComponent<MeshRenderer>();
  mesh.size = size;
  mesh.color = color;
  mesh.center = center;
  mesh.glow = glow;
}

// The model drawn in place of a part's built-in shapes, in the part's own axes.
void Model(GameObject& o, const char* model) { o.AddComponent<engine::ModelRenderer>().model = model; }

void Solid(GameObject& o, glm::vec3 size, glm::vec3 center) {
  auto& box = o.AddComponent<engine::BoxCollider>();
  box.size = size;
  box.center = center;
}

constexpr glm::vec4 kBayPaint{0.25f, 0.6f, 0.95f, 0.55f};
constexpr glm::vec4 kBayLine{0.95f, 0.95f, 0.9f, 1.0f};
constexpr glm::vec4 kSteel{0.82f, 0.83f, 0.8f, 1.0f};
constexpr glm::vec4 kPumpRed{0.8f, 0.12f, 0.1f, 1.0f};
// Posts reach this far into the ground, so none hangs over a dip beside the bay.
constexpr float kFooting = 0.5f;
// The stand stands level on the highest ground under it; its legs reach
// down this far, so on a slope none hangs in the air.
constexpr float kLegFooting = 0.3f;

}  // namespace

// Local axes: +Z down the road, +X away from it (the station stands to
// the road's left), +Y up from the bay's ground (the caller lays the
// station on it, tilted with a sloping road). The bay is centred on the
// object, so the refill volume is exactly where the paint is; everything
// solid stands beyond its far edge, clear of the road and of a truck
// driving in.
GameObject& BuildFuelStation(engine::Engine& e, GameObject& level, const engine::Pose& pose) {
  constexpr glm::vec3 kBay{8.0f, 4.0f, 10.0f};  // width, height, length of the refill volume
  auto& station = e.CreateObject("FuelStation", &level);
  station.SetLocalPose(pose);
  auto& volume = station.AddComponent<engine::BoxCollider>();
  volume.isTrigger = true;
  volume.size = kBay;
  volume.center = {0.0f, kBay.y * 0.5f, 0.0f};
  station.AddComponent<vehicle::FuelStation>().refillSpeed = 10.0f;

  // The bay painted on the ground, with a white border: drive in here.
  auto& bay = Part(e, "RefillBay", station, {0.0f, 0.0f, 0.0f});
  Look(bay, {kBay.x, 0.04f, kBay.z}, kBayPaint, {0.0f, 0.03f, 0.0f}, true);
  for (float side : {-1.0f, 1.0f}) {
    Look(bay, {0.3f, 0.05f, kBay.z}, kBayLine, {side * (kBay.x - 0.3f) * 0.5f, 0.04f, 0.0f});
    Look(bay, {kBay.x, 0.05f, 0.3f}, kBayLine, {0.0f, 0.04f, side * (kBay.z - 0.3f) * 0.5f});
  }

  // The pump island just beyond the bay's far edge; the pump is solid.
  const float island = kBay.x * 0.5f + 1.2f;
  auto& pump = Part(e, "Pump", station, {island, 0.0f, 0.0f});
  Look(pump, {1.6f, 0.25f, 4.0f}, {0.6f, 0.6f, 0.58f, 1.0f}, {0.0f, 0.12f, 0.0f});  // kerb
  Look(pump, {0.8f, 1.8f, 0.6f}, kPumpRed, {0.0f, 1.15f, 0.0f});
  Look(pump, {0.7f, 0.4f, 0.05f}, {0.9f, 0.9f, 0.6f, 1.0f}, {-0.41f, 1.6f, 0.0f}, true);  // its lit display
  Solid(pump, {0.9f, 2.0f, 0.8f}, {0.0f, 1.0f, 0.0f});
  Model(pump, "pump");

  // The canopy over bay and pump, held by two posts behind the island.
  const float postX = island + 1.5f, roofY = 5.0f;
  for (float z : {-3.5f, 3.5f}) {
    auto& post = Part(e, "CanopyPost", station, {postX, 0.0f, z});
    Look(post, {0.35f, roofY + kFooting, 0.35f}, kSteel, {0.0f, (roofY - kFooting) * 0.5f, 0.0f});
    Solid(post, {0.4f, roofY, 0.4f}, {0.0f, roofY * 0.5f, 0.0f});
  }
  auto& canopy = Part(e, "Canopy", station, {0.0f, roofY, 0.0f});
  const float roofFrom = -kBay.x * 0.5f - 0.5f, roofTo = postX + 0.5f;
  Look(canopy, {roofTo - roofFrom, 0.35f, 11.0f}, kSteel, {(roofFrom + roofTo) * 0.5f, 0.0f, 0.0f});
  Look(canopy, {roofTo - roofFrom, 0.5f, 0.15f}, {0.15f, 0.45f, 0.9f, 1.0f}, {(roofFrom + roofTo) * 0.5f, -0.1f, -5.55f});
  Model(canopy, "canopy");

  // A tall lit sign on the side the trucks come from.
  auto& sign = Part(e, "StationSign", station, {postX, 0.0f, -kBay.z * 0.5f - 3.0f});
  Look(sign, {0.25f, 6.0f + kFooting, 0.25f}, kSteel, {0.0f, (6.0f - kFooting) * 0.5f, 0.0f});
  Look(sign, {0.2f, 1.6f, 2.4f}, {0.15f, 0.45f, 0.9f, 1.0f}, {0.0f, 6.4f, 0.0f}, true);
  Look(sign, {0.25f, 0.7f, 0.5f}, kPumpRed, {-0.05f, 6.4f, 0.0f}, true);  // a pump on the board
  Solid(sign, {0.3f, 6.0f, 0.3f}, {0.0f, 3.0f, 0.0f});
  Model(sign, "station_sign");

  Part(e, "stationMarker", station, {}).AddComponent<minimap::MapMarker>().color = {0.2f, 0.6f, 1.0f, 1.0f};
  return station;
}

// The stand is a light table: a truck that hits it pushes it over (and
// the crate falls, which is the hazard) instead of stopping dead on it.
// Stand and crate lie asleep where they are set down, so neither creeps
// on sloping ground, until something touches them.
GameObject& BuildObstacle(engine::Engine& e, GameObject& level, const engine::Pose& pose) {
  auto& stand = e.CreateObject("ObstacleStand", &level);
  stand.SetLocalPose(pose);
  auto& standBody = stand.AddComponent<engine::RigidBody>();
  standBody.mass = 60.0f;
  standBody.angularDrag = 0.5f;
  standBody.startAsleep = true;
  Solid(stand, {1.4f, 1.2f, 1.4f}, {0.0f, 0.6f, 0.0f});
  Look(stand, {1.4f, 0.15f, 1.4f}, {0.45f, 0.33f, 0.2f, 1.0f}, {0.0f, 1.12f, 0.0f});  // top
  for (float x : {-0.6f, 0.6f})
    for (float z : {-0.6f, 0.6f})
      Look(stand, {0.14f, 1.1f + kLegFooting, 0.14f}, {0.4f, 0.3f, 0.18f, 1.0f}, {x, (1.1f - kLegFooting) * 0.5f, z});  // legs

  auto& crate = e.CreateObject("Obstacle", &level);
  crate.SetLocalPose({pose.position + glm::vec3(0.0f, 1.7f, 0.0f), pose.rotation});
  auto& crateBody = crate.AddComponent<engine::RigidBody>();
  crateBody.mass = 150.0f;
  crateBody.startAsleep = true;
  crate.AddComponent<engine::BoxCollider>().size = {1.0f, 1.0f, 1.0f};
  crate.AddComponent<gameplay::ObjectManager>();
  Look(crate, {1.0f, 1.0f, 1.0f}, {0.75f, 0.55f, 0.25f, 1.0f});
  return crate;
}

}  // namespace scenes
