// Web service costs: one engine frame with the web service idle and with
// 20 requests in flight (a server that takes them and never answers), and
// the time from a load to its result against our own host on loopback,
// with frames as fast as they come and at the headless pace.
#include <benchmark/benchmark.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "host/static_host.h"
#include "tests/engine/loopback_server.h"

namespace {

namespace fs = std::filesystem;
constexpr double kFrame = 1.0 / 60.0;

class Owner : public engine::ComponentOf<Owner> {};

// An engine with a handful of idle objects, log silenced.
std::unique_ptr<engine::Engine> NewEngine() {
  engine::SetLogSink({});
  auto e = std::make_unique<engine::Engine>(engine::EngineConfig{});
  for (int i = 0; i < 20; ++i) e->CreateObject("Object" + std::to_string(i)).AddComponent<Owner>();
  e->Frame(kFrame);
  return e;
}

void BM_FrameWebIdle(benchmark::State& state) {
  auto e = NewEngine();
  for (auto _ : state) e->Frame(kFrame);
}
BENCHMARK(BM_FrameWebIdle);

void BM_FrameWeb20InFlight(benchmark::State& state) {
  enginetest::SilentServer silent;
  auto e = NewEngine();
  e->web.transferTimeout = 3600;
  e->web.connectTimeout = 3600;
  Owner& owner = e->CreateObject("Requests").AddComponent<Owner>();
  for (int i = 0; i < 20; ++i)
    e->web.Get(owner, engine::WebKind::Text, silent.Url("/r" + std::to_string(i)), [](const engine::WebResponse&) {});
  for (int i = 0; i < 10; ++i) e->Frame(kFrame);  // connected and waiting
  for (auto _ : state) e->Frame(kFrame);
  state.counters["in_flight"] = e->web.InFlight();
  e->web.CancelOwnedBy(&owner);
}
BENCHMARK(BM_FrameWeb20InFlight);

// Our own host serving a text file and a 256x256 picture from a temp folder.
struct Hosted {
  fs::path root = fs::temp_directory_path() / ("haulway-web-bench-" + std::to_string(::getpid()));
  std::unique_ptr<host::StaticHost> server;
  Hosted() {
    fs::create_directories(root / "Ad_Refresh_Rates" / "com.haulway.truckgame");
    std::ofstream(root / "Ad_Refresh_Rates" / "com.haulway.truckgame" / "refreshRate.txt") << "30\n";
    std::vector<unsigned char> rgba(256 * 256 * 4, 200);
    stbi_write_png((root / "creative.png").string().c_str(), 256, 256, 4, rgba.data(), 256 * 4);
    server = std::make_unique<host::StaticHost>(root);
    server->keepAliveSeconds = 0;
    server->Start();
  }
  ~Hosted() {
    server.reset();
    fs::remove_all(root);
  }
};

// Arguments: picture (0 text, 1 picture), pace (0 frames back to back, 1 headless: frames wait up to 1/60 s).
void BM_LoadToResult(benchmark::State& state) {
  Hosted hosted;
  auto e = NewEngine();
  e->web.baseUrl = hosted.server->BaseUrl();
  if (state.range(1)) e->web.pollWait = kFrame;
  Owner& owner = e->CreateObject("Loader").AddComponent<Owner>();
  const engine::WebKind kind = state.range(0) ? engine::WebKind::Picture : engine::WebKind::Text;
  const std::string url =
      e->web.ServiceUrl(state.range(0) ? "creative.png" : "Ad_Refresh_Rates/com.haulway.truckgame/refreshRate.txt");
  long frames = 0, failures = 0;
  for (auto _ : state) {
    std::optional<engine::WebResult> result;
    e->web.Get(owner, kind, url, [&](const engine::WebResponse& r) { result = r.result; });
    while (!result) {
      e->Frame(kFrame);
      ++frames;
    }
    failures += *result != engine::WebResult::Success;
  }
  state.counters["frames_per_load"] = benchmark::Counter(static_cast<double>(frames) / state.iterations());
  state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(BM_LoadToResult)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"picture", "headless"})->Unit(benchmark::kMillisecond);

}  // namespace
