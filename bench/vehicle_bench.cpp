// Cost of one truck's physics step on a terrain height field: one engine
// frame with only the terrain and the truck (vehicle package, physics
// world, the truck's components) against a bare Bullet world holding the
// same raycast vehicle and height field, stepped alone. Both run side by
// side, the bare vehicle copying each wheel's drive, brake and steering
// from ours, so both drive like circles over the same hills; each
// benchmark times one of them and both report engine / bare as `ratio`.
#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/box_collider.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/rigid_body.h"
#include "engine/terrain.h"
#include "engine/terrain_collider.h"
#include "scenes/scene_parts.h"
#include "scenes/trucks.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/wheel_collider.h"

namespace {

constexpr double kStep = 1.0 / 60.0;
constexpr int kResolution = 129;
constexpr float kSize = 1024.0f;

std::vector<float> Heights() {
  std::vector<float> h;
  const float spacing = kSize / (kResolution - 1);
  for (int iz = 0; iz < kResolution; ++iz)
    for (int ix = 0; ix < kResolution; ++ix) {
      const float x = ix * spacing - kSize * 0.5f, z = iz * spacing - kSize * 0.5f;
      h.push_back(3.0f * std::sin(x * 0.02f) + 2.0f * std::cos(z * 0.03f));
    }
  return h;
}

// The game's first truck on the terrain in our engine, circling at about 30 km/h.
struct EngineTruck {
  EngineTruck() {
    engine::SetLogSink({});
    e.scenes.Register("Bench", 0, [this](engine::Engine& en) {
      auto& ground = en.CreateObject("Terrain");
      auto& terrain = ground.AddComponent<engine::Terrain>();
      terrain.resolution = kResolution;
      terrain.size = kSize;
      terrain.heights = Heights();
      ground.AddComponent<engine::TerrainCollider>();
      prefab = &scenes::BuildTruckTemplate(en, scenes::kTrucks[0], 0);
    });
    e.LoadSceneNow("Bench");
    truck = &e.Instantiate(*prefab);
    truck->SetPosition({0.0f, 8.0f, 0.0f});
    vehicle = truck->GetComponent<vehicle::VehicleController>();
    vehicle->useFuelConsumption = false;
    for (int i = 0; i < 120; ++i) e.Frame(kStep);  // settle on the ground
    e.input.driveActive = true;
    e.input.steer = 1.0f;
  }
  ~EngineTruck() { engine::SetLogSink(engine::StderrSink()); }
  void Step() {
    e.input.throttle = vehicle->ForwardSpeed() < 30.0f ? 0.5f : 0.0f;
    e.Frame(kStep);
  }

  engine::Engine e;
  engine::GameObject* prefab = nullptr;
  engine::GameObject* truck = nullptr;
  vehicle::VehicleController* vehicle = nullptr;
};

// The same truck built straight on Bullet: chassis boxes, mass centre,
// wheels and springs copied from the engine's truck, Bullet's own ray
// caster, and Bullet's default roll influence, which keeps it upright
// without our anti-roll bars.
struct BareTruck {
  explicit BareTruck(const EngineTruck& from) : heights(Heights()) {
    world.setGravity(btVector3(0, -9.81f, 0));
    float extent = 1.0f;
    for (float h : heights) extent = std::max(extent, std::abs(h) + 1.0f);
    terrain = std::make_unique<btHeightfieldTerrainShape>(kResolution, kResolution, heights.data(), -extent, extent, 1, false);
    terrain->setLocalScaling(btVector3(kSize / (kResolution - 1), 1, kSize / (kResolution - 1)));
    ground = std::make_unique<btRigidBody>(0.0f, nullptr, terrain.get());
    world.addRigidBody(ground.get());

    const auto* rb = from.truck->GetComponent<engine::RigidBody>();
    const glm::vec3 com = rb->centerOfMass;
    chassisShape = std::make_unique<btCompoundShape>();
    for (const char* name : {"Chassis", "Cabin"}) {
      const engine::GameObject* part = from.truck->FindChild(name);
      const glm::vec3 half = part->GetComponent<engine::BoxCollider>()->size * 0.5f;
      boxes.push_back(std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z)));
      const glm::vec3 at = part->LocalPose().position - com;
      chassisShape->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)), boxes.back().get());
    }
    btVector3 inertia;
    chassisShape->calculateLocalInertia(rb->mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(rb->mass, nullptr, chassisShape.get(), inertia);
    const glm::vec3 p = from.truck->Position() + com;
    info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
    chassis = std::make_unique<btRigidBody>(info);
    chassis->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(chassis.get());

    raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
    btRaycastVehicle::btVehicleTuning tuning;
    vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), raycaster.get());
    vehicle->setCoordinateSystem(0, 1, 2);
    for (const vehicle::WheelCollider* w : from.vehicle->Wheels()) {
      const glm::vec3 mount = w->gameObject().LocalPose().position - com;
      btWheelInfo& wheel = vehicle->addWheel(btVector3(mount.x, mount.y, mount.z), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                             w->suspensionDistance, w->radius, tuning, w->steer);
      wheel.m_suspensionStiffness = w->spring / rb->mass;
      wheel.m_wheelsDampingCompression = w->damper / rb->mass;
      wheel.m_wheelsDampingRelaxation = w->reboundDamper / rb->mass;
      wheel.m_frictionSlip = w->friction;
      wheel.m_maxSuspensionForce = rb->mass * 100.0f;
    }
    world.addAction(vehicle.get());
  }
  ~BareTruck() {
    world.removeAction(vehicle.get());
    world.removeRigidBody(chassis.get());
    world.removeRigidBody(ground.get());
  }
  // One step with the wheels doing what the engine's truck asked of its own.
  void Step(const EngineTruck& from) {
    const auto& wheels = from.vehicle->Wheels();
    for (int i = 0; i < vehicle->getNumWheels(); ++i) {
      const vehicle::WheelCollider& w = *wheels[static_cast<size_t>(i)];
      vehicle->applyEngineForce(w.MotorForce(), i);
      vehicle->setBrake(w.BrakeForce() * static_cast<btScalar>(kStep), i);
      vehicle->setSteeringValue(glm::radians(w.SteerAngle()), i);
    }
    world.stepSimulation(static_cast<btScalar>(kStep), 0, static_cast<btScalar>(kStep));
  }

  std::vector<float> heights;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::unique_ptr<btHeightfieldTerrainShape> terrain;
  std::unique_ptr<btRigidBody> ground;
  std::vector<std::unique_ptr<btBoxShape>> boxes;
  std::unique_ptr<btCompoundShape> chassisShape;
  std::unique_ptr<btRigidBody> chassis;
  std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
};

// Steps both trucks in turn; `timeBare` picks which one the benchmark times.
void BM_VehicleStep(benchmark::State& state, bool timeBare) {
  EngineTruck ours;
  BareTruck bare(ours);
  using Clock = std::chrono::steady_clock;
  double oursTotal = 0.0, bareTotal = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ours.Step();
    const auto t1 = Clock::now();
    bare.Step(ours);
    const auto t2 = Clock::now();
    const double a = std::chrono::duration<double>(t1 - t0).count(), b = std::chrono::duration<double>(t2 - t1).count();
    oursTotal += a;
    bareTotal += b;
    state.SetIterationTime(timeBare ? b : a);
  }
  state.counters["ratio"] = bareTotal > 0.0 ? oursTotal / bareTotal : 0.0;
}
BENCHMARK_CAPTURE(BM_VehicleStep, engine, false)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_VehicleStep, bare_bullet, true)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
