// PhysicsWorld: the Bullet world behind RigidBody and Collider components.
// One Step() per fixed physics step: object poses moved by code are pushed
// to Bullet, the world steps once, bodies' poses come back to their
// objects, then trigger enter/stay/exit and collision-enter events go to
// the components of both objects, in a stable order. An event is dropped
// when either collider was switched off by an earlier event of the same
// step. Static solid boxes are held by region, many to one Bullet object,
// so a level's scenery costs Bullet's per-object walks little; each still
// acts as itself in events, rays and moves. Short rays cast together in
// one small box (a truck's wheels each step) can share one broadphase
// look-up through a RayRegion, with the same answers; a long ray cast
// again frame after frame near the same place (a chase camera's line of
// sight) can keep the still objects it may meet in a StillRegion from
// frame to frame, and look at the bodies afresh. Depends on Bullet.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

class btDiscreteDynamicsWorld;

namespace engine {

class Engine;
class Collider;
class RigidBody;

// The nearest solid surface a ray met.
struct RaycastHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  float distance = 0.0f;          // metres from the ray's start
  Collider* collider = nullptr;   // null when the shape cannot be told apart
};

// The objects near a box, listed once for many short rays inside it (a
// vehicle's wheel rays in one step). Good until the world next changes;
// a ray outside the box, or cast after a change, is tested in full.
class RayRegion {
 private:
  friend class PhysicsWorld;
  glm::vec3 lo{0.0f}, hi{0.0f};
  std::vector<const void*> leaves;  // broadphase leaves, in the order a ray test meets them
  const RigidBody* ignore = nullptr;
  uint64_t version = ~uint64_t{0};
};

// The still objects (static colliders, which only code moves) whose
// bounds come near a box, kept from ray to ray and from step to step for
// a long ray that moves a little each frame. Good until a static
// collider is added, removed or moved, or a ray leaves the box: then it
// is gathered again by the ray that finds it so.
class StillRegion {
 private:
  friend class PhysicsWorld;
  glm::vec3 lo{0.0f}, hi{0.0f};
  std::vector<const void*> objects;  // Bullet collision objects
  uint64_t version = ~uint64_t{0};
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void Step(double step);
  // A static collider's object moved (or a parent of it): its bounds are
  // brought up to date before the next step.
  void StaticMoved();

  // Called by the components as they go live and stop being live.
  void ColliderAdded(Collider& collider);
  void ColliderRemoved(Collider& collider);
  void BodyAdded(RigidBody& body);
  void BodyRemoved(RigidBody& body);

  // For the vehicle package, which adds its raycast vehicles as actions.
  btDiscreteDynamicsWorld& World();

  // The nearest solid hit on the segment from `from` to `to`. Trigger
  // volumes never stop a ray (checkpoints must not hold wheels up), and
  // neither does the body `ignore` nor anything riding on it.
  bool Raycast(const glm::vec3& from, const glm::vec3& to, RaycastHit& hit, const RigidBody* ignore = nullptr);
  // Lists in `region` what lies near the box from `lo` to `hi`, for rays
  // that ignore `ignore`. A Raycast with it then gives the same answer as
  // one without, for less: the objects are looked up once for all the rays
  // in the box, not per ray.
  void Gather(RayRegion& region, const glm::vec3& lo, const glm::vec3& hi, const RigidBody* ignore = nullptr);
  bool Raycast(const RayRegion& region, const glm::vec3& from, const glm::vec3& to, RaycastHit& hit,
               const RigidBody* ignore = nullptr);

  // The nearest solid hit on the segment, as Raycast(from, to, hit,
  // ignore) finds it: the same point and distance to the bit, and the same
  // collider and normal (of two surfaces met at exactly the same distance,
  // either may be named). The still objects come from `region`, which is
  // gathered again `reach` metres round the segment's bounds when the
  // segment leaves it or the static colliders changed; every body is looked
  // at afresh.
  bool Raycast(StillRegion& region, const glm::vec3& from, const glm::vec3& to, RaycastHit& hit,
               const RigidBody* ignore = nullptr, float reach = 8.0f);

  int BodyCount() const;
  int StaticCount() const;   // static colliders (and triggers riding on bodies)
  int ObjectCount() const;   // Bullet's collision objects: a region's static boxes are one
  uint64_t StepCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace engine
