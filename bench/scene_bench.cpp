// Scene costs: loading and starting the gameplay scene, one running frame
// of it, and that frame against the same world stepped by Bullet alone
// (bench/bare_world.h), so the engine's share of a frame can be read off.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/bare_world.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics_world.h"
#include "engine/rigid_body.h"
#include "engine/settings_store.h"
#include "gameplay/game_manager.h"
#include "gameplay/level_manager.h"
#include "scenes/scenes.h"
#include "vehicle/vehicle_controller.h"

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
  // Not the game's speed: the README's `wait 600` figure is the whole process.
  state.SetLabel("running level only: process start-up, scene build and services left out");
}
BENCHMARK(BM_HeadlessGameMinute)->Arg(0)->Arg(19)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// The gameplay frame against the honest bare world: after the warm-up
// the engine's Bullet world is copied object by object and the truck
// rigged on the copied chassis (bench/bare_world.h); then both are stepped
// alternately, frame by frame, the bare truck taking the commands the
// engine's truck used. After a second of that both must still hold the
// same world (chassis height, springs, manifolds, sleepers), or the
// benchmark fails. Timed per frame: the engine's whole frame, and the bare
// world's vehicle work, step and contact walk. Reported: the engine frame
// (the benchmark's time), `bare_us`, both medians and `ratio` (engine /
// bare, of the medians, which the machine's other work moves least).
// Out of line, so that a profiler counts each world's timed frames apart:
//   valgrind --tool=callgrind --toggle-collect='*TimedEngineFrame*' --toggle-collect='*TimedBareFrame*'
[[gnu::noinline]] void TimedEngineFrame(engine::Engine& e) { e.Frame(kFrame); }
[[gnu::noinline]] void TimedBareFrame(bench::BareWorld& bare, bench::BareVehicle& truck, const vehicle::VehicleController& from) {
  truck.Step(from, static_cast<float>(kFrame));
  bare.Step(kFrame);
}

void BM_GameplayFrameVsBareBullet(benchmark::State& state) {
  auto e = RunningGameplay(static_cast<int>(state.range(0)));
  if (const std::string wrong = CheckResting(); !wrong.empty()) {
    state.SkipWithError(wrong.c_str());
    return;
  }
  auto* truck = Truck() ? Truck()->gameObject().GetComponent<vehicle::VehicleController>() : nullptr;
  bench::BareWorld bare;
  bench::BareVehicle bareTruck;
  std::string wrong = truck ? bare.CopyFrom(e->physics().World()) : "the truck has no controller";
  if (wrong.empty()) wrong = bareTruck.Rig(bare, *truck);
  const auto frameBoth = [&] {
    e->Frame(kFrame);
    bareTruck.Step(*truck, static_cast<float>(kFrame));
    bare.Step(kFrame);
  };
  if (wrong.empty()) {
    for (int i = 0; i < 60; ++i) frameBoth();
    wrong = bench::Disagreement(e->physics().World(), *truck, bare, bareTruck);
  }
  if (!wrong.empty()) {
    state.SkipWithError(("the bare world is not the same work: " + wrong).c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    TimedEngineFrame(*e);
    const auto t1 = Clock::now();
    TimedBareFrame(bare, bareTruck, *truck);
    const auto t2 = Clock::now();
    ours.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    theirs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    state.SetIterationTime(ours.back() * 1e-6);
  }
  if (const std::string drifted = bench::Disagreement(e->physics().World(), *truck, bare, bareTruck); !drifted.empty()) {
    state.SkipWithError(("the worlds drifted apart: " + drifted).c_str());
    return;
  }
  const auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const double engineUs = median(ours), bareUs = median(theirs);
  state.counters["engine_us"] = engineUs;
  state.counters["bare_us"] = bareUs;
  state.counters["ratio"] = bareUs > 0.0 ? engineUs / bareUs : 0.0;
  state.counters["objects"] = bare.World().getNumCollisionObjects();
  state.counters["manifolds"] = bare.Dispatcher().getNumManifolds();
}
BENCHMARK(BM_GameplayFrameVsBareBullet)->Arg(0)->Arg(9)->Arg(19)->UseManualTime()->Iterations(20000)
    ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
