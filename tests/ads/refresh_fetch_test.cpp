// The refresh-rate fetch over real HTTP: the body decides whether the ad
// networks start, and with which period.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "ads/ads_inapp_manager.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "tests/ads/fake_sdk.h"

namespace {

// Runs one real server, engine and ads manager per case, with fake ad networks that count their
// starts. Frames run until the server has seen the request, then for a while longer so the answer
// can be acted on. The start counts and the manager's rate are checked last.
TEST(RefreshRateFetch, TheServedBodyDecidesWhetherTheNetworksStart) {
  // A trailing newline is accepted, but "4.5" is refused, not cut to 4. A good body counts only
  // with status 200, and a refused answer leaves the rate at 30.
  struct Case {
    int status;
    const char* body;
    bool starts;
    int32_t rate;
  } cases[] = {
      {200, "45", true, 45},  {200, "45\n", true, 45}, {200, "4.5", false, 30}, {200, "", false, 30},
      {200, "<!DOCTYPE html><html><body>Not here</body></html>", false, 30}, {404, "45", false, 30},
      {500, "45", false, 30},
  };
  engine::SetLogSink({});
  for (const Case& c : cases) {
    httplib::Server server;
    std::string asked;
    server.Get(R"(/(.*))", [&](const httplib::Request& req, httplib::Response& res) {
      asked = req.path;
      res.status = c.status;
      res.set_content(c.body, "text/plain");
    });
    // Bound before the thread starts, so the port is known when the base address is built.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    {
      // The fakes are declared before the engine, so they outlive it, and both are gone before the
      // server stops.
      adfake::FakeSdk sdk;
      engine::Engine e;
      e.web.baseUrl = "http://127.0.0.1:" + std::to_string(port);
      ads::AdsInappManager* m = nullptr;
      e.BuildNow([&](engine::Engine& en) { m = &en.CreateObject("AdsInappManager").AddComponent<ads::AdsInappManager>(); });
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (asked.empty() && std::chrono::steady_clock::now() < limit) {
        e.Frame(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      // The request's arrival does not mean the answer was handled; checking at once could pass
      // the "does not start" cases too early.
      for (int i = 0; i < 60; ++i) {
        e.Frame(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_EQ(asked, "/Ad_Refresh_Rates/com.haulway.truckgame/refreshRate.txt");
      EXPECT_EQ(sdk.a.initCalls, c.starts ? 1 : 0) << c.body;
      EXPECT_EQ(sdk.b.initCalls, c.starts ? 1 : 0) << c.body;
      EXPECT_EQ(m->interRefreshRate, c.rate) << c.body;
    }
    // Makes the listening call return; without it the join would wait forever.
    server.stop();
    thread.join();
  }
  engine::SetLogSink(engine::StderrSink());
}

}  // namespace
