// Sound device costs on real OpenAL Soft (its "null" backend mixes and
// throws the sound away, so no sound card is needed): one Sync() over the
// running gameplay scene, the engine's component walk alone for
// comparison, and loading every game clip.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>

#include "engine/audio_source.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "runtime/audio/audio_device.h"
#include "scenes/scenes.h"

namespace {

std::unique_ptr<runtime::AudioDevice> NullOutput() {
  ::setenv("ALSOFT_DRIVERS", "null", 1);  // read when the first device opens
  return runtime::AudioDevice::OpenDefault();
}

std::unique_ptr<engine::Engine> Gameplay() {
  engine::SetLogSink({});
  auto e = std::make_unique<engine::Engine>();
  scenes::RegisterAll(*e);
  e->LoadSceneNow("Gameplay");
  for (int i = 0; i < 60; ++i) e->Frame(1.0 / 60.0);
  return e;
}

void BM_AudioSyncGameplayFrame(benchmark::State& state) {
  auto device = NullOutput();
  if (!device->Audible()) return state.SkipWithError("no OpenAL null backend");
  auto e = Gameplay();
  device->Preload();
  for (auto _ : state) device->Sync(*e);
  state.counters["sources"] = static_cast<double>(e->Enlisted<engine::AudioSource>().size());
}
BENCHMARK(BM_AudioSyncGameplayFrame);

void BM_AudioPreloadGameClips(benchmark::State& state) {
  for (auto _ : state) {
    auto device = NullOutput();
    if (!device->Audible()) return state.SkipWithError("no OpenAL null backend");
    device->Preload();
  }
}
BENCHMARK(BM_AudioPreloadGameClips)->Unit(benchmark::kMillisecond);

}  // namespace
