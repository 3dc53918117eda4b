// Truck templates: one prefab per truck, copied for each run. Each is a
// rigid body with the vehicle package's controller, wheel colliders with
// their wheel models, the on-screen controls, colliders tagged "Player",
// the drawn body and the five cargo loads (hidden until a pickup).
#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio_source.h"
#include "engine/box_collider.h"
#include "engine/engine.h"
#include "engine/mesh_renderer.h"
#include "engine/model_renderer.h"
#include "engine/rigid_body.h"
#include "gameplay/player_manager.h"
#include "scenes/scene_parts.h"
#include "vehicle/engine_sound.h"
#include "vehicle/mobile_controls.h"
#include "vehicle/powertrain.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/wheel_collider.h"

namespace scenes {

using engine::Engine;
using engine::GameObject;
using Shape = engine::MeshRenderer::Shape;

namespace {

constexpr float kGravity = 9.81f;
constexpr float kPi = 3.14159265f;
constexpr float kSpringLength = 0.5f;  // free length of every wheel's spring
constexpr glm::vec4 kRubber{0.09f, 0.09f, 0.1f, 1.0f};
constexpr glm::vec4 kSteel{0.62f, 0.64f, 0.66f, 1.0f};
constexpr glm::vec4 kFrame{0.16f, 0.16f, 0.17f, 1.0f};
constexpr glm::vec4 kGlass{0.18f, 0.26f, 0.32f, 1.0f};
constexpr glm::vec4 kLamp{1.0f, 0.95f, 0.75f, 1.0f};
constexpr glm::vec4 kTail{0.9f, 0.1f, 0.08f, 1.0f};

const glm::quat kAlongZ = engine::Euler(0.0f, 90.0f, 0.0f);   // a cylinder lying lengthways
const glm::quat kUpright = engine::Euler(0.0f, 0.0f, 90.0f);  // a cylinder standing up

glm::vec4 Shade(glm::vec4 c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

GameObject& Part(Engine& e, GameObject& parent, const std::string& name, Shape shape, glm::vec3 at, glm::vec3 size,
                 glm::vec4 color, glm::quat rotation = {}, bool glow = false) {
  auto& o = e.CreateObject(name, &parent);
  o.SetLocalPose({at, rotation});
  auto& mesh = o.AddComponent<engine::MeshRenderer>();
  mesh.shape = shape;
  mesh.size = size;
  mesh.color = color;
  mesh.glow = glow;
  return o;
}

// The model drawn for a part in place of its built-in shape, at the shape's size and place.
void WithModel(GameObject& o, const char* model, glm::vec4 tint = glm::vec4(1.0f)) {
  auto& look = o.AddComponent<engine::ModelRenderer>();
  look.model = model;
  look.tint = tint;
  if (const auto* mesh = o.GetComponent<engine::MeshRenderer>()) {
    look.size = mesh->size;
    look.center = mesh->center;
  }
}

// Where things sit on a truck, in the truck object's axes (origin at the
// centre of the chassis box, +Z forward, +X to the left).
struct Layout {
  explicit Layout(const TruckDef& d)
      : width(d.chassis.x), height(d.chassis.y), length(d.chassis.z), cab(d.cabin),
        bottom(-height * 0.5f), top(height * 0.5f), deckBottom(bottom + 0.3f), deckTop(bottom + 0.45f),
        cabBack(length * 0.5f - cab.z), bedFront(cabBack - 0.15f), bedBack(-length * 0.5f + 0.05f),
        bedLength(bedFront - bedBack), bedCentre((bedFront + bedBack) * 0.5f), bedWidth(width - 0.1f) {}
  float width, height, length;
  glm::vec3 cab;
  float bottom, top, deckBottom, deckTop, cabBack, bedFront, bedBack, bedLength, bedCentre, bedWidth;
};

struct Suspension {
  float spring, damper, rebound, sag;
};

// Springs that carry `load` kilograms at the truck's bounce rate, damped a
// third of critical on the bump and half on the rebound. Every wheel sags
// the same, so the truck stands level.
Suspension SuspensionFor(const TruckDef& d, float load) {
  const float omega = 2.0f * kPi * d.springHz;
  const float spring = load * omega * omega;
  const float critical = 2.0f * std::sqrt(spring * load);
  return {spring, 0.33f * critical, 0.5f * critical, kGravity / (omega * omega)};
}

GameObject& WheelModel(Engine& e, GameObject& parent, const std::string& name, glm::vec3 at, float r,
                       float tyreWidth) {
  auto& model = e.CreateObject(name, &parent);
  model.SetLocalPosition(at);
  auto& tyre = model.AddComponent<engine::MeshRenderer>();
  tyre.shape = Shape::Cylinder;
  tyre.size = {tyreWidth, 2.0f * r, 2.0f * r};
  tyre.color = kRubber;
  Part(e, model, "Rim", Shape::Cylinder, {}, {tyreWidth + 0.02f, 1.2f * r, 1.2f * r}, kSteel);
  // Two crossed bars on the rim show the wheel turning.
  Part(e, model, "Spoke", Shape::Box, {}, {tyreWidth + 0.05f, 1.1f * r, 0.1f}, Shade(kSteel, 0.6f));
  Part(e, model, "Spoke", Shape::Box, {}, {tyreWidth + 0.05f, 0.1f, 1.1f * r}, Shade(kSteel, 0.6f));
  WithModel(model, "wheel");
  return model;
}

void Wheel(Engine& e, GameObject& truck, const std::string& name, glm::vec3 hub, const TruckDef& d,
           const Suspension& s, float tyreWidth, bool steer, bool drive) {
  auto& mount = e.CreateObject(name, &truck);
  // The spring meets the frame where the hub would sit with the spring loaded,
  // raised by what the load takes off its free length.
  mount.SetLocalPosition(hub + glm::vec3(0.0f, kSpringLength - s.sag, 0.0f));
  auto& wheel = mount.AddComponent<vehicle::WheelCollider>();
  wheel.radius = d.wheelRadius;
  wheel.suspensionDistance = kSpringLength;
  wheel.suspensionTravel = 0.3f;
  wheel.spring = s.spring;
  wheel.damper = s.damper;
  wheel.reboundDamper = s.rebound;
  wheel.friction = d.grip;
  wheel.steer = steer;
  wheel.drive = drive;
  wheel.handbrake = !steer;

  auto& model = WheelModel(e, mount, name + "Model", {0.0f, s.sag - kSpringLength, 0.0f}, d.wheelRadius, tyreWidth);
  wheel.model = &model;
}

void Body(Engine& e, GameObject& truck, const TruckDef& d, const Layout& at) {
  const glm::vec4 paint = d.color, dark = Shade(d.color, 0.7f);
  auto& look = e.CreateObject("Body", &truck);
  std::string model = std::string("truck_") + d.name;
  for (char& c : model) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  look.AddComponent<engine::ModelRenderer>().model = model;
  // Frame rails run under everything, narrow enough for the wheels beside them.
  Part(e, look, "FrameRails", Shape::Box, {0.0f, at.bottom + 0.15f, 0.0f}, {at.width * 0.42f, 0.3f, at.length - 0.1f}, kFrame);

  // Cab: the box over the front axle with its base down to the frame.
  const float cabZ = (at.length - at.cab.z) * 0.5f;
  const float cabY = at.top + at.cab.y * 0.5f;
  const float front = at.length * 0.5f;
  Part(e, look, "Cab", Shape::Box, {0.0f, cabY, cabZ}, at.cab, paint);
  Part(e, look, "CabBase", Shape::Box, {0.0f, (at.deckBottom + at.top) * 0.5f, cabZ},
       {at.cab.x, at.top - at.deckBottom, at.cab.z}, dark);
  Part(e, look, "Windscreen", Shape::Box, {0.0f, cabY + at.cab.y * 0.15f, front + 0.01f},
       {at.cab.x * 0.84f, at.cab.y * 0.42f, 0.06f}, kGlass);
  for (float side : {1.0f, -1.0f})
    Part(e, look, side > 0 ? "WindowLeft" : "WindowRight", Shape::Box,
         {side * (at.cab.x * 0.5f + 0.01f), cabY + at.cab.y * 0.15f, cabZ + at.cab.z * 0.15f},
         {0.06f, at.cab.y * 0.38f, at.cab.z * 0.5f}, kGlass);
  Part(e, look, "Grille", Shape::Box, {0.0f, at.top - 0.05f, front + 0.02f}, {at.cab.x * 0.6f, 0.45f, 0.06f}, kFrame);
  Part(e, look, "Bumper", Shape::Box, {0.0f, at.deckBottom - 0.05f, front + 0.08f}, {at.width + 0.1f, 0.3f, 0.22f},
       d.bed == TruckDef::Bed::Heavy ? kSteel : kFrame);
  for (float side : {1.0f, -1.0f}) {
    Part(e, look, "Headlight", Shape::Box, {side * at.cab.x * 0.36f, at.deckBottom + 0.2f, front + 0.05f},
         {0.32f, 0.18f, 0.06f}, kLamp, {}, true);
    Part(e, look, "TailLight", Shape::Box, {side * at.width * 0.42f, at.deckBottom, -at.length * 0.5f - 0.03f},
         {0.25f, 0.14f, 0.06f}, kTail, {}, true);
  }
  // Exhaust stack behind the cab, on the right.
  const float stack = at.cab.y + 0.6f;
  Part(e, look, "Exhaust", Shape::Cylinder, {-at.cab.x * 0.5f + 0.12f, at.top + stack * 0.5f, at.cabBack - 0.12f},
       {stack, 0.16f, 0.16f}, kSteel, kUpright);
  if (d.bed == TruckDef::Bed::Heavy)
    Part(e, look, "RoofLights", Shape::Box, {0.0f, at.top + at.cab.y + 0.06f, front - 0.3f},
         {at.cab.x * 0.7f, 0.12f, 0.2f}, kLamp, {}, true);

  // Load area.
  Part(e, look, "Deck", Shape::Box, {0.0f, (at.deckBottom + at.deckTop) * 0.5f, at.bedCentre},
       {at.bedWidth, at.deckTop - at.deckBottom, at.bedLength}, d.bed == TruckDef::Bed::Heavy ? kFrame : dark);
  const auto sides = [&](float wallHeight, glm::vec4 color, bool tailgate) {
    const float y = at.deckTop + wallHeight * 0.5f;
    for (float side : {1.0f, -1.0f})
      Part(e, look, "BedSide", Shape::Box, {side * (at.bedWidth * 0.5f - 0.04f), y, at.bedCentre},
           {0.08f, wallHeight, at.bedLength}, color);
    if (tailgate)
      Part(e, look, "Tailgate", Shape::Box, {0.0f, y, at.bedBack + 0.04f}, {at.bedWidth, wallHeight, 0.08f}, color);
  };
  const float headboard = d.bed == TruckDef::Bed::Heavy ? at.cab.y : at.cab.y * 0.6f;
  Part(e, look, "Headboard", Shape::Box, {0.0f, at.deckTop + headboard * 0.5f, at.bedFront - 0.05f},
       {at.bedWidth, headboard, 0.1f}, d.bed == TruckDef::Bed::Heavy ? kSteel : kFrame);
  switch (d.bed) {
    case TruckDef::Bed::Dropside: sides(at.top - at.deckTop, paint, true); break;
    case TruckDef::Bed::Tipper: sides(at.top - at.deckTop + 0.3f, Shade(paint, 0.85f), true); break;
    case TruckDef::Bed::Heavy: sides(0.2f, kSteel, false); break;
    case TruckDef::Bed::Pickup: {
      // Low sides in the body colour, and a roll bar behind the cab.
      sides(0.45f, paint, true);
      const float bar = at.cab.y * 0.55f;
      for (float side : {1.0f, -1.0f})
        Part(e, look, "RollBar", Shape::Box, {side * (at.bedWidth * 0.5f - 0.08f), at.deckTop + bar * 0.5f, at.bedFront - 0.35f},
             {0.1f, bar, 0.1f}, kSteel);
      Part(e, look, "RollBar", Shape::Box, {0.0f, at.deckTop + bar, at.bedFront - 0.35f}, {at.bedWidth - 0.1f, 0.1f, 0.1f},
           kSteel);
      break;
    }
    case TruckDef::Bed::Crawler: {
      // Dropsides, a spare tyre on the headboard and a light bar over the cab.
      sides(at.top - at.deckTop, Shade(paint, 0.8f), true);
      Part(e, look, "SpareWheel", Shape::Cylinder, {0.0f, at.deckTop + headboard * 0.5f + 0.3f, at.bedFront - 0.35f},
           {0.4f, 2.0f * d.wheelRadius, 2.0f * d.wheelRadius}, kRubber, kAlongZ);
      Part(e, look, "RoofLights", Shape::Box, {0.0f, at.top + at.cab.y + 0.08f, front - 0.4f}, {at.cab.x * 0.9f, 0.14f, 0.22f},
           kLamp, {}, true);
      break;
    }
    case TruckDef::Bed::LogStakes:
      for (int i = 0; i < 4; ++i) {
        const float z = at.bedBack + 0.3f + (at.bedLength - 0.6f) * static_cast<float>(i) / 3.0f;
        for (float side : {1.0f, -1.0f})
          Part(e, look, "Stake", Shape::Box, {side * (at.bedWidth * 0.5f - 0.06f), at.deckTop + 0.7f, z},
               {0.12f, 1.4f, 0.12f}, kFrame);
      }
      break;
  }
}

// Where the axles go: wheels tuck under the deck beside the frame rails,
// the front pair steers, and the truck's origin rests `restHeight` off the ground.
struct Axles {
  struct Axle {
    const char* name;
    float z, tyre, x;
    bool steer;
  };
  Axles(const TruckDef& d, const Layout& at)
      : hubY(at.deckBottom - 0.06f - d.wheelRadius),
        frontZ(at.length * 0.5f - at.cab.z * 0.55f),
        rearZ(d.tandem ? -at.length * 0.5f + 1.7f : -at.length * 0.5f + 1.4f),  // middle of a tandem
        restHeight(d.wheelRadius - hubY) {
    const auto add = [&](const char* name, float z, float tyre, bool steer) {
      list.push_back({name, z, tyre, at.width * 0.5f - tyre * 0.5f - 0.02f, steer});
    };
    add("Front", frontZ, 0.4f, true);
    if (d.tandem) {
      add("Middle", rearZ + 0.68f, 0.5f, false);
      add("Rear", rearZ - 0.68f, 0.5f, false);
    } else {
      add("Rear", rearZ, 0.55f, false);  // twin tyres on the back
    }
  }
  float hubY, frontZ, rearZ, restHeight;
  std::vector<Axle> list;
};

// The five loads, built on the deck and hidden until a pickup shows one.
GameObject& Cargo(Engine& e, GameObject& truck, const char* name, const Layout& at) {
  auto& cargo = e.CreateObject(name, &truck);
  cargo.SetLocalPosition({0.0f, at.deckTop, at.bedCentre});
  cargo.SetActive(false);
  return cargo;
}

void Logs(Engine& e, GameObject& load, const Layout& at, float radius, glm::vec4 color, const char* name,
          const char* model) {
  const float step = radius * 2.05f;
  const int across = static_cast<int>((at.bedWidth - 0.2f) / step);
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i < across - row; ++i) {
      const float x = (static_cast<float>(i) - static_cast<float>(across - row - 1) * 0.5f) * step;
      const float y = radius + static_cast<float>(row) * radius * 1.75f;
      const float shade = 0.85f + 0.15f * static_cast<float>((i + row) % 3) / 2.0f;
      WithModel(Part(e, load, name, Shape::Cylinder, {x, y, 0.0f}, {at.bedLength - 0.3f, 2.0f * radius, 2.0f * radius},
                     Shade(color, shade), kAlongZ),
                model, {shade, shade, shade, 1.0f});
    }
}

void LoadVisuals(Engine& e, const gameplay::PlayerManager& cargo, const Layout& at) {
  Logs(e, *cargo.wood, at, 0.2f, {0.5f, 0.33f, 0.17f, 1.0f}, "Log", "log");
  Logs(e, *cargo.pipes, at, 0.13f, {0.55f, 0.62f, 0.7f, 1.0f}, "Pipe", "pipe");

  const float barrel = 0.62f;
  const int rows = static_cast<int>((at.bedLength - 0.3f) / (barrel + 0.05f));
  for (int row = 0; row < rows; ++row)
    for (int col = -1; col <= 1; ++col) {
      const glm::vec4 paint = (row + col) % 2 == 0 ? glm::vec4(0.75f, 0.15f, 0.1f, 1.0f) : glm::vec4(0.15f, 0.3f, 0.7f, 1.0f);
      const float z = (static_cast<float>(row) - static_cast<float>(rows - 1) * 0.5f) * (barrel + 0.05f);
      WithModel(Part(e, *cargo.barrels, "Barrel", Shape::Cylinder, {static_cast<float>(col) * (barrel + 0.06f), 0.46f, z},
                     {0.92f, barrel, barrel}, paint, kUpright),
                "barrel", paint);
    }

  // A heap of rocks: bigger ones at the bottom, in a fixed scatter.
  const glm::vec4 stone[3] = {{0.5f, 0.49f, 0.47f, 1.0f}, {0.42f, 0.4f, 0.38f, 1.0f}, {0.56f, 0.5f, 0.42f, 1.0f}};
  for (int i = 0; i < 14; ++i) {
    const float size = 0.9f - 0.03f * static_cast<float>(i);
    const float z = (static_cast<float>(i % 5) - 2.0f) * at.bedLength * 0.17f;
    const float x = (static_cast<float>((i * 7) % 3) - 1.0f) * at.bedWidth * 0.28f;
    const float y = size * 0.4f + (i >= 8 ? 0.45f : 0.0f);
    WithModel(Part(e, *cargo.rocks, "Rock", Shape::Sphere, {x, y, z}, {size, size * 0.8f, size * 1.1f}, stone[i % 3]), "rock",
              stone[i % 3] / stone[0]);
  }

  // Square hay bales, two wide and two high, one more row on top.
  const glm::vec3 bale{0.95f, 0.5f, 1.1f};
  const int bales = static_cast<int>((at.bedLength - 0.2f) / (bale.z + 0.05f));
  for (int layer = 0; layer < 3; ++layer)
    for (int row = 0; row < bales - (layer == 2 ? 2 : 0); ++row)
      for (int col = 0; col < (layer == 2 ? 1 : 2); ++col) {
        const float x = layer == 2 ? 0.0f : (static_cast<float>(col) - 0.5f) * (bale.x + 0.05f);
        const float z = (static_cast<float>(row) - static_cast<float>(bales - (layer == 2 ? 2 : 0) - 1) * 0.5f) * (bale.z + 0.05f);
        const float shade = 0.9f + 0.1f * static_cast<float>((row + col + layer) % 2);
        WithModel(Part(e, *cargo.haystacks, "HayBale", Shape::Box, {x, bale.y * (0.5f + static_cast<float>(layer)), z}, bale,
                       Shade({0.86f, 0.74f, 0.36f, 1.0f}, shade)),
                  "hay_bale", {shade, shade, shade, 1.0f});
      }
}

}  // namespace

GameObject& BuildTruckLook(Engine& e, GameObject& parent, const TruckDef& def) {
  const Layout at(def);
  const Axles axles(def, at);
  auto& look = e.CreateObject("TruckLook", &parent);
  look.SetLocalPosition({0.0f, axles.restHeight, 0.0f});  // standing on its wheels at the parent's origin
  for (const Axles::Axle& a : axles.list)
    for (float side : {1.0f, -1.0f})
      WheelModel(e, look, "WheelModel", {side * a.x, axles.hubY, a.z}, def.wheelRadius, a.tyre);
  Body(e, look, def, at);
  return look;
}

TruckFigures FiguresOf(const TruckDef& def) {
  const Layout at(def);
  vehicle::Powertrain engine;
  engine.peakTorque = def.peakTorque;
  engine.finalDrive = def.finalDrive;
  const float top = engine.Ratio(engine.TopGear()) * engine.finalDrive;
  const float first = engine.Ratio(1) * engine.finalDrive;
  // The front axle is driven only with all-wheel drive; every other axle always is.
  const Axles axles(def, at);
  const float wheels = static_cast<float>(axles.list.size());
  const float driven = def.allWheelDrive ? wheels : wheels - 1.0f;
  return {engine.maxRPM / 60.0f * 2.0f * kPi * def.wheelRadius / top,
          engine.TorqueAt(1500.0f) * first * engine.efficiency / def.wheelRadius, def.grip * driven / wheels,
          at.bedWidth * at.bedLength};
}

GameObject& BuildTruckTemplate(Engine& e, const TruckDef& def, int index) {
  const Layout at(def);
  auto& truck = e.CreatePrefab(fmt::format("Truck{}", index));
  auto& body = truck.AddComponent<engine::RigidBody>();
  body.mass = def.mass;
  auto& controller = truck.AddComponent<vehicle::VehicleController>();
  truck.AddComponent<engine::AudioSource>();  // the engine note plays here
  truck.AddComponent<vehicle::EngineSound>();
  controller.powertrain.peakTorque = def.peakTorque;
  controller.powertrain.finalDrive = def.finalDrive;
  controller.maxSteerAngle = def.maxSteerAngle;
  controller.dragArea = 0.7f * at.width * (at.top + at.cab.y + def.wheelRadius * 2.0f + 0.3f);
  truck.AddComponent<vehicle::MobileControls>();

  auto& chassis = e.CreateObject("Chassis", &truck);
  chassis.tag = "Player";
  chassis.AddComponent<engine::BoxCollider>().size = def.chassis;
  auto& cabin = e.CreateObject("Cabin", &truck);
  cabin.tag = "Player";
  cabin.SetLocalPosition({0.0f, (def.chassis.y + def.cabin.y) * 0.5f, (def.chassis.z - def.cabin.z) * 0.5f});
  cabin.AddComponent<engine::BoxCollider>().size = def.cabin;

  const Axles axles(def, at);
  // The mass centre sits over the middle of the track, as high as the truck's stability asks.
  const float halfTrack = at.width * 0.5f - 0.25f;
  body.centerOfMass = {0.0f, halfTrack / def.stability - axles.restHeight, 0.0f};
  // Each axle carries the weight by the lever rule about the mass centre.
  const float frontLoad = def.mass * -axles.rearZ / (axles.frontZ - axles.rearZ);
  const Suspension front = SuspensionFor(def, frontLoad * 0.5f);
  const Suspension rear = SuspensionFor(def, (def.mass - frontLoad) / (def.tandem ? 4.0f : 2.0f));
  controller.antiRoll = def.antiRoll * rear.spring;
  for (const Axles::Axle& a : axles.list)
    for (float side : {1.0f, -1.0f})
      Wheel(e, truck, fmt::format("Wheel{}{}", a.name, side > 0 ? "L" : "R"), {side * a.x, axles.hubY, a.z}, def,
            a.steer ? front : rear, a.tyre, a.steer, a.steer ? def.allWheelDrive : true);

  Body(e, truck, def, at);

  auto& cargo = truck.AddComponent<gameplay::PlayerManager>();
  cargo.wood = &Cargo(e, truck, "wood", at);
  cargo.rocks = &Cargo(e, truck, "rocks", at);
  cargo.barrels = &Cargo(e, truck, "barrels", at);
  cargo.haystacks = &Cargo(e, truck, "haystacks", at);
  cargo.pipes = &Cargo(e, truck, "pipes", at);
  LoadVisuals(e, cargo, at);
  return truck;
}

}  // namespace scenes
