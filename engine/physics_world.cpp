// PhysicsWorld on Bullet. Every collision object carries a compound shape,
// even with one box, so a contact's child index always names the collider
// it came from. Static solid boxes are gathered by region into one compound
// per region square: Bullet walks every collision object several times a
// step, and a level's scenery is thousands of boxes that never move.
#include "engine/physics_world.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/collider.h"
#include "engine/collision.h"
#include "engine/engine.h"
#include "engine/rigid_body.h"
#include "engine/terrain_collider.h"

namespace engine {
namespace {

btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
btTransform ToBt(const Pose& p) {
  return btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w), ToBt(p.position));
}
Pose ToPose(const btTransform& t) {
  const btQuaternion q = t.getRotation();
  return Pose{ToGlm(t.getOrigin()), glm::quat(q.w(), q.x(), q.y(), q.z())};
}

// Bullet damps as v *= (1 - d)^step; this d gives v /= (1 + drag * step).
btScalar DampingFor(float drag, double step) {
  if (!(drag > 0.0f)) return 0;
  const double keep = std::pow(1.0 / (1.0 + drag * step), 1.0 / step);
  return static_cast<btScalar>(std::clamp(1.0 - keep, 0.0, 1.0));
}

// Maps a compound child index back to its collider; null for filler shapes.
struct Parts {
  std::vector<Collider*> colliders;
  RigidBody* body = nullptr;
  // For rays: the lone child of a still object on its own (no body, no
  // tree), placed in the world at the first ray that meets it; forgotten
  // when Follow moves the object (nothing else moves it, or the child).
  mutable btTransform placed = btTransform::getIdentity();
  mutable bool placedKnown = false;
  Collider* At(int index) const {
    // A lone collider is the only one a contact can name. Height fields need
    // this: Bullet puts the triangle's index where the child's should be.
    if (colliders.size() == 1) return colliders.front();
    return index >= 0 && index < static_cast<int>(colliders.size()) ? colliders[index] : nullptr;
  }
};

struct BodyRec {
  RigidBody* rb = nullptr;
  Parts parts;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  Pose lastPose;
  btTransform pulledFrom;  // Bullet's pose that lastPose was last taken from
  bool pulled = false;
  glm::vec3 velocityBefore{0.0f};  // at the start of the step, before contacts stopped it
  bool dirty = true;
  bool kinematic = false;
  float drag = -1.0f, angularDrag = -1.0f;  // what the damping was last set from
  double dampingStep = 0.0;
  bool gravity = true;
};

struct SoloRec {
  Collider* collider = nullptr;
  Parts parts;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btCollisionObject> object;
  Pose lastPose;
};

// The static solid boxes of one region square, as the children of one
// compound; `parts` names each child's collider, null once it has gone
// until the compound is made again.
struct GroupRec {
  Parts parts;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;  // one per child
  std::vector<Pose> lastPoses;                            // of each child's object
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btCollisionObject> object;
  bool dirty = false;  // members came or went: made again before the next step or ray
};

// Region squares of this many metres a side; a box larger than half of one stays on its own.
constexpr float kRegion = 64.0f;

struct PairKey {
  const Collider* a;
  const Collider* b;
  bool operator==(const PairKey&) const = default;
};
struct PairHash {
  size_t operator()(const PairKey& k) const {
    return std::hash<const void*>()(k.a) * 31u ^ std::hash<const void*>()(k.b);
  }
};
struct Pair {
  Collider* a;  // the one created first
  Collider* b;
  bool trigger;
  glm::vec3 point;
};

