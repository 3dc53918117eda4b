// VehicleController: the driving model on Bullet's raycast vehicle, the
// fuel step and the automatic reset.
//
// Each physics step, just before Bullet's: FixedUpdate turns the player's
// input into per-wheel commands (drive force, brake, steering), casts the
// wheel rays and applies suspension and tyre impulses, the anti-roll bars,
// drag and rolling resistance, leaves each wheel's state on its
// WheelCollider and burns fuel. Bullet's step then moves the body with
// gravity and contacts, so a truck at rest ends the step at rest (an
// action run inside the step would leave it with the suspension's push
// in its velocity). The raycast vehicle is remade whenever the engine
// rebuilds the truck's Bullet body.
#include "vehicle/vehicle_controller.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <glm/gtc/quaternion.hpp>

#include "engine/engine.h"
#include "engine/physics_world.h"
#include "engine/rigid_body.h"
#include "vehicle/vehicle_scene_manager.h"
#include "vehicle/vehicle_settings.h"
#include "vehicle/wheel_collider.h"

namespace vehicle {
namespace {

constexpr float kGravity = 9.81f;
constexpr float kAirDensity = 1.225f;
constexpr float kStandstillKmh = 1.5f;  // slower than this counts as standing still
constexpr float kReverseKmh = 2.0f;     // the direction may change below this

btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }

// Wheel rays through the engine's physics: they pass through triggers
// (checkpoints, fuel stations) and through the truck itself.
class Raycaster : public btVehicleRaycaster {
 public:
  Raycaster(engine::PhysicsWorld& w, const engine::RigidBody* self) : world(w), truck(self) {}
  [[gnu::hot]] void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    engine::RaycastHit hit;
    const glm::vec3 a = ToGlm(from), b = ToGlm(to);
    if (!world.Raycast(near, a, b, hit, truck)) return nullptr;
    result.m_hitPointInWorld = ToBt(hit.point);
    result.m_hitNormalInWorld = ToBt(hit.normal);
    result.m_distFraction = hit.distance / std::max(glm::length(b - a), 1e-6f);
    return this;  // Bullet only asks whether something was hit
  }

  // What lies around this step's wheel rays, looked up once for all of them.
  void GatherAround(const btRaycastVehicle& v) {
    const btTransform& frame = v.getChassisWorldTransform();
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (int i = 0; i < v.getNumWheels(); ++i) {
      const btWheelInfo& w = v.m_wheelInfo[i];
      const btVector3 top = frame(w.m_chassisConnectionPointCS);
      const btVector3 bottom = top + frame.getBasis() * w.m_wheelDirectionCS * (w.m_suspensionRestLength1 + w.m_wheelsRadius);
      lo = glm::min(lo, glm::min(ToGlm(top), ToGlm(bottom)));
      hi = glm::max(hi, glm::max(ToGlm(top), ToGlm(bottom)));
    }
    // A little room for the rounding of Bullet's own sums of the same rays.
    world.Gather(near, lo - 0.01f, hi + 0.01f, truck);
  }

 private:
  engine::PhysicsWorld& world;
  const engine::RigidBody* truck;
  engine::RayRegion near;
};

}  // namespace

struct VehicleController::Rig {
  struct Command {
    float force = 0.0f;  // N along the wheel
    float brake = 0.0f;  // N
    float steer = 0.0f;  // degrees, + left
  };
  std::unique_ptr<Raycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  btRigidBody* chassis = nullptr;  // the body `vehicle` was made for; compared, never used once stale
  std::vector<Command> commands;
  std::vector<Axle> axles;
  float driven = 1.0f, handbraked = 1.0f;  // wheels that drive, that the handbrake holds (at least 1)
  float wheelbase = 0.0f;
  float driveRadius = 0.5f;
};

VehicleController::VehicleController() = default;
VehicleController::VehicleController(const VehicleController& other) = default;
VehicleController::~VehicleController() = default;

void VehicleController::Created() { body = gameObject().GetComponent<engine::RigidBody>(); }

void VehicleController::Enabled() {
  if (registerAsPlayer) VehicleSceneManager::Get(engine()).activePlayerVehicle = this;
  if (!*rig) *rig = std::make_unique<Rig>();
}

void VehicleController::Disabled() {
  if (VehicleSceneManager::instance && VehicleSceneManager::instance->activePlayerVehicle == this)
    VehicleSceneManager::instance->activePlayerVehicle = nullptr;
  if (Rig* r = rig->get()) r->vehicle.reset();
  for (WheelCollider* w : *wheels) w->state->vehicle = nullptr;
  wheels->clear();
}

void VehicleController::Destroyed() { rig->reset(); }

void VehicleController::ForgetWheels() {
  wheels->clear();
  if (Rig* r = rig->get()) r->vehicle.reset();
}

