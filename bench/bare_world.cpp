// The bare Bullet copy of the engine's world and truck.
#include "bench/bare_world.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "engine/object.h"
#include "engine/rigid_body.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/wheel_collider.h"

namespace bench {
namespace {

// Clones a Bullet world and its truck, then steps the clone with plain Bullet calls so it can be
// held against the engine's own. CopyFrom must run first, since it fills the map from original to
// copied objects through which Rig finds the chassis. BareVehicle::Step takes motor, brake and
// steering from the engine's truck and puts impulses on the copied chassis, and BareWorld::Step
// advances the cloned world. Disagreement compares the two worlds and is meaningful only when both
// have advanced equally.
constexpr float kGravity = 9.81f;
constexpr float kAirDensity = 1.225f;

// Wheel rays as a Bullet game casts them: Bullet's own ray test, the
// nearest object that pushes back, never the chassis itself.
class Raycaster : public btVehicleRaycaster {
 public:
  Raycaster(btCollisionWorld& w, const btCollisionObject* self) : world(w), chassis(self) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    struct Nearest : btCollisionWorld::ClosestRayResultCallback {
      Nearest(const btVector3& a, const btVector3& b, const btCollisionObject* s) : ClosestRayResultCallback(a, b), skip(s) {}
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // hasContactResponse drops triggers, which a ray would otherwise report as ground; the
        // base call still applies the collision filters.
        return o != skip && o->hasContactResponse() && ClosestRayResultCallback::needsCollision(proxy);
      }
      const btCollisionObject* skip;
    } nearest(from, to, chassis);
    world.rayTest(from, to, nearest);
    if (!nearest.hasHit()) return nullptr;
    result.m_hitPointInWorld = nearest.m_hitPointWorld;
    result.m_hitNormalInWorld = nearest.m_hitNormalWorld.normalized();
    result.m_distFraction = nearest.m_closestHitFraction;
    return const_cast<btCollisionObject*>(nearest.m_collisionObject);
  }

 private:
  btCollisionWorld& world;
  const btCollisionObject* chassis;
};

}  // namespace

BareWorld::BareWorld() {
  world.setGravity(btVector3(0, -kGravity, 0));
  world.setForceUpdateAllAabbs(false);  // statics keep their bounds until moved
}

// The world does not own its objects, so they leave it before the members are destroyed. Going
// from the end keeps the remaining indices valid while the array shrinks.
BareWorld::~BareWorld() {
  for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
    world.removeCollisionObject(world.getCollisionObjectArray()[i]);
}

// Copies one shape, calling itself for the children of a compound. An unsupported child is left
// out and named in wrong, yet the compound still comes back non-null, so callers must test wrong
// and not the pointer.
btCollisionShape* BareWorld::CopyShape(const btCollisionShape& shape, std::string& wrong) {
  btCollisionShape* copy = nullptr;
  switch (shape.getShapeType()) {
    case COMPOUND_SHAPE_PROXYTYPE: {
      const auto& from = static_cast<const btCompoundShape&>(shape);
      auto* compound = new btCompoundShape(from.getDynamicAabbTree() != nullptr, from.getNumChildShapes());
      for (int i = 0; i < from.getNumChildShapes(); ++i) {
        btCollisionShape* child = CopyShape(*from.getChildShape(i), wrong);
        if (child) compound->addChildShape(from.getChildTransform(i), child);
      }
      copy = compound;
      break;
    }
    case BOX_SHAPE_PROXYTYPE:
      // The btBoxShape constructor subtracts the margin itself, so it needs the full extents; the
      // shared setMargin call below then brings over the source's margin without changing the
      // outer size.
      copy = new btBoxShape(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin());
      break;
    case SPHERE_SHAPE_PROXYTYPE:
      copy = new btSphereShape(static_cast<const btSphereShape&>(shape).getRadius());
      break;
    case TERRAIN_SHAPE_PROXYTYPE: {
      // Grid size and height range from the shape's bounds: Bullet keeps them to itself.
      const auto& from = static_cast<const btHeightfieldTerrainShape&>(shape);
      // The bounds span the cells plus a margin on each side, and n samples make n - 1 cells. With
      // 65 samples 2 m apart, half is 64 plus the margin, which gives 64 cells and a width of 65.
      // Rounding keeps float error from losing a row. The height range is rebuilt as symmetric
      // about zero, with y as the up axis.
      btVector3 lo, hi;
      from.getAabb(btTransform::getIdentity(), lo, hi);
      const btVector3 scale = from.getLocalScaling(), half = (hi - lo) * 0.5f;
      const btScalar margin = from.getMargin();
      const int width = static_cast<int>(std::lround((half.x() - margin) * 2.0f / scale.x())) + 1;
      const int length = static_cast<int>(std::lround((half.z() - margin) * 2.0f / scale.z())) + 1;
      const btScalar range = (half.y() - margin) / scale.y();
      const auto* samples = reinterpret_cast<const float*>(from.getHeightfieldRawData());
      // btHeightfieldTerrainShape stores only a pointer to its samples, so the copy needs its own
      // array that lives as long as the shape; the samples are read as floats.
      heights.push_back(std::make_unique<std::vector<float>>(samples, samples + static_cast<size_t>(width) * length));
      auto* field = new btHeightfieldTerrainShape(width, length, heights.back()->data(), -range, range, from.getUpAxis(), false);
      field->setLocalScaling(scale);
      copy = field;
      break;
    }
    default:
      wrong = fmt::format("no copy for a {} shape", shape.getName());
      return nullptr;
  }
  copy->setMargin(shape.getMargin());
  copy->setLocalScaling(shape.getLocalScaling());
  shapes.emplace_back(copy);
  return copy;
}

