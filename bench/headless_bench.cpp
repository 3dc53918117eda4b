// Headless play speed: one minute of game time on the longest level with the
// autopilot driving, as the levels test plays it. The figure to read is
// game_min_per_cpu_s: minutes of game time one core plays in a second (the
// levels test wants well over one). The scene build is left out.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/settings_keys.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "gameplay/autopilot.h"
#include "scenes/game_start.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kMinute = 3600;  // frames

void BM_HeadlessMinuteWithAutopilot(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  double gameSeconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    engine::SetLogSink({});
    auto e = std::make_unique<engine::Engine>(engine::EngineConfig{});
    e->store().SetInt(core::keys::TotalCash, 5000);
    scenes::StartGame(*e, level - 1, 0);
    gameplay::Autopilot pilot(*e);
    state.ResumeTiming();
    for (int i = 0; i < kMinute && !pilot.Finished(); ++i) {
      pilot.Apply();
      e->Frame(kFrame);
      gameSeconds += kFrame;
    }
    state.PauseTiming();
    e.reset();
    state.ResumeTiming();
  }
  state.counters["game_min_per_cpu_s"] = benchmark::Counter(gameSeconds / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessMinuteWithAutopilot)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