DriveInput VehicleController::PlayerInput() const {
  const engine::Input& in = engine().input;
  const DriveInput keys{std::clamp(in.steer, -1.0f, 1.0f), std::clamp(in.throttle, 0.0f, 1.0f),
                        std::clamp(in.brake, 0.0f, 1.0f), std::clamp(in.handbrake, 0.0f, 1.0f)};
  if (in.driveActive) return keys;  // so tilt and keys never fight
  const DriveInput& m = mobileInput.value;
  return DriveInput{std::clamp(m.steer + keys.steer, -1.0f, 1.0f), std::clamp(std::max(m.throttle, keys.throttle), 0.0f, 1.0f),
                    std::clamp(std::max(m.brake, keys.brake), 0.0f, 1.0f),
                    std::clamp(std::max(m.handbrake, keys.handbrake), 0.0f, 1.0f)};
}

float VehicleController::SteerLimit(float speedMs) const {
  float limit = maxSteerAngle;
  const float wheelbase = rig.value ? rig.value->wheelbase : 0.0f;
  if (wheelbase > 0.0f && speedMs > 0.1f) {
    // Turning radius wheelbase / tan(lock); lateral pull v² / radius.
    const float lock = glm::degrees(std::atan(wheelbase * steerLateralG * kGravity / (speedMs * speedMs)));
    limit = std::min(limit, lock);
  }
  return std::max(limit, std::min(minSteerAngle, maxSteerAngle));
}

[[gnu::hot]] void VehicleController::FixedUpdate(float step) {
  if (body) {
    const glm::vec3 v = body->Velocity();
    const glm::vec3 ahead = gameObject().Rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
    speed = glm::length(v) * 3.6f;
    forwardSpeed = glm::dot(v, ahead) * 3.6f;
  } else {
    speed = forwardSpeed = 0.0f;
  }
  btRigidBody* chassis = body ? body->Body() : nullptr;
  Rig* r = rig.value.get();
  if (chassis && r && (!r->vehicle || r->chassis != chassis)) Build(chassis);
  Drive(step);
  if (chassis && r && r->vehicle) PhysicsStep(*chassis, step);
  if (useFuelConsumption) FuelStep(step);
}

[[gnu::hot]] void VehicleController::Drive(float step) {
  const DriveInput in = canControl ? PlayerInput() : DriveInput{};

  // Forwards, the gas drives and the brake brakes; reversing swaps them.
  // Holding the brake at a standstill selects reverse, the gas forwards.
  float gas = reversing ? in.brake : in.throttle;
  float stop = reversing ? in.throttle : in.brake;
  if (canControl && std::abs(forwardSpeed) < kReverseKmh && stop > 0.1f && gas < 0.1f) {
    standTimer += step;
    if (standTimer >= reverseHoldTime) {
      reversing = !reversing;
      standTimer = 0.0f;
      std::swap(gas, stop);
    }
  } else {
    standTimer = 0.0f;
  }
  if (stop > 0.05f) gas = 0.0f;  // the brake wins

  // The wheels follow the input at a steady rate and come back twice as fast.
  const float wanted = std::clamp(in.steer, -1.0f, 1.0f);
  const float rate = steerSpeed * (std::abs(wanted) < std::abs(steering) ? 2.0f : 1.0f) * step;
  steering += std::clamp(wanted - steering, -rate, rate);
  const float lock = -steering * SteerLimit(std::abs(forwardSpeed) / 3.6f);

  Rig* r = rig.value.get();
  const float radius = r ? r->driveRadius : 0.5f;
  const Powertrain::Output out =
      powertrain.Step(forwardSpeed / 3.6f, radius, gas * std::clamp(fuelInput, 0.0f, 1.0f), reversing, engineRunning, step);
  engineRPM = engineRunning ? powertrain.RPM() : 0.0f;

  if (!r || r->commands.size() != wheels->size() || wheels->empty()) return;
  const float weight = (body ? body->mass : 1.0f) * kGravity;
  const float n = static_cast<float>(wheels->size());
  const float driven = r->driven, handbraked = r->handbraked;
  float service = (canControl ? stop : 1.0f) * brakeDecel * weight / n;
  if (gas < 0.05f && std::abs(forwardSpeed) < kStandstillKmh) service = std::max(service, holdDecel * weight / n);
  for (size_t i = 0; i < wheels->size(); ++i) {
    const WheelCollider& w = *(*wheels)[i];
    Rig::Command& c = r->commands[i];
    c.brake = service + (w.handbrake ? in.handbrake * handbrakeDecel * weight / handbraked : 0.0f);
    c.force = 0.0f;
    if (w.drive) {
      if (c.brake > 0.0f)
        c.brake += out.engineBrakeForce / driven;
      else if (out.driveForce != 0.0f)
        c.force = out.driveForce / driven;
      else
        c.brake = out.engineBrakeForce / driven;
    }
    c.steer = w.steer ? lock : 0.0f;
  }
}