// Works in array order and stops at the first shape it cannot copy, returning the reason and
// leaving the objects copied so far in the world. Empty text means success.
std::string BareWorld::CopyFrom(const btDiscreteDynamicsWorld& from) {
  std::string wrong;
  const btCollisionObjectArray& all = from.getCollisionObjectArray();
  for (int i = 0; i < all.size(); ++i) {
    const btCollisionObject* o = all[i];
    btCollisionShape* shape = CopyShape(*o->getCollisionShape(), wrong);
    if (!wrong.empty()) return wrong;
    const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    const int group = proxy ? proxy->m_collisionFilterGroup : btBroadphaseProxy::DefaultFilter;
    const int mask = proxy ? proxy->m_collisionFilterMask : btBroadphaseProxy::AllFilter;
    btCollisionObject* copy = nullptr;
    if (const btRigidBody* body = btRigidBody::upcast(o)) {
      const btScalar mass = body->getInvMass() > 0 ? 1 / body->getInvMass() : 0;
      btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, mass > 0 ? body->getLocalInertia() : btVector3(0, 0, 0));
      info.m_startWorldTransform = body->getWorldTransform();
      info.m_linearDamping = body->getLinearDamping();
      info.m_angularDamping = body->getAngularDamping();
      info.m_friction = body->getFriction();
      info.m_rollingFriction = body->getRollingFriction();
      info.m_spinningFriction = body->getSpinningFriction();
      info.m_restitution = body->getRestitution();
      info.m_linearSleepingThreshold = body->getLinearSleepingThreshold();
      info.m_angularSleepingThreshold = body->getAngularSleepingThreshold();
      auto* rb = new btRigidBody(info);
      // Flags go on before addRigidBody, which reads them to decide on gravity and on static
      // handling.
      rb->setFlags(body->getFlags());
      rb->setCollisionFlags(body->getCollisionFlags());
      world.addRigidBody(rb, group, mask);
      // addRigidBody may put the world's gravity on the body, so the body's own value is set
      // afterwards.
      rb->setGravity(body->getGravity());
      rb->setLinearVelocity(body->getLinearVelocity());
      rb->setAngularVelocity(body->getAngularVelocity());
      rb->setInterpolationLinearVelocity(body->getInterpolationLinearVelocity());
      rb->setInterpolationAngularVelocity(body->getInterpolationAngularVelocity());
      rb->setLinearFactor(body->getLinearFactor());
      rb->setAngularFactor(body->getAngularFactor());
      copy = rb;
    } else {
      copy = new btCollisionObject();
      copy->setCollisionShape(shape);
      copy->setCollisionFlags(o->getCollisionFlags());
      copy->setFriction(o->getFriction());
      copy->setRestitution(o->getRestitution());
      copy->setWorldTransform(o->getWorldTransform());
      world.addCollisionObject(copy, group, mask);
    }
    copy->setInterpolationWorldTransform(o->getInterpolationWorldTransform());
    // Comes after adding, because addRigidBody puts static bodies to sleep. The plain setter would
    // refuse to leave the states that disable deactivation or simulation.
    copy->forceActivationState(o->getActivationState());
    copy->setDeactivationTime(o->getDeactivationTime());
    objects.emplace_back(copy);
    copies[o] = copy;
  }
  return {};
}

btCollisionObject* BareWorld::CopyOf(const btCollisionObject* original) const {
  auto it = copies.find(original);
  return it == copies.end() ? nullptr : it->second;
}

void BareWorld::Step(double step) {
  // Zero substeps makes Bullet advance by the whole step at once, with no left-over time kept
  // between calls.
  world.stepSimulation(static_cast<btScalar>(step), 0, static_cast<btScalar>(step));
  benchmark::DoNotOptimize(TouchingContacts(dispatcher));
}