// The objects whose bounds a segment crosses, from Bullet's broadphase.
struct RayCandidates : btBroadphaseRayCallback {
  void Aim(const btVector3& from, const btVector3& to) {
    objects.clear();
    origin = from;
    btVector3 direction = to - from;
    m_lambda_max = direction.length();
    if (m_lambda_max > 0) direction /= m_lambda_max;
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = direction[i] == 0 ? BT_LARGE_FLOAT : 1 / direction[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
  }
  bool process(const btBroadphaseProxy* proxy) override {
    objects.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
  // A leaf of the broadphase, listed when the aimed segment crosses its
  // bounds as they are now: the test Bullet's ray walk makes at each leaf.
  void Offer(const btDbvtVolume& bounds, const btBroadphaseProxy* proxy) {
    btVector3 box[2] = {bounds.Mins(), bounds.Maxs()};
    btScalar tmin = 1, lambdaMin = 0;
    if (btRayAabb2(origin, m_rayDirectionInverse, m_signs, box, tmin, lambdaMin, m_lambda_max)) process(proxy);
  }
  std::vector<btCollisionObject*> objects;
  btVector3 origin{0, 0, 0};
};

// How far a region's look-up box reaches past the box asked for, so that a
// leaf a ray in the box grazes (as Bullet's ray test rounds) is listed too.
constexpr float kRegionPad = 0.05f;

bool InBox(const glm::vec3& p, const glm::vec3& lo, const glm::vec3& hi) {
  return glm::all(glm::greaterThanEqual(p, lo)) && glm::all(glm::lessThanEqual(p, hi));
}

// The children of a compound whose bounds a segment (in the compound's axes) crosses.
struct ChildCandidates : btDbvt::ICollide {
  void Process(const btDbvtNode* leaf) override { children.push_back(leaf->dataAsInt); }
  std::vector<int> children;
};

}  // namespace

struct PhysicsWorld::Impl {
  Engine& engine;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<BodyRec>> bodies;
  std::vector<std::unique_ptr<SoloRec>> solos;
  std::vector<SoloRec*> riders;  // the solos on bodies (parts.body set): triggers moved with them every step
  std::unordered_map<uint64_t, std::unique_ptr<GroupRec>> groups;  // by region square
  std::unordered_map<const Collider*, GroupRec*> grouped;
  bool groupsDirty = false;
  bool staticsMoved = false;
  std::vector<Pair> previous;
  std::unordered_set<PairKey, PairHash> previousKeys;
  std::vector<Pair> spare;
  std::unordered_set<PairKey, PairHash> spareKeys;
  std::vector<Pair> enteredPairs, stayedPairs, exitedPairs;  // a step's events, kept from step to step
  uint64_t steps = 0;
  uint64_t version = 0;  // moves on whenever the broadphase may have changed: a RayRegion is good for one version
  uint64_t stillVersion = 0;  // moves on whenever a static object comes, goes or moves: a StillRegion is good for one
  double lastStep = 1.0 / 60.0;
  // Kept from ray to ray: a frame casts several, and their lists are short.
  RayCandidates rayObjects;
  ChildCandidates rayChildren;
  std::vector<const btDbvtNode*> gatherStack;

  // The nearest solid hit among the objects in rayObjects, aimed from `from` to `to`.
  bool NearestHit(const glm::vec3& from, const glm::vec3& to, RaycastHit& hit, const RigidBody* ignore);
  // Lists in `region` the solid static objects whose broadphase bounds come near the box from `lo` to `hi`.
  void GatherStill(StillRegion& region, const glm::vec3& lo, const glm::vec3& hi);

  explicit Impl(Engine& e) : engine(e) {
    world.setGravity(btVector3(0, -9.81f, 0));
    // Statics update their bounds when they move (PushPoses); only bodies need it every step.
    world.setForceUpdateAllAabbs(false);
  }
  ~Impl() {
    for (auto& b : bodies)
      if (b->body) world.removeRigidBody(b->body.get());
    for (auto& s : solos) world.removeCollisionObject(s->object.get());
    for (auto& [key, g] : groups)
      if (g->object) world.removeCollisionObject(g->object.get());
  }

  BodyRec* FindBody(const RigidBody* rb) {
    for (auto& b : bodies)
      if (b->rb == rb) return b.get();
    return nullptr;
  }

  void ForgetPairs(const Collider* c) {
    std::erase_if(previous, [&](const Pair& p) { return p.a == c || p.b == c; });
    std::erase_if(previousKeys, [&](const PairKey& k) { return k.a == c || k.b == c; });
  }

  void RemoveSolo(Collider* c) {
    if (auto member = grouped.find(c); member != grouped.end()) {
      GroupRec& g = *member->second;
      std::replace(g.parts.colliders.begin(), g.parts.colliders.end(), c, static_cast<Collider*>(nullptr));
      g.dirty = groupsDirty = true;
      grouped.erase(member);
      --c->gameObject().staticColliders;
      return;
    }
    auto it = std::find_if(solos.begin(), solos.end(), [&](const auto& s) { return s->collider == c; });
    if (it == solos.end()) return;
    world.removeCollisionObject((*it)->object.get());
    if ((*it)->parts.body) {
      std::erase(riders, it->get());
    } else {
      --c->gameObject().staticColliders;
      ++stillVersion;
    }
    solos.erase(it);
  }