// Wheels are gathered here, at the first physics step and after any
// change, so scenes and tests may add them after the controller.
void VehicleController::Build(btRigidBody* chassis) {
  Rig& r = **rig;
  wheels->clear();
  std::vector<WheelCollider*> found;
  gameObject().GetComponentsInChildren(found);
  for (WheelCollider* w : found)
    if (w->IsActiveAndEnabled()) wheels->push_back(w);

  if (!r.raycaster) r.raycaster = std::make_unique<Raycaster>(engine().physics(), body);
  btRaycastVehicle::btVehicleTuning tuning;
  r.vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, r.raycaster.get());
  r.vehicle->setCoordinateSystem(0, 1, 2);  // x right-to-left axle, y up, z forward
  r.chassis = chassis;

  const float mass = std::max(body->mass, 1.0f);
  const engine::Pose toTruck = gameObject().WorldPose().Inverse();
  float radii = 0.0f, drivenCount = 0.0f, front = 0.0f, rear = 0.0f, fronts = 0.0f, rears = 0.0f;
  for (WheelCollider* w : *wheels) {
    WheelCollider::State& s = w->state.value;
    s.vehicle = this;
    s.mount = (toTruck * w->gameObject().WorldPose()).position;
    const glm::vec3 mount = s.mount - body->centerOfMass;  // Bullet's chassis frame sits on the mass centre
    btWheelInfo& info = r.vehicle->addWheel(ToBt(mount), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                            w->suspensionDistance, w->radius, tuning, w->steer);
    // Bullet's suspension constants are per kilogram of chassis.
    info.m_suspensionStiffness = w->spring / mass;
    info.m_wheelsDampingCompression = w->damper / mass;
    info.m_wheelsDampingRelaxation = w->reboundDamper / mass;
    info.m_frictionSlip = w->friction;
    info.m_rollInfluence = rollInfluence;
    info.m_maxSuspensionTravelCm = w->suspensionTravel * 100.0f;
    info.m_maxSuspensionForce = mass * kGravity * 10.0f;  // never the limit
    if (s.suspensionLength >= 0.0f) {
      info.m_raycastInfo.m_suspensionLength = s.suspensionLength;
      info.m_rotation = s.spin;
    }
    if (w->drive) {
      radii += w->radius;
      ++drivenCount;
    }
    (w->steer ? front : rear) += s.mount.z;
    (w->steer ? fronts : rears) += 1.0f;
  }
  r.driveRadius = drivenCount > 0.0f ? radii / drivenCount : 0.5f;
  r.wheelbase = fronts > 0.0f && rears > 0.0f ? std::abs(front / fronts - rear / rears) : 0.0f;
  r.commands.assign(wheels->size(), {});
  const auto count = [&](bool WheelCollider::*flag) {
    return static_cast<float>(std::max<ptrdiff_t>(1, std::count_if(wheels->begin(), wheels->end(), [&](WheelCollider* w) { return w->*flag; })));
  };
  r.driven = count(&WheelCollider::drive);
  r.handbraked = count(&WheelCollider::handbrake);

  // Anti-roll bars join the left and right wheel of each axle.
  r.axles.clear();
  std::vector<bool> paired(wheels->size(), false);
  for (size_t i = 0; i < wheels->size(); ++i) {
    const glm::vec3 a = (*wheels)[i]->state.value.mount;
    if (paired[i] || a.x <= 0.0f) continue;
    for (size_t j = 0; j < wheels->size(); ++j) {
      const glm::vec3 b = (*wheels)[j]->state.value.mount;
      if (paired[j] || b.x >= 0.0f || std::abs(a.z - b.z) > 0.3f) continue;
      paired[i] = paired[j] = true;
      r.axles.push_back(Axle{static_cast<int>(i), static_cast<int>(j)});
      break;
    }
  }
}