// A manifold can hold points whose surfaces are still apart, so only distances up to 1 cm count:
// -0.002 and 0.004 do, 0.02 does not.
int TouchingContacts(btCollisionDispatcher& dispatcher) {
  int touching = 0;
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      benchmark::DoNotOptimize(pt.m_index0 + pt.m_index1);
      if (pt.getDistance() <= 0.01f) ++touching;
    }
  }
  return touching;
}

// Counts static rigid bodies in the sleeping state too; objects that are not rigid bodies are
// passed over.
int SleepingBodies(const btCollisionWorld& world) {
  int sleeping = 0;
  const btCollisionObjectArray& all = world.getCollisionObjectArray();
  for (int i = 0; i < all.size(); ++i)
    if (btRigidBody::upcast(all[i]) && all[i]->getActivationState() == ISLAND_SLEEPING) ++sleeping;
  return sleeping;
}

BareVehicle::BareVehicle() = default;
BareVehicle::~BareVehicle() = default;

// Builds the vehicle on the copied chassis from the truck's current wheels. The vehicle is not
// added to the world as an action, so the world's step does not update it and BareVehicle::Step
// must.
std::string BareVehicle::Rig(BareWorld& bare, const vehicle::VehicleController& truck) {
  const engine::RigidBody* body = truck.Body();
  if (!body || !body->Body()) return "the truck has no Bullet body";
  chassis = btRigidBody::upcast(bare.CopyOf(body->Body()));
  if (!chassis) return "the truck's body was not copied";
  if (truck.Wheels().empty()) return "the truck has no wheels yet";
  raycaster = std::make_unique<Raycaster>(bare.World(), chassis);
  btRaycastVehicle::btVehicleTuning tuning;
  raycastVehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, raycaster.get());
  raycastVehicle->setCoordinateSystem(0, 1, 2);  // x right-to-left axle, y up, z forward
  const float mass = std::max(body->mass, 1.0f);
  const engine::Pose toTruck = truck.gameObject().WorldPose().Inverse();
  std::vector<glm::vec3> mounts;
  for (const vehicle::WheelCollider* w : truck.Wheels()) {
    const glm::vec3 mount = (toTruck * w->gameObject().WorldPose()).position;
    mounts.push_back(mount);
    // Bullet places wheels relative to the centre of mass: a mount at y 0.4 with the centre at 0.6
    // goes in at -0.2.
    const glm::vec3 at = mount - body->centerOfMass;
    btWheelInfo& info = raycastVehicle->addWheel(btVector3(at.x, at.y, at.z), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                                 w->suspensionDistance, w->radius, tuning, w->steer);
    // Bullet multiplies stiffness and damping by the chassis mass, hence the division: 40000 N/m
    // on 2000 kg is entered as 20.
    info.m_suspensionStiffness = w->spring / mass;
    info.m_wheelsDampingCompression = w->damper / mass;
    info.m_wheelsDampingRelaxation = w->reboundDamper / mass;
    info.m_frictionSlip = w->friction;
    info.m_rollInfluence = truck.rollInfluence;
    info.m_maxSuspensionTravelCm = w->suspensionTravel * 100.0f;
    info.m_maxSuspensionForce = mass * kGravity * 10.0f;
    if (w->SuspensionLength() >= 0.0f) info.m_raycastInfo.m_suspensionLength = w->SuspensionLength();
  }
  // Left and right wheel of each axle, joined by the anti-roll bar.
  axles.clear();
  // Pairs a wheel at positive x with the first free one at negative x within 0.3 m along z. Four
  // wheels at x 0.9, -0.9, 0.9, -0.9 and z 1.5, 1.5, -1.4, -1.4 give axles 0-1 and 2-3. A wheel
  // without a partner gets no bar.
  std::vector<bool> paired(mounts.size(), false);
  for (size_t i = 0; i < mounts.size(); ++i) {
    if (paired[i] || mounts[i].x <= 0.0f) continue;
    for (size_t j = 0; j < mounts.size(); ++j) {
      if (paired[j] || mounts[j].x >= 0.0f || std::abs(mounts[i].z - mounts[j].z) > 0.3f) continue;
      paired[i] = paired[j] = true;
      axles.push_back(Axle{static_cast<int>(i), static_cast<int>(j)});
      break;
    }
  }
  antiRoll = truck.antiRoll;
  dragArea = truck.dragArea;
  rollingResistance = truck.rollingResistance;
  return {};
}