  // A static solid box joins its region's compound; anything else is an object of its own.
  void AddSolo(Collider& c, RigidBody* rb) {
    std::unique_ptr<btCollisionShape> shape(c.CreateShape());
    if (!rb && !c.isTrigger && shape->getShapeType() == BOX_SHAPE_PROXYTYPE &&
        static_cast<const btBoxShape&>(*shape).getHalfExtentsWithMargin().length() <= kRegion * 0.5f) {
      const Pose pose = c.gameObject().WorldPose();
      const glm::vec3 at = pose.Apply(c.center);
      const auto square = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(std::floor(v / kRegion))); };
      auto& g = groups[static_cast<uint64_t>(square(at.x)) << 32 | square(at.z)];
      if (!g) g = std::make_unique<GroupRec>();
      g->parts.colliders.push_back(&c);
      g->shapes.push_back(std::move(shape));
      g->lastPoses.push_back(pose);
      g->dirty = groupsDirty = true;
      grouped[&c] = g.get();
      ++c.gameObject().staticColliders;
      return;
    }
    auto rec = std::make_unique<SoloRec>();
    rec->collider = &c;
    rec->parts.colliders = {&c};
    rec->parts.body = rb;
    rec->shape = std::move(shape);
    rec->compound = std::make_unique<btCompoundShape>(false, 1);
    rec->compound->addChildShape(ToBt(Pose{c.center, {}}), rec->shape.get());
    rec->object = std::make_unique<btCollisionObject>();
    rec->object->setCollisionShape(rec->compound.get());
    rec->object->setUserPointer(&rec->parts);
    int flags = rb ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    rec->object->setCollisionFlags(flags);
    rec->lastPose = c.gameObject().WorldPose();
    rec->object->setWorldTransform(ToBt(rec->lastPose));
    if (rb) {
      riders.push_back(rec.get());
      // A trigger riding on a body must still meet static colliders.
      rec->object->setActivationState(DISABLE_DEACTIVATION);
      world.addCollisionObject(rec->object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    } else {
      // Asleep, so Bullet leaves its bounds alone each step: a static's bounds
      // change only when it is moved, and PushPoses updates them then.
      rec->object->setActivationState(ISLAND_SLEEPING);
      ++c.gameObject().staticColliders;
      ++stillVersion;
      world.addCollisionObject(rec->object.get(), btBroadphaseProxy::StaticFilter,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }
    solos.push_back(std::move(rec));
  }

  // Makes the changed regions' compounds again from their members now.
  [[gnu::hot]] void FlushGroups() {
    if (!groupsDirty) return;
    groupsDirty = false;
    ++version;
    for (auto it = groups.begin(); it != groups.end();) {
      GroupRec& g = *it->second;
      if (g.dirty) Rebuild(g);
      if (g.parts.colliders.empty())
        it = groups.erase(it);
      else
        ++it;
    }
  }

  void Rebuild(GroupRec& g) {
    g.dirty = false;
    ++stillVersion;
    if (g.object) world.removeCollisionObject(g.object.get());
    g.object.reset();
    g.compound.reset();
    size_t kept = 0;
    for (size_t i = 0; i < g.parts.colliders.size(); ++i) {
      Collider* c = g.parts.colliders[i];
      if (!c) continue;
      g.parts.colliders[kept] = c;
      g.shapes[kept] = std::move(g.shapes[i]);
      g.lastPoses[kept] = c->gameObject().WorldPose();
      ++kept;
    }
    g.parts.colliders.resize(kept);
    g.shapes.resize(kept);
    g.lastPoses.resize(kept);
    if (kept == 0) return;
    // With its own bounds tree, so contacts and rays look only at the children they near.
    g.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(kept));
    for (size_t i = 0; i < kept; ++i)
      g.compound->addChildShape(ToBt(g.lastPoses[i] * Pose{g.parts.colliders[i]->center, {}}), g.shapes[i].get());
    g.object = std::make_unique<btCollisionObject>();
    g.object->setCollisionShape(g.compound.get());
    g.object->setUserPointer(&g.parts);
    g.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    g.object->setActivationState(ISLAND_SLEEPING);
    world.addCollisionObject(g.object.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  }

  // A member moved by code: its child follows, and the region's bounds with it.
  void Follow(GroupRec& g) {
    bool moved = false;
    for (size_t i = 0; i < g.parts.colliders.size(); ++i) {
      const Collider& c = *g.parts.colliders[i];
      const Pose pose = c.gameObject().WorldPose();
      if (pose == g.lastPoses[i]) continue;
      g.compound->updateChildTransform(static_cast<int>(i), ToBt(pose * Pose{c.center, {}}), false);
      g.lastPoses[i] = pose;
      moved = true;
    }
    if (!moved) return;
    g.compound->recalculateLocalAabb();
    world.updateSingleAabb(g.object.get());
    ++stillVersion;
  }

  // (Re)builds a body's compound from its live solid colliders, keeping its motion.
  void Build(BodyRec& rec) {
    RigidBody& rb = *rec.rb;
    btVector3 velocity(0, 0, 0), spin(0, 0, 0);
    int activation = rb.startAsleep ? ISLAND_SLEEPING : DISABLE_DEACTIVATION;
    if (rec.body) {
      if (rb.startAsleep) activation = rec.body->getActivationState();  // a rebuild keeps it asleep or awake
      velocity = rec.body->getLinearVelocity();
      spin = rec.body->getAngularVelocity();
      world.removeRigidBody(rec.body.get());
    }
    std::vector<Collider*> candidates;
    rb.gameObject().GetComponentsInChildren(candidates);
    const Pose bodyPose = rb.gameObject().WorldPose();
    const Pose massFrame = bodyPose * Pose{rb.centerOfMass, {}};
    const Pose toMassFrame = massFrame.Inverse();

    rec.parts = Parts{};
    rec.parts.body = &rb;
    rec.shapes.clear();
    rec.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(candidates.size()) + 1);
    for (Collider* c : candidates) {
      if (c->isTrigger || !c->IsActiveAndEnabled() || c->AttachedRigidbody() != &rb) continue;
      RemoveSolo(c);
      const Pose local = toMassFrame * c->gameObject().WorldPose() * Pose{c->center, {}};
      rec.shapes.emplace_back(c->CreateShape());
      rec.compound->addChildShape(ToBt(local), rec.shapes.back().get());
      rec.parts.colliders.push_back(c);
    }
    if (rec.parts.colliders.empty()) {
      // A body without colliders still falls; a tiny filler keeps Bullet's bounds valid.
      rec.shapes.emplace_back(new btSphereShape(0.01f));
      rec.compound->addChildShape(btTransform::getIdentity(), rec.shapes.back().get());
      rec.parts.colliders.push_back(nullptr);
    }
    rec.kinematic = rb.isKinematic;
    const btScalar mass = rec.kinematic ? 0 : std::max(rb.mass, 0.001f);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) rec.compound->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, rec.compound.get(), inertia);
    info.m_startWorldTransform = ToBt(massFrame);
    rec.body = std::make_unique<btRigidBody>(info);
    rec.body->setUserPointer(&rec.parts);
    rec.body->forceActivationState(activation);
    if (rec.kinematic) rec.body->setCollisionFlags(rec.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    rec.gravity = rb.useGravity;
    if (!rec.gravity) rec.body->setFlags(rec.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    world.addRigidBody(rec.body.get());
    if (!rec.gravity) rec.body->setGravity(btVector3(0, 0, 0));
    if (!rec.kinematic) {
      rec.body->setLinearVelocity(velocity);
      rec.body->setAngularVelocity(spin);
    }
    rec.lastPose = bodyPose;
    rec.pulled = false;
    rec.dampingStep = 0.0;  // a new Bullet body takes its damping at the next step
    rec.dirty = false;
    rb.body = rec.body.get();
  }

  [[gnu::hot]] void PushPoses(double step) {
    for (auto& recPtr : bodies) {
      BodyRec& rec = *recPtr;
      RigidBody& rb = *rec.rb;
      if (rec.kinematic != rb.isKinematic || rec.gravity != rb.useGravity) rec.dirty = true;
      if (rec.dirty) Build(rec);
      const Pose pose = rb.gameObject().WorldPose();
      if (!(pose == rec.lastPose)) {
        const btTransform t = ToBt(pose * Pose{rb.centerOfMass, {}});
        rec.body->setWorldTransform(t);
        rec.body->setInterpolationWorldTransform(t);
        rec.body->activate(true);  // moved by code: simulated from there, even if it lay asleep
        rec.lastPose = pose;
        rec.pulled = false;
      }
      if (rb.drag != rec.drag || rb.angularDrag != rec.angularDrag || step != rec.dampingStep) {
        rec.body->setDamping(DampingFor(rb.drag, step), DampingFor(rb.angularDrag, step));
        rec.drag = rb.drag;
        rec.angularDrag = rb.angularDrag;
        rec.dampingStep = step;
      }
      rec.velocityBefore = ToGlm(rec.body->getLinearVelocity());
    }
    for (SoloRec* s : riders) Follow(*s);
    FlushGroups();
    if (!staticsMoved) return;
    staticsMoved = false;
    for (auto& s : solos)
      if (!s->parts.body) Follow(*s);
    for (auto& [key, g] : groups) Follow(*g);
  }

  void Follow(SoloRec& s) {
    const Pose pose = s.collider->gameObject().WorldPose();
    if (pose == s.lastPose) return;
    s.object->setWorldTransform(ToBt(pose));
    s.parts.placedKnown = false;
    world.updateSingleAabb(s.object.get());
    s.lastPose = pose;
    if (!s.parts.body) ++stillVersion;  // riders are bodies' triggers: never still
  }

  [[gnu::hot]] void PullPoses() {
    for (auto& rec : bodies) {
      if (rec->kinematic) continue;
      GameObject& o = rec->rb->gameObject();
      // A body that did not move (asleep, or resting to the bit) leaves its
      // object as it is: no pose to work out, no children marked to follow.
      const btTransform& now = rec->body->getWorldTransform();
      if (rec->pulled && now == rec->pulledFrom && o.WorldPose() == rec->lastPose) continue;
      o.SetWorldPose(ToPose(now) * Pose{-rec->rb->centerOfMass, {}});
      rec->lastPose = o.WorldPose();
      rec->pulledFrom = now;
      rec->pulled = true;
    }
  }

  static Collider* PartOf(const btCollisionObject* o, int index) {
    const auto* parts = static_cast<const Parts*>(o->getUserPointer());
    return parts ? parts->At(index) : nullptr;
  }
  static const RigidBody* BodyOf(const btCollisionObject* o) {
    const auto* parts = static_cast<const Parts*>(o->getUserPointer());
    return parts ? parts->body : nullptr;
  }

  // Whether a manifold's contacts can be events at all: a trigger riding on a
  // body overlaps that body's own shape, which is not one.
  static bool MayTouch(const btPersistentManifold* m) {
    const RigidBody* body0 = BodyOf(m->getBody0());
    return !(body0 && body0 == BodyOf(m->getBody1()));
  }
  // The colliders of contact `pt` when it counts as touching.
  static bool Touching(const btPersistentManifold* m, const btManifoldPoint& pt, Collider*& a, Collider*& b,
                       bool& trigger) {
    a = PartOf(m->getBody0(), pt.m_index0);
    b = PartOf(m->getBody1(), pt.m_index1);
    if (!a || !b || a == b) return false;
    trigger = a->isTrigger || b->isTrigger;
    // Triggers count real overlap; solid contacts may rest a hair apart.
    return pt.getDistance() <= (trigger ? 0.0f : 0.01f);
  }
  bool AnyTouching() const {
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      if (!MayTouch(m)) continue;
      for (int j = 0; j < m->getNumContacts(); ++j) {
        Collider *a, *b;
        bool trigger;
        if (Touching(m, m->getContactPoint(j), a, b, trigger)) return true;
      }
    }
    return false;
  }

  [[gnu::hot]] void Events() {
    // Nothing touched last step and nothing touches now: no event to send,
    // and the lists of pairs stay as they are, empty.
    if (previous.empty() && previousKeys.empty() && !AnyTouching()) return;
    // Reused every step: last step's containers, emptied.
    std::vector<Pair> current = std::move(spare);
    std::unordered_set<PairKey, PairHash> keys = std::move(spareKeys);
    current.clear();
    keys.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      if (!MayTouch(m)) continue;
      for (int j = 0; j < m->getNumContacts(); ++j) {
        const btManifoldPoint& pt = m->getContactPoint(j);
        Collider *a, *b;
        bool trigger;
        if (!Touching(m, pt, a, b, trigger)) continue;
        if (b->CreationOrder() < a->CreationOrder()) std::swap(a, b);
        const PairKey key{a, b};
        if (!keys.insert(key).second) continue;
        current.push_back(Pair{a, b, trigger, ToGlm(pt.getPositionWorldOnA())});
      }
    }

    // Taken out while handlers run (they may cause more physics calls), put back after.
    std::vector<Pair> entered = std::move(enteredPairs), stayed = std::move(stayedPairs), exited = std::move(exitedPairs);
    entered.clear();
    stayed.clear();
    exited.clear();
    for (const Pair& p : current) (previousKeys.count(PairKey{p.a, p.b}) ? stayed : entered).push_back(p);
    for (const Pair& p : previous)
      if (!keys.count(PairKey{p.a, p.b}) && p.trigger) exited.push_back(p);
    spare = std::move(previous);
    spareKeys = std::move(previousKeys);
    previous = std::move(current);
    previousKeys = std::move(keys);

    for (const Pair& p : entered) Deliver(p, p.trigger ? Kind::TriggerEnter : Kind::CollisionEnter);
    for (const Pair& p : stayed)
      if (p.trigger) Deliver(p, Kind::TriggerStay);
    for (const Pair& p : exited) Deliver(p, Kind::TriggerExit);
    enteredPairs = std::move(entered);
    stayedPairs = std::move(stayed);
    exitedPairs = std::move(exited);
  }

  enum class Kind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };

  static bool Live(const Collider* c) { return c->IsActiveAndEnabled(); }

  glm::vec3 VelocityBefore(const RigidBody* rb) {
    const BodyRec* rec = rb ? FindBody(rb) : nullptr;
    return rec ? rec->velocityBefore : glm::vec3(0.0f);
  }

  void Deliver(const Pair& p, Kind kind) {
    SendTo(*p.a, *p.b, p, kind);
    SendTo(*p.b, *p.a, p, kind);
  }

  // Sends one side's event to its collider's object and, when different, its body's object.
  void SendTo(Collider& self, Collider& other, const Pair& p, Kind kind) {
    if (!Live(&self) || !Live(&other)) return;
    GameObject* targets[2] = {&self.gameObject(), nullptr};
    if (RigidBody* rb = self.AttachedRigidbody(); rb && &rb->gameObject() != targets[0]) targets[1] = &rb->gameObject();
    Collision collision;
    if (kind == Kind::CollisionEnter) {
      collision.collider = &other;
      collision.gameObject = &other.gameObject();
      collision.rigidbody = other.AttachedRigidbody();
      collision.point = p.point;
      // The speeds they met at: after the step the solver has already stopped them.
      collision.relativeVelocity = VelocityBefore(collision.rigidbody) - VelocityBefore(self.AttachedRigidbody());
    }
    for (GameObject* target : targets) {
      if (!target) continue;
      engine.ForEachLiveComponent(*target, [&](Component& c) {
        if (!Live(&self) || !Live(&other)) return;  // switched off by an earlier handler
        switch (kind) {
          case Kind::TriggerEnter: c.TriggerEnter(other); break;
          case Kind::TriggerStay: c.TriggerStay(other); break;
          case Kind::TriggerExit: c.TriggerExit(other); break;
          case Kind::CollisionEnter: c.CollisionEnter(collision); break;
        }
      });
    }
  }
};