[[gnu::hot]] void VehicleController::PhysicsStep(btRigidBody& chassis, float step) {
  Rig& r = **rig;
  if (chassis.getInvMass() <= 0.0f || wheels->empty()) return;  // kinematic: carried by code
  btRaycastVehicle& v = *r.vehicle;

  // The wheels' fields written in place, as Bullet's one-line setters would
  // (out of line, in its library) write them.
  btWheelInfo* const wheelInfo = &v.m_wheelInfo[0];
  const int wheelCount = v.getNumWheels();
  for (int i = 0; i < wheelCount; ++i) {
    const Rig::Command& c = r.commands[static_cast<size_t>(i)];
    btWheelInfo& info = wheelInfo[i];
    info.m_engineForce = c.force;
    info.m_brake = c.brake * step;  // Bullet takes the brake as an impulse per step
    info.m_steering = glm::radians(c.steer);
  }
  r.raycaster->GatherAround(v);
  v.updateVehicle(step);

  const btTransform& frame = chassis.getCenterOfMassTransform();
  const btVector3 centre = chassis.getCenterOfMassPosition();
  for (const Axle& axle : r.axles) {
    const btWheelInfo* a = &wheelInfo[axle.left];
    const btWheelInfo* b = &wheelInfo[axle.right];
    if (!a->m_raycastInfo.m_isInContact || !b->m_raycastInfo.m_isInContact) continue;
    // An anti-roll bar loads the wheel that is pressed in more and unloads
    // the other, never below nothing: a wheel cannot pull on the ground, so
    // a truck leaning far enough still lifts a wheel and rolls over.
    if (a->m_raycastInfo.m_suspensionLength > b->m_raycastInfo.m_suspensionLength) std::swap(a, b);
    const btScalar twist = b->m_raycastInfo.m_suspensionLength - a->m_raycastInfo.m_suspensionLength;
    const btScalar force = std::min(antiRoll * twist, b->m_wheelsSuspensionForce);
    const auto push = [&](const btWheelInfo& w, btScalar amount) {
      chassis.applyImpulse(w.m_raycastInfo.m_contactNormalWS * (amount * step), w.m_raycastInfo.m_contactPointWS - centre);
    };
    push(*a, force);
    push(*b, -force);
  }

  const float mass = 1.0f / chassis.getInvMass();
  const btVector3 velocity = chassis.getLinearVelocity();
  const btScalar airSpeed = velocity.length();
  if (airSpeed > 1e-3f) {
    const btScalar drag = std::min(0.5f * kAirDensity * dragArea * airSpeed * airSpeed * step, mass * airSpeed);
    chassis.applyCentralImpulse(velocity * (-drag / airSpeed));
  }
  bool grounded = false;
  for (int i = 0; i < wheelCount; ++i) grounded = grounded || wheelInfo[i].m_raycastInfo.m_isInContact;
  if (grounded) {
    const btVector3 ahead = frame.getBasis().getColumn(2);
    const btScalar along = ahead.dot(velocity);
    const btScalar roll = std::min(rollingResistance * mass * kGravity * step, mass * std::abs(along));
    chassis.applyCentralImpulse(ahead * (along > 0 ? -roll : roll));
  }

  for (int i = 0; i < wheelCount; ++i) {
    const btWheelInfo& info = wheelInfo[i];
    WheelCollider::State& s = (*wheels)[static_cast<size_t>(i)]->state.value;
    s.suspensionLength = info.m_raycastInfo.m_suspensionLength;
    s.spin = info.m_rotation;
    s.steerAngle = glm::degrees(info.m_steering);
    s.skid = info.m_skidInfo;
    s.motorForce = info.m_engineForce;
    s.brakeForce = r.commands[static_cast<size_t>(i)].brake;
    s.grounded = info.m_raycastInfo.m_isInContact;
    s.contactPoint = ToGlm(info.m_raycastInfo.m_contactPointWS);
    s.contactNormal = ToGlm(info.m_raycastInfo.m_contactNormalWS);
  }
}

float FuelAfterStep(float tank, float capacity, float rpm, float rate, float step) {
  return std::clamp(tank - rpm / 10000.0f * rate * step, 0.0f, std::max(capacity, 0.0f));
}

void VehicleController::FuelStep(float step) {
  fuelTank = FuelAfterStep(fuelTank, fuelTankCapacity, engineRPM, fuelConsumptionRate, step);
  if (fuelTank <= 0.0f) {
    fuelInput = 0.0f;
    if (onTankEmpty) onTankEmpty();
  }
}

bool VehicleController::IsOnSideOrRoof() const {
  return (gameObject().Rotation() * glm::vec3(0.0f, 1.0f, 0.0f)).y < 0.5f;
}

void VehicleController::ResetUpright() {
  const engine::Pose pose = gameObject().WorldPose();
  glm::vec3 ahead = pose.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
  ahead.y = 0.0f;
  const float yaw = glm::length(ahead) > 1e-3f ? std::atan2(ahead.x, ahead.z) : 0.0f;
  gameObject().SetWorldPose({pose.position + glm::vec3(0.0f, 1.5f, 0.0f), glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f))});
  if (body) {
    body->SetVelocity(glm::vec3(0.0f));
    body->SetAngularVelocity(glm::vec3(0.0f));
  }
  resetTimer = 0.0f;
}

[[gnu::hot]] void VehicleController::Update(float deltaTime) {
  if (resetCheck) {
    resetCheck(deltaTime);
    return;
  }
  const bool stuck = Settings().autoReset && body && !body->isKinematic && IsOnSideOrRoof() && speed < 5.0f;
  resetTimer = stuck ? resetTimer + deltaTime : 0.0f;
  if (resetTimer >= resetDelay) ResetUpright();
}

}  // namespace vehicle
