// Truck templates: one prefab per truck, copied for each run. Each is a
// rigid body with the vehicle package's controller, colliders tagged
// "Player" and the five hidden cargo loads.
#include <fmt/format.h>

#include "engine/box_collider.h"
#include "engine/engine.h"
#include "engine/rigid_body.h"
#include "gameplay/player_manager.h"
#include "scenes/scene_parts.h"
#include "vehicle/vehicle_controller.h"

namespace scenes {

using engine::Engine;
using engine::GameObject;

namespace {

GameObject& Cargo(Engine& e, GameObject& truck, const char* name, float bedHeight) {
  auto& cargo = e.CreateObject(name, &truck);
  cargo.SetLocalPosition({0.0f, bedHeight, -1.0f});
  cargo.SetActive(false);
  return cargo;
}

}  // namespace

GameObject& BuildTruckTemplate(Engine& e, const TruckDef& def, int index) {
  auto& truck = e.CreatePrefab(fmt::format("Truck{}", index));
  auto& body = truck.AddComponent<engine::RigidBody>();
  body.mass = def.mass;
  body.centerOfMass = {0.0f, -0.4f, 0.0f};
  truck.AddComponent<vehicle::VehicleController>();

  auto& chassis = e.CreateObject("Chassis", &truck);
  chassis.tag = "Player";
  chassis.AddComponent<engine::BoxCollider>().size = def.chassis;
  auto& cabin = e.CreateObject("Cabin", &truck);
  cabin.tag = "Player";
  cabin.SetLocalPosition({0.0f, (def.chassis.y + def.cabin.y) * 0.5f, (def.chassis.z - def.cabin.z) * 0.5f});
  cabin.AddComponent<engine::BoxCollider>().size = def.cabin;

  auto& cargo = truck.AddComponent<gameplay::PlayerManager>();
  const float bed = def.chassis.y * 0.5f + 0.5f;
  cargo.wood = &Cargo(e, truck, "wood", bed);
  cargo.rocks = &Cargo(e, truck, "rocks", bed);
  cargo.barrels = &Cargo(e, truck, "barrels", bed);
  cargo.haystacks = &Cargo(e, truck, "haystacks", bed);
  cargo.pipes = &Cargo(e, truck, "pipes", bed);
  return truck;
}


}  // namespace scenes