PhysicsWorld::PhysicsWorld(Engine& engine) : impl(std::make_unique<Impl>(engine)) {}
PhysicsWorld::~PhysicsWorld() = default;

btDiscreteDynamicsWorld& PhysicsWorld::World() { return impl->world; }

namespace {

// Where the segment from `from` to `to` enters a box of half extents `h`
// (all in the box's axes), as a fraction of the segment; false when it
// misses or starts inside.
bool RayBox(const btVector3& from, const btVector3& to, const btVector3& h, btScalar& fraction, btVector3& normal) {
  const btVector3 d = to - from;
  btScalar enter = 0, leave = 1, side = 0;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (btFabs(d[i]) < btScalar(1e-9)) {
      if (from[i] < -h[i] || from[i] > h[i]) return false;
      continue;
    }
    btScalar in = (-h[i] - from[i]) / d[i], out = (h[i] - from[i]) / d[i];
    btScalar facing = -1;  // entering through the face on the negative side
    if (in > out) {
      std::swap(in, out);
      facing = 1;
    }
    if (in > enter) {
      enter = in;
      axis = i;
      side = facing;
    }
    leave = std::min(leave, out);
    if (enter > leave) return false;
  }
  if (axis < 0) return false;
  fraction = enter;
  normal = btVector3(0, 0, 0);
  normal[axis] = side;
  return true;
}

