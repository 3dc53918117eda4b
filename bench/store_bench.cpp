// Settings store costs: a write-through SetInt (commit and sync included)
// against the same upsert in SQLite alone, write by write in turn, and a
// GetInt served from memory.
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <filesystem>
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

// The bare SQLite write: the store's table, WAL, synchronous=FULL, one
// prepared INSERT OR REPLACE committed on its own.
class BareSqlite {
 public:
  explicit BareSqlite(const fs::path& file) {
    ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
         sqlite3_exec(db,
                      "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                      "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, int_value INTEGER,"
                      " text_value TEXT);",
                      nullptr, nullptr, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO settings(key, kind, int_value, text_value) VALUES(?1, ?2, ?3, ?4)",
                            -1, &upsert, nullptr) == SQLITE_OK;
  }
  ~BareSqlite() {
    sqlite3_finalize(upsert);
    sqlite3_close(db);
  }
  BareSqlite(const BareSqlite&) = delete;
  BareSqlite& operator=(const BareSqlite&) = delete;

  bool Ok() const { return ok; }
  bool Write(int32_t value) {
    sqlite3_bind_text(upsert, 1, "Money", -1, SQLITE_STATIC);
    sqlite3_bind_int(upsert, 2, 0);
    sqlite3_bind_int(upsert, 3, value);
    sqlite3_bind_null(upsert, 4);
    const bool done = sqlite3_step(upsert) == SQLITE_DONE;
    sqlite3_reset(upsert);
    return done;
  }

 private:
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  bool ok = false;
};

double Percentile(std::vector<double> v, double share) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(std::ceil(static_cast<double>(v.size()) * share)) - 1)];
}

// A write-through SetInt (commit and sync included) against the same
// upsert in SQLite alone, on the same disk, write by write in turn, so a
// slow moment of the disk falls on both alike. Wall time: the sync waits
// on the disk, not the CPU. The benchmark's time is the store's write;
// the counters give both medians and 99th percentiles and `ratio`, store
// over bare, of the medians.
void BM_StoreWriteVsBareSqlite(benchmark::State& state) {
  TempStore temp;
  TempFolder folder;
  engine::SettingsStore* store = temp.Get();
  std::optional<BareSqlite> bare;
  if (!folder.path.empty()) bare.emplace(folder.path / "bare.db");
  if (!store || !bare || !bare->Ok()) {
    state.SkipWithError("the store or SQLite did not open its file");
    return;
  }
  using Clock = std::chrono::steady_clock;
  std::vector<double> ours, theirs;
  int32_t value = 0;
  for (auto _ : state) {
    ++value;
    const auto t0 = Clock::now();
    store->SetInt("Money", value);
    const auto t1 = Clock::now();
    const bool written = bare->Write(value);
    const auto t2 = Clock::now();
    if (!written) {
      state.SkipWithError("SQLite refused a write");
      return;
    }
    ours.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    theirs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    state.SetIterationTime(ours.back() * 1e-6);
  }
  if (ours.empty()) return;
  const double median = Percentile(ours, 0.5), bareMedian = Percentile(theirs, 0.5);
  state.counters["median_us"] = median;
  state.counters["p99_us"] = Percentile(ours, 0.99);
  state.counters["bare_median_us"] = bareMedian;
  state.counters["bare_p99_us"] = Percentile(theirs, 0.99);
  state.counters["ratio"] = bareMedian > 0.0 ? median / bareMedian : 0.0;
}
BENCHMARK(BM_StoreWriteVsBareSqlite)->UseManualTime()->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

// Adding to a coin balance the old way (a read, then a write) against the
// one-step AddInt (the write lock taken first, the value re-read under it),
// add by add in turn on the same file. Wall time, sync included; the
// benchmark's time is AddInt's, the counters both medians.
void BM_StoreAddIntVsReadAndWrite(benchmark::State& state) {
  TempStore temp;
  engine::SettingsStore* store = temp.Get();
  if (!store) {
    state.SkipWithError("the store did not open its file");
    return;
  }
  using Clock = std::chrono::steady_clock;
  std::vector<double> adds, readWrites;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    store->AddInt("TotalCash", 1);
    const auto t1 = Clock::now();
    store->SetInt("Other", store->GetInt("Other") + 1);
    const auto t2 = Clock::now();
    adds.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    readWrites.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    state.SetIterationTime(adds.back() * 1e-6);
  }
  if (adds.empty()) return;
  state.counters["add_median_us"] = Percentile(adds, 0.5);
  state.counters["read_write_median_us"] = Percentile(readWrites, 0.5);
}
BENCHMARK(BM_StoreAddIntVsReadAndWrite)->UseManualTime()->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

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
