// Settings store costs: a write-through SetInt (commit and sync included)
// and a GetInt served from memory.
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/settings_store.h"

namespace {

namespace fs = std::filesystem;

// A store file in its own temporary folder, removed afterwards.
class TempStore {
 public:
  TempStore() {
    std::string pattern = (fs::temp_directory_path() / "haulway-store-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    folder = pattern;
    store.emplace(folder / "settings.db");
  }
  ~TempStore() {
    store.reset();
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
  }
  TempStore(const TempStore&) = delete;
  TempStore& operator=(const TempStore&) = delete;

  // Null when there is no file to write through to.
  engine::SettingsStore* Get() { return store && store->Persistent() ? &*store : nullptr; }

 private:
  fs::path folder;
  std::optional<engine::SettingsStore> store;
};

// Wall time: the sync of each commit waits on the disk, not the CPU.
void BM_StoreWriteInt(benchmark::State& state) {
  TempStore temp;
  engine::SettingsStore* store = temp.Get();
  if (!store) {
    state.SkipWithError("the store did not open its file");
    return;
  }
  int32_t value = 0;
  for (auto _ : state) store->SetInt("Money", ++value);
}
BENCHMARK(BM_StoreWriteInt)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// A store the size of a long career, so the lookup walks a real map.
void BM_StoreReadInt(benchmark::State& state) {
  engine::SettingsStore store;
  for (int i = 0; i < 500; ++i) store.SetInt("VehicleLock" + std::to_string(i), i);
  const std::string key = "VehicleLock250";
  for (auto _ : state) benchmark::DoNotOptimize(store.GetInt(key));
}
BENCHMARK(BM_StoreReadInt)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
