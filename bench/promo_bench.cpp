// Cross-promotion rotation pass costs over a 10,000-game catalogue: the
// first pass (the catalogue read in, the list kept, the first games'
// hidden picture holders made and their downloads handed to the web
// service) and a pass that walks over 9,999 games already shown to the
// last one. The store lives in memory, so this is the pass's own work; the
// log is silenced. Then a game's frames and memory with a 100,000-line
// catalogue on a loopback server against a short one (PROMO_BENCH_ROUNDS=1
// prints each round, PROMO_BENCH_LOG=1 writes the log to stderr).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <utility>
#include <vector>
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

// A 100,000-line catalogue from a real loopback server against a short
// one (eight lines, as the game ships), a pass a second, with pictures
// fetched, over 20 s of game time each, alternating: the game frames'
// worst and median times, the worst once the first pass is done, and the
// resident memory the game holds at the end and at its peak over what it
// held before the catalogue object was made. Each run is a game process of
// its own (forked, the servers staying behind in this one), as a player's
// game would be. Counters are medians over the rounds.
struct CatalogueRun {
  double worstMs = 0, medianMs = 0, worstAfterFirstPassMs = 0, residentGrowthMiB = 0, peakGrowthMiB = 0;
};

// A "VmRSS:"-like line of /proc/self/status in MiB.
double StatusMiB(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024.0;
  return 0;
}

CatalogueRun RunCatalogue(const std::string& baseUrl) {
  CatalogueRun run;
  engine::Engine e;
  e.platform.packageId = "me";
  e.web.baseUrl = baseUrl;
  const double residentBefore = StatusMiB("VmRSS:");
  e.BuildNow(scenes::BuildCrossPromo);
  promo::CrossPromo::i->selectCategory = promo::CrossPromo::Category::Simulation;
  std::vector<double> frames;
  for (int frame = 0; frame < 20 * 60; ++frame) {
    const bool passedBefore = !promo::CrossPromo::i->allAppPackages.empty();
    const auto begin = std::chrono::steady_clock::now();
    e.Frame(1.0 / 60.0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    frames.push_back(ms);
    run.worstMs = std::max(run.worstMs, ms);
    if (passedBefore) run.worstAfterFirstPassMs = std::max(run.worstAfterFirstPassMs, ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the server's real time to answer
  }
  run.residentGrowthMiB = StatusMiB("VmRSS:") - residentBefore;
  run.peakGrowthMiB = StatusMiB("VmHWM:") - residentBefore;
  std::nth_element(frames.begin(), frames.begin() + frames.size() / 2, frames.end());
  run.medianMs = frames[frames.size() / 2];
  return run;
}

std::optional<CatalogueRun> RunCatalogueInAProcess(const std::string& baseUrl) {
  int result[2];
  if (::pipe(result) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(result[0]);
    // PROMO_BENCH_LOG=1: the log written to stderr as the desktop game has it (every line a write).
    if (std::getenv("PROMO_BENCH_LOG")) engine::SetLogSink(engine::StderrSink());
    const CatalogueRun run = RunCatalogue(baseUrl);
    const bool sent = ::write(result[1], &run, sizeof run) == static_cast<ssize_t>(sizeof run);
    ::_exit(sent ? 0 : 1);
  }
  ::close(result[1]);
  CatalogueRun run;
  const bool got = child > 0 && ::read(result[0], &run, sizeof run) == static_cast<ssize_t>(sizeof run);
  ::close(result[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  if (!got) return std::nullopt;
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_PromoLongCatalogueFrames(benchmark::State& state) {
  engine::SetLogSink({});
  const fs::path root = fs::temp_directory_path() / ("haulway-promo-bench-" + std::to_string(::getpid()));
  const auto serve = [&](const std::string& name, const std::string& catalogue) {
    fs::create_directories(root / name / "promo" / "games");
    std::ofstream(root / name / "promo" / "settings.txt") << "1";
    std::ofstream(root / name / "promo" / "catalogue.txt") << catalogue;
    for (int n = 0; n < 40; ++n)  // pictures for the games that come round in 20 s (a creative the build drew)
      fs::copy_file(fs::path(HAULWAY_AD_CREATIVE_DIR) / "banner_depot.png", root / name / "promo" / "games" / ("com.example.game" + std::to_string(n) + "_4"),
                    fs::copy_options::overwrite_existing);
    auto host = std::make_unique<host::StaticHost>(root / name);
    host->keepAliveSeconds = 0;
    return host;
  };
  std::string longCatalogue = "me_4";
  for (int n = 0; n < 100000; ++n) longCatalogue += "\ncom.example.game" + std::to_string(n) + "_4";
  std::string shortCatalogue = "me_4";
  for (int n = 0; n < 7; ++n) shortCatalogue += "\ncom.example.game" + std::to_string(n) + (n < 3 ? "_4" : "_3");
  auto longHost = serve("long", longCatalogue);
  auto shortHost = serve("short", shortCatalogue);
  if (!longHost->Start() || !shortHost->Start()) {
    state.SkipWithError("no loopback host");
    return;
  }
  std::map<std::string, std::vector<double>> figures;
  for (auto _ : state) {
    for (int round = 0; round < 3; ++round) {
      for (const auto& [name, host] : {std::pair{"short", shortHost.get()}, std::pair{"long", longHost.get()}}) {
        const std::optional<CatalogueRun> ran = RunCatalogueInAProcess(host->BaseUrl());
        if (!ran) {
          state.SkipWithError("a run's process did not report");
          return;
        }
        const CatalogueRun& run = *ran;
        const std::string prefix = std::string(name) + "_";
        figures[prefix + "worst_frame_ms"].push_back(run.worstMs);
        figures[prefix + "median_frame_ms"].push_back(run.medianMs);
        figures[prefix + "worst_after_first_pass_ms"].push_back(run.worstAfterFirstPassMs);
        figures[prefix + "resident_growth_mib"].push_back(run.residentGrowthMiB);
        figures[prefix + "peak_growth_mib"].push_back(run.peakGrowthMiB);
        if (std::getenv("PROMO_BENCH_ROUNDS"))
          std::fprintf(stderr, "%s: worst %.2f ms, median %.3f ms, after first pass %.2f ms, resident +%.1f MiB, peak +%.1f MiB\n",
                       name, run.worstMs, run.medianMs, run.worstAfterFirstPassMs, run.residentGrowthMiB, run.peakGrowthMiB);
      }
    }
  }
  for (const auto& [name, values] : figures) state.counters[name] = Median(values);
  longHost->Stop();
  shortHost->Stop();
  fs::remove_all(root);
  engine::SetLogSink(engine::StderrSink());
}
BENCHMARK(BM_PromoLongCatalogueFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