// True when the segment from `a` to `b` (in a height field's axes) passes
// above every sample of the cells under it, and so cannot meet the
// surface: Bullet's walk over those cells is left out. A camera's line of
// sight mostly does. A ray shorter than a cell each way (a wheel's, which
// meets the ground it points at) is not asked: asking would only cost.
bool AboveGround(const btHeightfieldTerrainShape& field, const btTransform& at, const btVector3& worldA, const btVector3& worldB) {
  const auto* grid = static_cast<const HeightGrid*>(field.getUserPointer());
  if (!grid || !grid->heights) return false;
  const btVector3& scale = field.getLocalScaling();
  // How long the ray is across the ground (measured in the world's axes:
  // only a guess at whether asking pays, the answer is the field's).
  const btScalar cell = std::min(scale.x(), scale.z());
  if (btFabs(worldB.x() - worldA.x()) < cell && btFabs(worldB.z() - worldA.z()) < cell) return false;
  if (!(scale.x() > 0) || !(scale.z() > 0) || !(scale.y() > 0)) return false;
  const btVector3 a = at.invXform(worldA), b = at.invXform(worldB);
  // Bullet puts sample (x, z) at ((x - (width - 1) / 2) * sx, h * sy, (z - (length - 1) / 2) * sz).
  const auto column = [&](btScalar v, int samples, btScalar s) {
    // Kept within a step of the grid, so a far or broken ray makes no huge integer.
    const btScalar place = std::clamp(v / s + btScalar(samples - 1) * btScalar(0.5), btScalar(-2), btScalar(samples + 1));
    return static_cast<int>(std::floor(place));
  };
  if (!std::isfinite(a.x()) || !std::isfinite(a.z()) || !std::isfinite(b.x()) || !std::isfinite(b.z())) return false;
  const int x0 = column(std::min(a.x(), b.x()), grid->width, scale.x());
  const int x1 = column(std::max(a.x(), b.x()), grid->width, scale.x()) + 1;
  const int z0 = column(std::min(a.z(), b.z()), grid->length, scale.z());
  const int z1 = column(std::max(a.z(), b.z()), grid->length, scale.z()) + 1;
  if (x1 < 0 || z1 < 0 || x0 > grid->width - 1 || z0 > grid->length - 1) return false;  // off the field: Bullet's to say
  // Well clear of rounding and of the edge tolerance of Bullet's triangle test.
  const btScalar clearance = std::max(field.getMargin(), btScalar(0.05));
  return std::min(a.y(), b.y()) > grid->HighestIn(x0, z0, x1, z1) * scale.y() + clearance;
}

}  // namespace

