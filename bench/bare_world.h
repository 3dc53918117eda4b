// The honest baseline for the physics benchmarks: the engine's Bullet world
// copied object by object into a world made with Bullet alone (shapes,
// flags, filters, masses, inertias, damping, velocities, poses, sleep
// states, in the same order), and a btRaycastVehicle on the copied chassis
// rigged as the vehicle package rigs the truck (wheels, suspension,
// friction, roll influence, anti-roll bars, air drag and rolling
// resistance, wheel rays that pass through the chassis and triggers).
// A benchmark steps the engine and the copy alternately, frame by frame,
// the copy's truck taking the commands the engine's truck used, and
// checks with Disagreement() that both still hold the same world.
// Depends on Bullet and the vehicle package's public state.
#pragma once

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vehicle {
class VehicleController;
}

namespace bench {

class BareWorld {
 public:
  BareWorld();
  ~BareWorld();
  BareWorld(const BareWorld&) = delete;
  BareWorld& operator=(const BareWorld&) = delete;

  // Copies every collision object of `from`, in its order. Empty when
  // done, else what could not be copied.
  std::string CopyFrom(const btDiscreteDynamicsWorld& from);
  // The copy of an object of the world copied from; null when there is none.
  btCollisionObject* CopyOf(const btCollisionObject* original) const;

  // One fixed step and a walk over the contacts, as a game reading its
  // collisions would make (every point's child indices and distance).
  void Step(double step);

  btDiscreteDynamicsWorld& World() { return world; }
  btCollisionDispatcher& Dispatcher() { return dispatcher; }

 private:
  btCollisionShape* CopyShape(const btCollisionShape& shape, std::string& wrong);

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<std::vector<float>>> heights;  // height fields only point at theirs
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::unordered_map<const btCollisionObject*, btCollisionObject*> copies;
};

// The contacts' walk: touching points (within 1 cm).
int TouchingContacts(btCollisionDispatcher& dispatcher);
// Rigid bodies that Bullet has put to sleep.
int SleepingBodies(const btCollisionWorld& world);

class BareVehicle {
 public:
  BareVehicle();
  ~BareVehicle();
  BareVehicle(const BareVehicle&) = delete;
  BareVehicle& operator=(const BareVehicle&) = delete;

  // Rigs the copy of `truck`'s chassis in `bare`, its wheels where the
  // truck's springs are now. Empty when done, else what is missing.
  std::string Rig(BareWorld& bare, const vehicle::VehicleController& truck);
  // The vehicle work of one physics step, before the world's step, with
  // the drive, brake and steering `truck` used in its last step.
  void Step(const vehicle::VehicleController& truck, float step);

  btRigidBody* Chassis() const { return chassis; }
  const btRaycastVehicle& Vehicle() const { return *raycastVehicle; }

 private:
  struct Axle {
    int left, right;
  };
  std::unique_ptr<btVehicleRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> raycastVehicle;
  btRigidBody* chassis = nullptr;
  std::vector<Axle> axles;
  float antiRoll = 0.0f, dragArea = 0.0f, rollingResistance = 0.0f;
};

// Empty when the engine's truck and world and their copies agree: chassis
// height, each spring's length (within 1 cm), manifold count and sleeping
// bodies. Else what differs.
std::string Disagreement(btDiscreteDynamicsWorld& engineWorld, const vehicle::VehicleController& truck,
                         BareWorld& bare, const BareVehicle& bareTruck);

}  // namespace bench
