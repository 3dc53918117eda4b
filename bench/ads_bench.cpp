// The house network: time from a load to "loaded" against a loopback host
// (the fill, then its creative picture, both over real HTTP, frames of the
// engine polling between).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "ads/adnet/house_ads.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace {

// Argument 0: a full-screen creative (1280x720); 1: a banner strip (640x100).
void BM_HouseAdLoadToLoaded(benchmark::State& state) {
  engine::SetLogSink({});
  std::ifstream in(state.range(0) == 0 ? HAULWAY_AD_CREATIVE_DIR "/interstitial_sunset.png"
                                       : HAULWAY_AD_CREATIVE_DIR "/banner_depot.png",
                   std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  httplib::Server server;
  server.Get("/ads/a/interstitial/bench.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"creative": "creatives/sunset.png", "closeSeconds": 3})", "application/json");
  });
  server.Get("/ads/creatives/sunset.png",
             [&png](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
  server.set_tcp_nodelay(true);  // as our own host sends: no Nagle's wait for the ack
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  {
    engine::Engine e;
    e.web.baseUrl = "http://127.0.0.1:" + std::to_string(port);
    adnet::HouseAds* house = nullptr;
    e.BuildNow([&](engine::Engine& en) { house = &en.CreateObject("HouseAds").AddComponent<adnet::HouseAds>(); });
    e.Frame(1.0 / 60.0);
    for (auto _ : state) {
      auto ad = house->CreateInterstitialAd("bench");
      bool failed = false;
      ad->OnAdFailedToLoad += [&](adnet::Sender, const adnet::AdError&) { failed = true; };
      ad->LoadAd({});
      while (!ad->IsLoaded() && !failed) e.Frame(1.0 / 60.0);
      if (failed) state.SkipWithError("no fill");
    }
  }
  server.stop();
  thread.join();
  engine::SetLogSink(engine::StderrSink());
}
BENCHMARK(BM_HouseAdLoadToLoaded)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
