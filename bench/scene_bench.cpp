// Scene costs: loading and starting the gameplay scene, one running frame
// of it, and the same bodies stepped in a bare Bullet world, so the
// engine's share of a frame can be read off against Bullet's own.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/collider.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics_world.h"
#include "engine/rigid_body.h"
#include "engine/settings_store.h"
#include "gameplay/game_manager.h"
#include "gameplay/level_manager.h"
#include "scenes/scenes.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kWarmUpFrames = 120;  // two seconds: the truck drops 1 m from its spawn point and settles

// A fresh engine (store in memory, log silenced) with the game's scenes.
std::unique_ptr<engine::Engine> NewEngine() {
  engine::SetLogSink({});
  auto e = std::make_unique<engine::Engine>(engine::EngineConfig{});
  scenes::RegisterAll(*e);
  return e;
}

// The gameplay scene started on `level` and run until the truck rests on the ground.
std::unique_ptr<engine::Engine> RunningGameplay(int level = 0) {
  auto e = NewEngine();
  e->store().SetInt("SelectedLevel", level);
  e->LoadSceneNow("Gameplay");
  for (int i = 0; i < kWarmUpFrames; ++i) e->Frame(kFrame);
  return e;
}

engine::RigidBody* Truck() {
  auto* gm = gameplay::GameManager::instance;
  return gm && gm->playerClone ? gm->playerClone->GetComponent<engine::RigidBody>() : nullptr;
}

// Empty when the truck stands still on the ground, else what is wrong.
std::string CheckResting() {
  engine::RigidBody* truck = Truck();
  if (!truck) return "no truck in the gameplay scene";
  const float speed = glm::length(truck->Velocity());
  if (speed > 0.05f) return "the truck is still moving at " + std::to_string(speed) + " m/s";
  return {};
}

btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
btTransform ToBt(const engine::Pose& p) {
  return btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w), ToBt(p.position));
}

// Same conversion as the engine's drag, so both worlds damp alike.
btScalar DampingFor(float drag, double step) {
  if (!(drag > 0.0f)) return 0;
  const double keep = std::pow(1.0 / (1.0 + drag * step), 1.0 / step);
  return static_cast<btScalar>(std::clamp(1.0 - keep, 0.0, 1.0));
}

// Bullet alone, with the configuration classes engine/physics_world.cpp uses.
struct BareWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;  // bodies too
  int bodies = 0;
  int statics = 0;

  BareWorld() {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);  // statics keep their bounds until moved
  }
  ~BareWorld() {
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
  BareWorld(const BareWorld&) = delete;
  BareWorld& operator=(const BareWorld&) = delete;

  btCompoundShape& NewCompound(int children) {
    auto compound = std::make_unique<btCompoundShape>(false, children);
    btCompoundShape& ref = *compound;
    shapes.push_back(std::move(compound));
    return ref;
  }
  // The collider's own shape, as the engine makes it.
  void AddChild(btCompoundShape& compound, const engine::Collider& c, const engine::Pose& at) {
    shapes.emplace_back(c.CreateShape());
    compound.addChildShape(ToBt(at), shapes.back().get());
  }
};