[[gnu::hot]] bool PhysicsWorld::Raycast(const glm::vec3& from, const glm::vec3& to, RaycastHit& hit, const RigidBody* ignore) {
  impl->FlushGroups();  // colliders added since the last step stop rays at once
  const btVector3 a = ToBt(from), b = ToBt(to);
  impl->rayObjects.Aim(a, b);
  impl->world.getBroadphase()->rayTest(a, b, impl->rayObjects);
  return impl->NearestHit(from, to, hit, ignore);
}

[[gnu::hot]] void PhysicsWorld::Gather(RayRegion& region, const glm::vec3& lo, const glm::vec3& hi, const RigidBody* ignore) {
  impl->FlushGroups();
  region.lo = lo;
  region.hi = hi;
  region.leaves.clear();
  const btDbvtVolume box = btDbvtVolume::FromMM(ToBt(lo - kRegionPad), ToBt(hi + kRegionPad));
  // Bullet's ray test walks the moving set, then the still one, each
  // depth first from the second child: listed in that order, the leaves a
  // ray meets come out as Bullet's walk would give them.
  std::vector<const btDbvtNode*>& stack = impl->gatherStack;
  if (stack.size() < 64) stack.resize(64);
  for (const btDbvt& set : impl->broadphase.m_sets) {
    if (!set.m_root) continue;
    size_t depth = 0;
    stack[depth++] = set.m_root;
    while (depth > 0) {
      const btDbvtNode* node = stack[--depth];
      if (!Intersect(node->volume, box)) continue;
      if (node->isinternal()) {
        if (depth + 2 > stack.size()) stack.resize(stack.size() * 2);
        stack[depth++] = node->childs[0];
        stack[depth++] = node->childs[1];
        continue;
      }
      // Left out: triggers, which never stop a ray, and the body the rays pass through.
      const auto* o = static_cast<const btCollisionObject*>(static_cast<const btBroadphaseProxy*>(node->data)->m_clientObject);
      const auto* parts = static_cast<const Parts*>(o->getUserPointer());
      if (parts && o->hasContactResponse() && !(ignore && parts->body == ignore)) region.leaves.push_back(node);
    }
  }
  region.ignore = ignore;
  region.version = impl->version;
}

