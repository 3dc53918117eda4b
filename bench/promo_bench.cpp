// Cross-promotion rotation pass costs over a 10,000-game catalogue: the
// first pass (the list kept, 10,000 hidden picture holders made and their
// downloads handed to the web service) and a pass that walks over 9,999
// games already shown to the last one. The store lives in memory, so this
// is the pass's own work; the log is silenced.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/settings_keys.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "host/static_host.h"
#include "promo/cross_promo.h"
#include "scenes/services.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGames = 10000;

std::string Catalogue() {
  std::string text;
  for (int n = 0; n < kGames; ++n) text += (n ? "\ncom.example.game" : "com.example.game") + std::to_string(n) + "_4";
  return text;
}

void BM_PromoFirstPass(benchmark::State& state) {
  engine::SetLogSink({});
  const std::string catalogue = Catalogue();
  for (auto _ : state) {
    state.PauseTiming();
    {
      engine::Engine e;
      e.platform.packageId = "me";
      e.BuildNow(scenes::BuildCrossPromo);
      promo::CrossPromo::i->downloadedString = catalogue;
      state.ResumeTiming();
      promo::CrossPromo::i->ProcessTextData();
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  engine::SetLogSink(engine::StderrSink());
}
BENCHMARK(BM_PromoFirstPass)->Unit(benchmark::kMillisecond);

void BM_PromoWalkOverShownGames(benchmark::State& state) {
  engine::SetLogSink({});
  engine::Engine e;
  e.platform.packageId = "me";
  e.BuildNow(scenes::BuildCrossPromo);
  promo::CrossPromo& cp = *promo::CrossPromo::i;
  cp.downloadedString = Catalogue();
  cp.ProcessTextData();  // the first pass: holders made
  for (auto _ : state) {
    state.PauseTiming();
    for (int n = 0; n < kGames - 1; ++n) e.store().SetInt(core::keys::CrossPromoMark("com.example.game" + std::to_string(n)), 1);
    e.store().SetInt(core::keys::CrossPromoMark("com.example.game9999"), 0);
    e.store().SetInt(core::keys::GameToShow, 0);
    state.ResumeTiming();
    cp.ProcessTextData();
  }
  engine::SetLogSink(engine::StderrSink());
}
BENCHMARK(BM_PromoWalkOverShownGames)->Unit(benchmark::kMillisecond);

// A 100,000-line catalogue from a real loopback server, a pass a second,
// with its pictures fetched: the longest frame's game work (the first pass
// included) and the frames after it, over 20 s of game time.
void BM_PromoLongCatalogueFrames(benchmark::State& state) {
  engine::SetLogSink({});
  const fs::path root = fs::temp_directory_path() / ("haulway-promo-bench-" + std::to_string(::getpid()));
  std::string catalogue = "me_4";
  for (int n = 0; n < 100000; ++n) catalogue += "\ncom.example.game" + std::to_string(n) + "_4";
  fs::create_directories(root / "promo" / "games");
  std::ofstream(root / "promo" / "settings.txt") << "1";
  std::ofstream(root / "promo" / "catalogue.txt") << catalogue;
  host::StaticHost server(root);
  server.keepAliveSeconds = 0;
  if (!server.Start()) {
    state.SkipWithError(server.error.c_str());
    return;
  }
  // Resident memory in MiB, from /proc.
  const auto residentMiB = [] {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1 << 20);
  };
  for (auto _ : state) {
    const double residentBefore = residentMiB();
    engine::Engine e;
    e.platform.packageId = "me";
    e.web.baseUrl = server.BaseUrl();
    e.BuildNow(scenes::BuildCrossPromo);
    promo::CrossPromo::i->selectCategory = promo::CrossPromo::Category::Simulation;
    double longest = 0, later = 0;
    for (int frame = 0; frame < 20 * 60; ++frame) {
      const bool passedBefore = !promo::CrossPromo::i->allAppPackages.empty();
      const auto begin = std::chrono::steady_clock::now();
      e.Frame(1.0 / 60.0);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
      longest = std::max(longest, ms);
      if (passedBefore) later = std::max(later, ms);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the server's real time to answer
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["longest_after_first_pass_ms"] = later;
    state.counters["resident_growth_mib"] = residentMiB() - residentBefore;
  }
  server.Stop();
  fs::remove_all(root);
  engine::SetLogSink(engine::StderrSink());
}
BENCHMARK(BM_PromoLongCatalogueFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