// Rebuilds in a bare world what the engine's physics holds for the scene:
// every live collider without a body as a static object in a one-child
// compound (triggers with CF_NO_CONTACT_RESPONSE), every live body as one
// compound of its solid colliders around its mass centre, placed at
// `bodyPose`. Empty when the copy matches the engine's counts.
std::string MirrorScene(engine::Engine& e, const engine::Pose& bodyPose, BareWorld& bare) {
  const auto colliders = e.FindComponents<engine::Collider>();
  for (engine::Collider* c : colliders) {
    if (!c->IsActiveAndEnabled() || c->AttachedRigidbody()) continue;
    btCompoundShape& compound = bare.NewCompound(1);
    bare.AddChild(compound, *c, engine::Pose{c->center, {}});
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(&compound);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c->isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object->setCollisionFlags(flags);
    object->setWorldTransform(ToBt(c->gameObject().WorldPose()));
    object->setActivationState(ISLAND_SLEEPING);  // as a well-built Bullet world keeps its statics
    bare.world.addCollisionObject(object.get(), btBroadphaseProxy::StaticFilter,
                                  btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    bare.objects.push_back(std::move(object));
    ++bare.statics;
  }
  for (engine::RigidBody* rb : e.FindComponents<engine::RigidBody>()) {
    if (!rb->IsActiveAndEnabled()) continue;
    const engine::Pose now = rb->gameObject().WorldPose();
    const engine::Pose toMassFrame = (now * engine::Pose{rb->centerOfMass, {}}).Inverse();
    std::vector<engine::Collider*> mine;
    for (engine::Collider* c : colliders)
      if (c->IsActiveAndEnabled() && c->AttachedRigidbody() == rb) mine.push_back(c);
    btCompoundShape& compound = bare.NewCompound(static_cast<int>(mine.size()));
    for (engine::Collider* c : mine) {
      if (c->isTrigger) return "a trigger rides on a body; the bare world has no copy of that";
      bare.AddChild(compound, *c, toMassFrame * c->gameObject().WorldPose() * engine::Pose{c->center, {}});
    }
    const btScalar mass = std::max(rb->mass, 0.001f);
    btVector3 inertia(0, 0, 0);
    compound.calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &compound, inertia);
    info.m_startWorldTransform = ToBt(bodyPose * engine::Pose{rb->centerOfMass, {}});
    auto body = std::make_unique<btRigidBody>(info);
    // As the engine keeps them: awake for good, or asleep until touched.
    body->setActivationState(rb->startAsleep ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
    body->setDamping(DampingFor(rb->drag, kFrame), DampingFor(rb->angularDrag, kFrame));
    bare.world.addRigidBody(body.get());
    bare.objects.push_back(std::move(body));
    ++bare.bodies;
  }
  if (bare.bodies != e.physics().BodyCount() || bare.statics != e.physics().StaticCount())
    return "bare world has " + std::to_string(bare.bodies) + " bodies and " + std::to_string(bare.statics) +
           " statics; the engine has " + std::to_string(e.physics().BodyCount()) + " and " +
           std::to_string(e.physics().StaticCount());
  return {};
}

// The contacts the engine's event pass would look at: every manifold's
// points, their child indices and distances, nothing delivered.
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

// Load and start: the previous gameplay scene is torn down, the new one
// built, and its first frame runs the start hooks (level, truck copy) and
// one physics step.
// The argument is the level (0: the first, a short meadow drive; 19: the
// last, a 4 km summit run with the most terrain and scenery to build).
void BM_BuildAndLoadGameplay(benchmark::State& state) {
  auto e = NewEngine();
  e->store().SetInt("SelectedLevel", static_cast<int32_t>(state.range(0)));
  e->LoadSceneNow("Gameplay");
  e->Frame(kFrame);
  for (auto _ : state) {
    e->LoadSceneNow("Gameplay");
    e->Frame(kFrame);
    benchmark::DoNotOptimize(gameplay::GameManager::instance);
  }
  state.counters["objects"] = e->ObjectCount();
}
BENCHMARK(BM_BuildAndLoadGameplay)->Arg(0)->Arg(19)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ReportAggregatesOnly(true);

// One frame of a running level with the truck at rest: one fixed step
// (FixedUpdate walk, pose push, Bullet, pose pull, events), Update walk,
// routines, end of frame.
void BM_GameplayFrame(benchmark::State& state) {
  auto e = RunningGameplay(static_cast<int>(state.range(0)));
  if (const std::string wrong = CheckResting(); !wrong.empty()) {
    state.SkipWithError(wrong.c_str());
    return;
  }
  const uint64_t stepsBefore = e->physics().StepCount();
  for (auto _ : state) {
    e->Frame(kFrame);
    benchmark::DoNotOptimize(e->time.frameCount);
  }
  state.counters["steps/frame"] =
      static_cast<double>(e->physics().StepCount() - stepsBefore) / static_cast<double>(state.iterations());
  state.counters["bodies"] = e->physics().BodyCount();
  state.counters["statics"] = e->physics().StaticCount();
}
BENCHMARK(BM_GameplayFrame)->Arg(0)->Arg(19)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ReportAggregatesOnly(true);

// A minute of game time in a running level, headless, as `wait 60` plays
// it: the counter is game seconds per second of one core.
void BM_HeadlessGameMinute(benchmark::State& state) {
  auto e = RunningGameplay(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (int i = 0; i < 3600; ++i) e->Frame(kFrame);
  state.counters["game_s_per_core_s"] =
      benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessGameMinute)->Arg(0)->Arg(19)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// The gameplay frame's bodies in Bullet alone, copied from the running
// scene (the argument's level, truck 0 from a fresh store):
//   - static, asleep: the ground, the played level's terrain and scenery
//     colliders, with CF_NO_CONTACT_RESPONSE for triggers (the other
//     levels are inactive and not in the world);
//   - dynamic, DISABLE_DEACTIVATION: the truck, one compound of its chassis
//     and cabin boxes around its lowered mass centre, with its mass;
//   - dynamic, asleep until touched: the obstacle's stand and crate.
// Warmed up like the gameplay frame. Timed per iteration: one
// stepSimulation(1/60, 0, 1/60) and a walk over the dispatcher's manifolds
// reading each point's child indices and distance. Not timed: the
// engine's pose push and pull, damping updates, event pairing and
// delivery, and the component walks.
void BM_BareBulletSameBodies(benchmark::State& state) {
  auto e = NewEngine();
  e->store().SetInt("SelectedLevel", static_cast<int32_t>(state.range(0)));
  e->LoadSceneNow("Gameplay");
  e->Frame(kFrame);  // the start hooks activate the level and place the truck
  auto* gm = gameplay::GameManager::instance;
  auto* level = gm && gm->levelClone ? gm->levelClone->GetComponent<gameplay::LevelManager>() : nullptr;
  if (!level || !level->playerSpawnPoint) {
    state.SkipWithError("no level started in the gameplay scene");
    return;
  }
  BareWorld bare;
  if (const std::string wrong = MirrorScene(*e, level->playerSpawnPoint->WorldPose(), bare); !wrong.empty()) {
    state.SkipWithError(wrong.c_str());
    return;
  }
  e.reset();

  const auto step = static_cast<btScalar>(kFrame);
  for (int i = 0; i < kWarmUpFrames; ++i) {
    bare.world.stepSimulation(step, 0, step);
    TouchingContacts(bare.dispatcher);
  }
  for (auto& o : bare.objects)
    if (auto* body = btRigidBody::upcast(o.get()); body && body->getLinearVelocity().length() > 0.05f) {
      state.SkipWithError("the bare truck is still moving");
      return;
    }
  int touching = 0;
  for (auto _ : state) {
    bare.world.stepSimulation(step, 0, step);
    touching = TouchingContacts(bare.dispatcher);
    benchmark::DoNotOptimize(touching);
  }
  state.counters["bodies"] = bare.bodies;
  state.counters["statics"] = bare.statics;
  state.counters["manifolds"] = bare.dispatcher.getNumManifolds();
  state.counters["contacts"] = touching;
}
BENCHMARK(BM_BareBulletSameBodies)->Arg(0)->Arg(19)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