[[gnu::hot]] bool PhysicsWorld::Raycast(const RayRegion& region, const glm::vec3& from, const glm::vec3& to, RaycastHit& hit,
                           const RigidBody* ignore) {
  impl->FlushGroups();
  if (region.version != impl->version || region.ignore != ignore || !InBox(from, region.lo, region.hi) ||
      !InBox(to, region.lo, region.hi))
    return Raycast(from, to, hit, ignore);
  RayCandidates& candidates = impl->rayObjects;
  candidates.Aim(ToBt(from), ToBt(to));
  // A leaf Bullet's walk passes has parents that pass as well.
  for (const void* leaf : region.leaves) {
    const auto* node = static_cast<const btDbvtNode*>(leaf);
    candidates.Offer(node->volume, static_cast<const btBroadphaseProxy*>(node->data));
  }
  return impl->NearestHit(from, to, hit, ignore);
}

void PhysicsWorld::Impl::GatherStill(StillRegion& region, const glm::vec3& lo, const glm::vec3& hi) {
  region.lo = lo;
  region.hi = hi;
  region.objects.clear();
  const btDbvtVolume box = btDbvtVolume::FromMM(ToBt(lo - kRegionPad), ToBt(hi + kRegionPad));
  const auto near = [&](const btCollisionObject* o) {
    if (!o->hasContactResponse()) return;  // triggers never stop a ray
    const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
    if (proxy && proxy->leaf && Intersect(proxy->leaf->volume, box)) region.objects.push_back(o);
  };
  for (const auto& s : solos)
    if (!s->parts.body) near(s->object.get());
  for (const auto& [key, g] : groups)
    if (g->object) near(g->object.get());
  region.version = stillVersion;
}

[[gnu::hot]] bool PhysicsWorld::Raycast(StillRegion& region, const glm::vec3& from, const glm::vec3& to, RaycastHit& hit,
                                        const RigidBody* ignore, float reach) {
  impl->FlushGroups();
  if (region.version != impl->stillVersion || !InBox(from, region.lo, region.hi) || !InBox(to, region.lo, region.hi))
    impl->GatherStill(region, glm::min(from, to) - reach, glm::max(from, to) + reach);
  RayCandidates& candidates = impl->rayObjects;
  candidates.Aim(ToBt(from), ToBt(to));
  // Each object's leaf on its bounds as they are now; the objects that
  // pass are the ones Bullet's walk would list (bodies first, as its
  // moving set comes first).
  const auto consider = [&](const btCollisionObject* o) {
    const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
    if (proxy && proxy->leaf) candidates.Offer(proxy->leaf->volume, proxy);
  };
  // Left out ahead of the test, as NearestHit would leave them: the body
  // the ray passes through, and triggers riding on bodies.
  for (const auto& rec : impl->bodies)
    if (rec->rb != ignore) consider(rec->body.get());
  for (const SoloRec* s : impl->riders)
    if (s->object->hasContactResponse() && !(ignore && s->parts.body == ignore)) consider(s->object.get());
  for (const void* o : region.objects) consider(static_cast<const btCollisionObject*>(o));
  return impl->NearestHit(from, to, hit, ignore);
}

