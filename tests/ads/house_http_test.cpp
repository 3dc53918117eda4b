// The house network over real HTTP, against a cpp-httplib server on
// 127.0.0.1 that the test starts: a fill and its creative make a loaded
// ad; a missing fill, a body that is not a fill, a creative that does not
// decode or that points outside the ads folder are no-fills, and so is one
// that never comes (the transfer time-out); a slow one keeps frames
// running meanwhile. An id with '/', '?', '&', '#' and ".." in it stays
// one path segment. A fill naming several creatives shows them in turn.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <stb/stb_image_write.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "ads/adnet/house_ads.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace {

std::string Png() {
  std::string out;
  const unsigned char pixels[4 * 4 * 4] = {};
  stbi_write_png_to_func([](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
                         &out, 4, 4, 4, pixels, 16);
  return out;
}

class HouseOverHttp : public ::testing::Test {
 protected:
  httplib::Server server;
  std::thread thread;
  std::mutex mutex;
  std::vector<std::string> paths;  // decoded request paths, as the server saw them
  std::vector<std::string> clicks;  // served as the fills "click<i>", set before a load
  engine::Engine e;
  adnet::HouseAds* house = nullptr;

  HouseOverHttp() {
    engine::SetLogSink({});
    const std::string fill = R"({"creative": "creatives/pic.png", "click": "https://haulway.example/x", "closeSeconds": 2})";
    server.Get(R"(/(.*))", [this, fill](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex);
        paths.push_back(req.path);
      }
      const std::string& p = req.path;
      if (p == "/ads/a/interstitial/good.json" || p == "/ads/a/interstitial/a%2Fb%3Fc%26d%23e..%2F..json")
        res.set_content(fill, "application/json");
      else if (p.starts_with("/ads/a/interstitial/click")) {
        const size_t i = std::stoul(p.substr(std::string("/ads/a/interstitial/click").size()));
        std::lock_guard lock(mutex);
        res.set_content(nlohmann::json{{"creative", "creatives/pic.png"}, {"click", clicks.at(i)}}.dump(),
                        "application/json");
      } else if (p == "/ads/a/interstitial/rotating.json")
        res.set_content(R"({"creatives": ["creatives/pic.png", "../../x.png", "creatives/pic2.png"], "creative": "creatives/garbage.png"})",
                        "application/json");
      else if (p == "/ads/a/interstitial/html.json")
        res.set_content("<html><body>Bad Gateway</body></html>", "text/html");
      else if (p == "/ads/a/interstitial/badpicture.json")
        res.set_content(R"({"creative": "creatives/garbage.png"})", "application/json");
      else if (p == "/ads/a/interstitial/climbing.json")
        res.set_content(R"({"creative": "../../Ad_Refresh_Rates/x.png"})", "application/json");
      else if (p == "/ads/a/interstitial/slow.json" || p == "/ads/a/interstitial/silent.json") {
        std::this_thread::sleep_for(p == "/ads/a/interstitial/slow.json" ? std::chrono::milliseconds(300)
                                                                         : std::chrono::milliseconds(2500));
        res.set_content(fill, "application/json");
      } else if (p == "/ads/creatives/pic.png" || p == "/ads/creatives/pic2.png")
        res.set_content(Png(), "image/png");
      else if (p == "/ads/creatives/garbage.png")
        res.set_content("this is not a picture", "image/png");
      else
        res.status = 404;
    });
    server.set_keep_alive_max_count(1);  // a stop does not wait out a kept-alive connection
    const int port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    e.web.baseUrl = "http://127.0.0.1:" + std::to_string(port);
    e.BuildNow([this](engine::Engine& en) { house = &en.CreateObject("HouseAds").AddComponent<adnet::HouseAds>(); });
    e.Frame(1.0 / 60.0);
  }
  ~HouseOverHttp() override {
    server.stop();
    thread.join();
    engine::SetLogSink(engine::StderrSink());
  }
  // Frames run until `done`, at most a few seconds of real time.
  bool RunUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < limit) {
      e.Frame(1.0 / 60.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
};

TEST_F(HouseOverHttp, AFillAndItsCreativeLoadEverythingElseIsANoFill) {
  struct Case {
    const char* id;
    bool loads;
  } cases[] = {{"good", true}, {"missing", false}, {"html", false}, {"badpicture", false}, {"climbing", false},
               {"a/b?c&d#e../.", true}};
  for (const Case& c : cases) {
    auto ad = house->CreateInterstitialAd(c.id);
    bool failed = false;
    ad->OnAdFailedToLoad += [&](adnet::Sender, const adnet::AdError&) { failed = true; };
    ad->LoadAd({});
    EXPECT_TRUE(RunUntil([&] { return failed || ad->IsLoaded(); })) << c.id;
    EXPECT_EQ(ad->IsLoaded(), c.loads) << c.id;
    EXPECT_EQ(failed, !c.loads) << c.id;
  }
  std::lock_guard lock(mutex);
  for (const std::string& p : paths) {
    EXPECT_EQ(p.rfind("/ads/", 0), 0u) << p;  // nothing outside the ads folder was asked for
    EXPECT_EQ(p.find("/../"), std::string::npos) << p;
  }
  EXPECT_NE(std::find(paths.begin(), paths.end(), "/ads/a/interstitial/a%2Fb%3Fc%26d%23e..%2F..json"), paths.end());
}

TEST_F(HouseOverHttp, AFillWithSeveralCreativesShowsTheNextOneEachLoad) {
  std::vector<std::string> shown;
  for (int i = 0; i < 3; ++i) {
    auto ad = house->CreateInterstitialAd("rotating");
    ad->LoadAd({});
    ASSERT_TRUE(RunUntil([&] { return ad->IsLoaded(); })) << i;
    ad->Show();
    ASSERT_TRUE(house->FullScreenUp());
    shown.push_back(house->fullScreen.back().fill.creative);
    house->CloseTop();
  }
  // The unusable name in the list is passed over; the single "creative" is not used when a list is given.
  EXPECT_EQ(shown, (std::vector<std::string>{"creatives/pic.png", "creatives/pic2.png", "creatives/pic.png"}));
}

TEST_F(HouseOverHttp, ALoadedInterstitialShowsItsCreativeAndClosesThroughItsEvents) {
  auto ad = house->CreateInterstitialAd("good");
  int closed = 0;
  ad->OnAdClosed += [&](adnet::Sender) { ++closed; };
  ad->LoadAd({});
  ASSERT_TRUE(RunUntil([&] { return ad->IsLoaded(); }));
  ad->Show();
  EXPECT_FALSE(ad->IsLoaded());
  ASSERT_TRUE(house->FullScreenUp());
  const adnet::FullScreenAd& up = house->fullScreen.back();
  ASSERT_TRUE(up.fill.picture);
  EXPECT_EQ(up.fill.picture->width, 4);
  EXPECT_EQ(up.fill.click, "https://haulway.example/x");
  house->CloseTop();
  EXPECT_EQ(closed, 1);
}

// A click on the ad opens its address only when that is a web page; any
// other scheme in a fill is dropped at the load, so the click opens nothing.
TEST_F(HouseOverHttp, OnlyAWebPageIsKeptAsTheClickAddress) {
  struct Case {
    const char* click;
    bool kept;
  } cases[] = {{"https://haulway.example/a", true}, {"http://haulway.example/b", true},
               {"file:///etc/passwd", false},      {"javascript:alert(1)", false},
               {"itms-apps://itunes.apple.com/app/id1", false}, {"httpx://haulway.example", false},
               {"", false}};
  {
    std::lock_guard lock(mutex);
    for (const Case& c : cases) clicks.push_back(c.click);
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.click);
    e.platform.openedUrls.clear();
    auto ad = house->CreateInterstitialAd("click" + std::to_string(i));
    ad->LoadAd({});
    ASSERT_TRUE(RunUntil([&] { return ad->IsLoaded(); }));
    ad->Show();
    house->ClickTop();
    EXPECT_EQ(e.platform.openedUrls, c.kept ? std::vector<std::string>{c.click} : std::vector<std::string>{});
    house->CloseTop();
  }
}

