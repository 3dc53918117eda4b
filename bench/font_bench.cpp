// Start-up font work: baking the atlas from the TrueType files, against
// reading the atlas the build baked.
#include <benchmark/benchmark.h>

#include "engine/log.h"
#include "runtime/render/font.h"

namespace {

void BM_FontBakeFromTrueType(benchmark::State& state) {
  for (auto _ : state) {
    runtime::Font font;
    if (!font.Load(HAULWAY_FONT_DIR "/DejaVuSans.ttf", HAULWAY_FONT_DIR "/DejaVuSans-Bold.ttf"))
      state.SkipWithError("the fonts cannot be read");
    benchmark::DoNotOptimize(font.atlas.data());
  }
}
BENCHMARK(BM_FontBakeFromTrueType)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_FontReadBakedAtlas(benchmark::State& state) {
  for (auto _ : state) {
    runtime::Font font;
    if (!font.Read(HAULWAY_FONT_ATLAS)) state.SkipWithError("no baked atlas");
    benchmark::DoNotOptimize(font.atlas.data());
  }
}
BENCHMARK(BM_FontReadBakedAtlas)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