// Wheel i here is wheel i of Rig, so the truck must still have the same wheels in the same order.
void BareVehicle::Step(const vehicle::VehicleController& truck, float step) {
  btRaycastVehicle& v = *raycastVehicle;
  const auto& wheels = truck.Wheels();
  for (int i = 0; i < v.getNumWheels(); ++i) {
    const vehicle::WheelCollider& w = *wheels[static_cast<size_t>(i)];
    v.applyEngineForce(w.MotorForce(), i);
    // Bullet takes the engine as a force but the brake as an impulse per step: 6000 N over 1/60 s
    // is 100 N s.
    v.setBrake(w.BrakeForce() * step, i);
    v.setSteeringValue(w.SteerAngle() * SIMD_RADS_PER_DEG, i);
  }
  v.updateVehicle(step);

  const btVector3 centre = chassis->getCenterOfMassPosition();
  for (const Axle& axle : axles) {
    const btWheelInfo* a = &v.getWheelInfo(axle.left);
    const btWheelInfo* b = &v.getWheelInfo(axle.right);
    if (!a->m_raycastInfo.m_isInContact || !b->m_raycastInfo.m_isInContact) continue;
    if (a->m_raycastInfo.m_suspensionLength > b->m_raycastInfo.m_suspensionLength) std::swap(a, b);
    const btScalar twist = b->m_raycastInfo.m_suspensionLength - a->m_raycastInfo.m_suspensionLength;
    // The bar takes no more than spring b carries: at 20000 N/m and 0.05 m of twist it would be
    // 1000 N, but with 800 N on that spring it is 800. The two impulses push the chassis up at a,
    // the more compressed side, and down at b.
    const btScalar force = std::min(antiRoll * twist, b->m_wheelsSuspensionForce);
    chassis->applyImpulse(a->m_raycastInfo.m_contactNormalWS * (force * step), a->m_raycastInfo.m_contactPointWS - centre);
    chassis->applyImpulse(b->m_raycastInfo.m_contactNormalWS * (-force * step), b->m_raycastInfo.m_contactPointWS - centre);
  }
  const btScalar mass = 1 / chassis->getInvMass();
  const btVector3 velocity = chassis->getLinearVelocity();
  const btScalar airSpeed = velocity.length();
  if (airSpeed > 1e-3f) {
    // Capped at the momentum, so drag can stop the truck but not reverse it. With a drag area of 5
    // at 20 m/s the force is 1225 N, about 20.4 N s per 1/60 s.
    const btScalar drag = std::min(0.5f * kAirDensity * dragArea * airSpeed * airSpeed * step, mass * airSpeed);
    chassis->applyCentralImpulse(velocity * (-drag / airSpeed));
  }
  bool grounded = false;
  for (int i = 0; i < v.getNumWheels(); ++i) grounded = grounded || v.getWheelInfo(i).m_raycastInfo.m_isInContact;
  if (grounded) {
    const btVector3 ahead = chassis->getCenterOfMassTransform().getBasis().getColumn(2);
    const btScalar along = ahead.dot(velocity);
    const btScalar roll = std::min(rollingResistance * mass * kGravity * step, mass * std::abs(along));
    chassis->applyCentralImpulse(ahead * (along > 0 ? -roll : roll));
  }
}

// Reports the first difference found, or empty text for agreement. Of the chassis only the height
// is compared, not where it is along the ground.
std::string Disagreement(btDiscreteDynamicsWorld& engineWorld, const vehicle::VehicleController& truck, BareWorld& bare,
                         const BareVehicle& bareTruck) {
  constexpr float kTolerance = 0.01f;  // m
  const btRigidBody* ours = truck.Body() ? truck.Body()->Body() : nullptr;
  if (!ours || !bareTruck.Chassis()) return "no truck to compare";
  const float height = ours->getCenterOfMassPosition().y(), bareHeight = bareTruck.Chassis()->getCenterOfMassPosition().y();
  if (std::abs(height - bareHeight) > kTolerance)
    return fmt::format("chassis height {:.4f} m in the engine, {:.4f} m bare", height, bareHeight);
  const auto& wheels = truck.Wheels();
  if (static_cast<int>(wheels.size()) != bareTruck.Vehicle().getNumWheels()) return "the wheel counts differ";
  for (size_t i = 0; i < wheels.size(); ++i) {
    const float spring = wheels[i]->SuspensionLength();
    const float bareSpring = bareTruck.Vehicle().getWheelInfo(static_cast<int>(i)).m_raycastInfo.m_suspensionLength;
    if (std::abs(spring - bareSpring) > kTolerance)
      return fmt::format("wheel {} spring {:.4f} m in the engine, {:.4f} m bare", i, spring, bareSpring);
  }
  const int manifolds = engineWorld.getDispatcher()->getNumManifolds(), bareManifolds = bare.Dispatcher().getNumManifolds();
  if (manifolds != bareManifolds) return fmt::format("{} manifolds in the engine, {} bare", manifolds, bareManifolds);
  const int sleeping = SleepingBodies(engineWorld), bareSleeping = SleepingBodies(bare.World());
  if (sleeping != bareSleeping) return fmt::format("{} bodies asleep in the engine, {} bare", sleeping, bareSleeping);
  return {};
}

}  // namespace bench