TEST_F(HouseOverHttp, ANewerLoadAbandonsTheOneInFlight) {
  auto ad = house->CreateInterstitialAd("good");
  int failures = 0;
  ad->OnAdFailedToLoad += [&](adnet::Sender, const adnet::AdError&) { ++failures; };
  ad->LoadAd({});
  ad->LoadAd({});
  ASSERT_TRUE(RunUntil([&] { return ad->IsLoaded(); }));
  EXPECT_EQ(failures, 0);
}

TEST_F(HouseOverHttp, ASlowFillKeepsTheFramesRunningAndOneThatNeverComesIsANoFill) {
  e.web.transferTimeout = 1;
  auto slow = house->CreateInterstitialAd("slow");
  auto silent = house->CreateInterstitialAd("silent");
  bool silentFailed = false;
  silent->OnAdFailedToLoad += [&](adnet::Sender, const adnet::AdError&) { silentFailed = true; };
  slow->LoadAd({});
  silent->LoadAd({});
  const uint64_t framesBefore = e.time.frameCount;
  ASSERT_TRUE(RunUntil([&] { return slow->IsLoaded(); }));
  EXPECT_GT(e.time.frameCount - framesBefore, 10u);  // the game went on while the host took its time
  EXPECT_TRUE(RunUntil([&] { return silentFailed; }));
  EXPECT_FALSE(silent->IsLoaded());
}

}  // namespace
