// Cross-promotion rotation pass costs over a 10,000-game catalogue: the
// first pass (the list kept, 10,000 hidden picture holders made and their
// downloads handed to the web service) and a pass that walks over 9,999
// games already shown to the last one. The store lives in memory, so this
// is the pass's own work; the log is silenced.
#include <benchmark/benchmark.h>

#include <string>

#include "core/settings_keys.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "promo/cross_promo.h"
#include "scenes/services.h"

namespace {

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

}  // namespace