[[gnu::hot]] bool PhysicsWorld::Impl::NearestHit(const glm::vec3& from, const glm::vec3& to, RaycastHit& hit, const RigidBody* ignore) {
  const btVector3 a = ToBt(from), b = ToBt(to);
  RayCandidates& candidates = rayObjects;
  ChildCandidates& near = rayChildren;
  btScalar best = 2;  // fractions run 0 to 1
  for (btCollisionObject* o : candidates.objects) {
    const auto* parts = static_cast<const Parts*>(o->getUserPointer());
    if (!parts || !o->hasContactResponse()) continue;  // triggers never stop a ray
    if (ignore && parts->body == ignore) continue;
    const auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());  // every object has one
    const btTransform& world = o->getWorldTransform();
    const btDbvt* tree = compound->getDynamicAabbTree();
    if (tree) {
      near.children.clear();
      btDbvt::rayTest(tree->m_root, world.invXform(a), world.invXform(b), near);
    }
    // With a tree, the children it lists; without, every child.
    const int count = tree ? static_cast<int>(near.children.size()) : compound->getNumChildShapes();
    for (int k = 0; k < count; ++k) {
      const int i = tree ? near.children[static_cast<size_t>(k)] : k;
      if (!parts->At(i)) continue;  // gone, or a body's filler
      // A still object's lone child keeps its place in the world from ray to ray (Follow forgets it).
      const bool keepsPlace = !parts->body && !tree && count == 1;
      if (keepsPlace && !parts->placedKnown) {
        parts->placed = world * compound->getChildTransform(i);
        parts->placedKnown = true;
      }
      btTransform own;
      if (!keepsPlace) own = world * compound->getChildTransform(i);
      const btTransform& at = keepsPlace ? parts->placed : own;
      const btCollisionShape* shape = compound->getChildShape(i);
      btScalar fraction = 0;
      btVector3 normal;
      if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        // Bullet's general ray test drifts by decimetres and even misses on
        // large boxes (the ground); a box has an exact answer.
        const auto* box = static_cast<const btBoxShape*>(shape);
        if (!RayBox(at.invXform(a), at.invXform(b), box->getHalfExtentsWithMargin(), fraction, normal)) continue;
        normal = at.getBasis() * normal;
      } else {
        if (shape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE &&
            AboveGround(static_cast<const btHeightfieldTerrainShape&>(*shape), at, a, b))
          continue;
        btCollisionWorld::ClosestRayResultCallback one(a, b);
        btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), a),
                                        btTransform(btMatrix3x3::getIdentity(), b), o, shape, at, one);
        if (!one.hasHit()) continue;
        fraction = one.m_closestHitFraction;
        normal = one.m_hitNormalWorld;
      }
      if (fraction >= best) continue;
      best = fraction;
      hit.normal = glm::normalize(ToGlm(normal));
      hit.collider = parts->At(i);
    }
  }
  if (best > 1) return false;
  hit.point = from + (to - from) * static_cast<float>(best);
  hit.distance = glm::length(to - from) * static_cast<float>(best);
  return true;
}

int PhysicsWorld::BodyCount() const { return static_cast<int>(impl->bodies.size()); }
void PhysicsWorld::StaticMoved() {
  impl->staticsMoved = true;
  ++impl->version;
}

int PhysicsWorld::StaticCount() const { return static_cast<int>(impl->solos.size() + impl->grouped.size()); }
int PhysicsWorld::ObjectCount() const { return impl->world.getNumCollisionObjects(); }
uint64_t PhysicsWorld::StepCount() const { return impl->steps; }

[[gnu::hot]] void PhysicsWorld::Step(double step) {
  ++impl->version;
  impl->lastStep = step;
  impl->PushPoses(step);
  impl->world.stepSimulation(static_cast<btScalar>(step), 0, static_cast<btScalar>(step));
  ++impl->steps;
  impl->PullPoses();
  impl->Events();
}

void PhysicsWorld::ColliderAdded(Collider& c) {
  ++impl->version;
  RigidBody* rb = c.AttachedRigidbody();
  const bool onBody = rb && rb->IsActiveAndEnabled();
  if (c.isTrigger) {
    impl->AddSolo(c, onBody ? rb : nullptr);  // a trigger on a body rides along with it
    return;
  }
  if (onBody)
    if (BodyRec* rec = impl->FindBody(rb)) {
      // A body that went live just before its colliders already holds them.
      const auto& parts = rec->parts.colliders;
      if (std::find(parts.begin(), parts.end(), &c) == parts.end()) rec->dirty = true;
      return;
    }
  // Static until a body gathers it (a body that goes live later takes it over).
  impl->AddSolo(c, nullptr);
}

void PhysicsWorld::ColliderRemoved(Collider& c) {
  ++impl->version;
  impl->ForgetPairs(&c);
  impl->RemoveSolo(&c);
  for (auto& rec : impl->bodies) {
    auto& cs = rec->parts.colliders;
    auto it = std::find(cs.begin(), cs.end(), &c);
    if (it == cs.end()) continue;
    *it = nullptr;  // no events from it; the compound is rebuilt before the next step
    rec->dirty = true;
  }
}

void PhysicsWorld::BodyAdded(RigidBody& rb) {
  ++impl->version;
  if (impl->FindBody(&rb)) return;
  auto rec = std::make_unique<BodyRec>();
  rec->rb = &rb;
  impl->Build(*rec);
  impl->bodies.push_back(std::move(rec));
}

void PhysicsWorld::BodyRemoved(RigidBody& rb) {
  ++impl->version;
  auto it = std::find_if(impl->bodies.begin(), impl->bodies.end(), [&](const auto& b) { return b->rb == &rb; });
  if (it == impl->bodies.end()) return;
  for (Collider* c : (*it)->parts.colliders)
    if (c) impl->ForgetPairs(c);
  impl->world.removeRigidBody((*it)->body.get());
  rb.body = nullptr;
  // Its colliders stay in the world as static ones while the object lives on.
  std::vector<Collider*> parts = (*it)->parts.colliders;
  impl->bodies.erase(it);
  for (Collider* c : parts)
    if (c && c->IsActiveAndEnabled()) impl->AddSolo(*c, nullptr);
}

}  // namespace engine
