// Settings store costs: a write-through SetInt (commit and sync included),
// against the same upsert in SQLite alone, and a GetInt served from memory.
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// A temporary folder of its own, removed afterwards.
struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "haulway-sqlite-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

// Times every write on its own (wall time: the sync of each commit waits on
// the disk, not the CPU) and reports the median and 99th percentile per write.
void TimeWrites(benchmark::State& state, const std::function<void(int32_t)>& write) {
  std::vector<double> micros;
  int32_t value = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    write(++value);
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - begin;
    state.SetIterationTime(took.count() * 1e-6);
    micros.push_back(took.count());
  }
  std::sort(micros.begin(), micros.end());
  if (micros.empty()) return;
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, static_cast<size_t>(std::ceil(micros.size() * 0.99)) - 1)];
}

void BM_StoreWriteInt(benchmark::State& state) {
  TempStore temp;
  engine::SettingsStore* store = temp.Get();
  if (!store) {
    state.SkipWithError("the store did not open its file");
    return;
  }
  TimeWrites(state, [&](int32_t value) { store->SetInt("Money", value); });
}
BENCHMARK(BM_StoreWriteInt)->UseManualTime()->MinTime(1.0)->Repetitions(3)->ReportAggregatesOnly(true);

// The same write in SQLite alone: the store's table, WAL, synchronous=FULL,
// one prepared INSERT OR REPLACE committed on its own.
void BM_BareSqliteUpsert(benchmark::State& state) {
  TempFolder folder;
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  const bool ok =
      !folder.path.empty() && sqlite3_open((folder.path / "bare.db").c_str(), &db) == SQLITE_OK &&
      sqlite3_exec(db,
                   "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                   "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, int_value INTEGER,"
                   " text_value TEXT);",
                   nullptr, nullptr, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO settings(key, kind, int_value, text_value) VALUES(?1, ?2, ?3, ?4)",
                         -1, &upsert, nullptr) == SQLITE_OK;
  if (ok)
    TimeWrites(state, [&](int32_t value) {
      sqlite3_bind_text(upsert, 1, "Money", -1, SQLITE_STATIC);
      sqlite3_bind_int(upsert, 2, 0);
      sqlite3_bind_int(upsert, 3, value);
      sqlite3_bind_null(upsert, 4);
      sqlite3_step(upsert);
      sqlite3_reset(upsert);
    });
  else
    state.SkipWithError("SQLite did not open its file");
  sqlite3_finalize(upsert);
  sqlite3_close(db);
}
BENCHMARK(BM_BareSqliteUpsert)->UseManualTime()->MinTime(1.0)->Repetitions(3)->ReportAggregatesOnly(true);

// A store the size of a long career, so the lookup walks a real map.
void BM_StoreReadInt(benchmark::State& state) {
  engine::SettingsStore store;
  for (int i = 0; i < 500; ++i) store.SetInt("VehicleLock" + std::to_string(i), i);
  const std::string key = "VehicleLock250";
  for (auto _ : state) benchmark::DoNotOptimize(store.GetInt(key));
}
BENCHMARK(BM_StoreReadInt)->Repetitions(5)->ReportAggregatesOnly(true);

// The same read from a store with a file behind it: the read also asks
// whether another game on the same folder has committed since.
void BM_StoreReadIntWithFile(benchmark::State& state) {
  TempStore temp;
  engine::SettingsStore* store = temp.Get();
  if (!store) {
    state.SkipWithError("the store did not open its file");
    return;
  }
  {
    const engine::SettingsStore::Batch batch(*store);
    for (int i = 0; i < 500; ++i) store->SetInt("VehicleLock" + std::to_string(i), i);
  }
  const std::string key = "VehicleLock250";
  for (auto _ : state) benchmark::DoNotOptimize(store->GetInt(key));
}
BENCHMARK(BM_StoreReadIntWithFile)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
