// Cost of one truck's physics step on a terrain height field: one engine
// frame with only the terrain and the truck (vehicle package, physics
// world, the truck's components) against the same world and raycast
// vehicle in Bullet alone, both driving circles over the same hills.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/bare_world.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics_world.h"
#include "engine/terrain.h"
#include "engine/terrain_collider.h"
#include "scenes/scene_parts.h"
#include "scenes/trucks.h"
#include "vehicle/vehicle_controller.h"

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

// Steps the engine's truck and its bare copy (bench/bare_world.h: the
// world copied once the truck has settled, the raycast vehicle rigged as
// the vehicle package rigs it) alternately, step by step, the copy taking
// the drive, brake and steering the engine's truck used. A second into the
// drive both must still agree, or the benchmark fails. Timed: the engine's
// frame (the benchmark's time) and the bare vehicle work and step
// (`bare_us`), both medians; `ratio` is engine / bare of the medians.
void BM_VehicleStepVsBareBullet(benchmark::State& state) {
  EngineTruck ours;
  bench::BareWorld bare;
  bench::BareVehicle bareTruck;
  std::string wrong = bare.CopyFrom(ours.e.physics().World());
  if (wrong.empty()) wrong = bareTruck.Rig(bare, *ours.vehicle);
  const auto stepBare = [&] {
    bareTruck.Step(*ours.vehicle, static_cast<float>(kStep));
    bare.Step(kStep);
  };
  if (wrong.empty()) {
    for (int i = 0; i < 60; ++i) {
      ours.Step();
      stepBare();
    }
    wrong = bench::Disagreement(ours.e.physics().World(), *ours.vehicle, bare, bareTruck);
  }
  if (!wrong.empty()) {
    state.SkipWithError(("the bare truck is not the same work: " + wrong).c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  std::vector<double> engineUs, bareUs;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ours.Step();
    const auto t1 = Clock::now();
    stepBare();
    const auto t2 = Clock::now();
    engineUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    bareUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    state.SetIterationTime(engineUs.back() * 1e-6);
  }
  const auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const double a = median(engineUs), b = median(bareUs);
  state.counters["engine_us"] = a;
  state.counters["bare_us"] = b;
  state.counters["ratio"] = b > 0.0 ? a / b : 0.0;
}
BENCHMARK(BM_VehicleStepVsBareBullet)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
