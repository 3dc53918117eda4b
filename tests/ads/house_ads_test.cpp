// The house network's screen: full-screen ads stack, hold the game's audio
// and send the app-paused and app-resumed events as a phone would, earn a
// rewarded ad's reward only when watched long enough, and raise network
// B's callbacks in a real SDK's order.
#include <gtest/gtest.h>

#include "ads/adnet/house_ads.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "tests/ads/fake_sdk.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct AppEvents : engine::ComponentOf<AppEvents> {
  std::vector<bool> paused;
  void AppPaused(bool p) override { paused.push_back(p); }
};

struct BListener : adnet::ShowListener {
  std::vector<std::string> calls;
  void OnShowFailure(const std::string& id, adnet::ShowError, const std::string&) override { calls.push_back("failure " + id); }
  void OnShowStart(const std::string& id) override { calls.push_back("start " + id); }
  void OnShowClick(const std::string& id) override { calls.push_back("click " + id); }
  void OnShowComplete(const std::string& id, adnet::ShowCompletionState state) override {
    calls.push_back(std::string(state == adnet::ShowCompletionState::Completed ? "completed " : "skipped ") + id);
  }
};

class House : public ::testing::Test {
 protected:
  engine::Engine e;
  adnet::HouseAds* house = nullptr;
  AppEvents* events = nullptr;
  House() {
    engine::SetLogSink({});
    e.BuildNow([this](engine::Engine& en) {
      house = &en.CreateObject("HouseAds").AddComponent<adnet::HouseAds>();
      events = &en.CreateObject("Probe").AddComponent<AppEvents>();
    });
    e.Frame(kFrame);
  }
  ~House() override { engine::SetLogSink(engine::StderrSink()); }
  adnet::FullScreenAd Ad(adnet::AdKind kind, double close, double reward, std::vector<std::string>& log,
                         const std::string& name) {
    adnet::Fill fill;
    fill.closeSeconds = close;
    fill.rewardSeconds = reward;
    fill.click = "https://haulway.example/" + name;
    adnet::FullScreenAd ad(kind, 'A', nullptr, name, fill);
    ad.closed = [&log, name](bool watched) { log.push_back(name + (watched ? " watched" : " not watched")); };
    return ad;
  }
};

TEST_F(House, InstallsItselfAsBothNetworksWhileItLives) {
  EXPECT_EQ(adnet::Installed().a, house);
  EXPECT_EQ(adnet::Installed().b, house);
  e.DestroyImmediate(house->gameObject());
  EXPECT_EQ(adnet::Installed().a, nullptr);
}

TEST_F(House, AFullScreenAdHoldsAudioAndSendsTheAppEventsOnce) {
  std::vector<std::string> log;
  house->Present(Ad(adnet::AdKind::Interstitial, 3, 0, log, "first"));
  house->Present(Ad(adnet::AdKind::Interstitial, 3, 0, log, "second"));  // two shows: two ads, stacked
  EXPECT_TRUE(e.audioPaused);
  e.Frame(0.0);
  EXPECT_EQ(events->paused, std::vector<bool>{true});
  house->Advance(1.0);
  EXPECT_FALSE(house->fullScreen.back().CanClose());
  EXPECT_EQ(house->fullScreen.back().Countdown(), 2.0);
  EXPECT_TRUE(house->CloseTop());
  EXPECT_EQ(log, std::vector<std::string>{"second not watched"});
  EXPECT_TRUE(e.audioPaused);  // the first is still up
  house->Advance(3.0);
  house->CloseTop();
  EXPECT_EQ(log.back(), "first watched");
  EXPECT_FALSE(e.audioPaused);
  e.Frame(0.0);
  EXPECT_EQ(events->paused, (std::vector<bool>{true, false}));
  EXPECT_FALSE(house->CloseTop());  // nothing up
}

TEST_F(House, ARewardedAdIsWatchedOnlyOnceItsRewardTimeHasRunOut) {
  struct Case {
    double close, reward, watched;
    bool earns;
  } cases[] = {{3, 5, 4.9, false}, {3, 5, 5.0, true}, {5, 2, 4.0, false}, {5, 2, 5.0, true}, {0, 0, 0, true}};
  for (const Case& c : cases) {
    std::vector<std::string> log;
    house->Present(Ad(adnet::AdKind::Rewarded, c.close, c.reward, log, "ad"));
    house->Advance(c.watched);
    house->CloseTop();
    EXPECT_EQ(log, std::vector<std::string>{c.earns ? "ad watched" : "ad not watched"}) << c.close << " " << c.reward;
  }
}

TEST_F(House, AClickOpensTheAdsPageThroughThePlatform) {
  std::vector<std::string> log;
  house->ClickTop();  // nothing up: nothing opened
  house->Present(Ad(adnet::AdKind::Interstitial, 3, 0, log, "roads"));
  house->ClickTop();
  EXPECT_EQ(e.platform.openedUrls, std::vector<std::string>{"https://haulway.example/roads"});
  // A banner's click opens its page too; one with no address opens nothing.
  adnet::BannerState banner;
  banner.fill.click = "https://haulway.example/banner";
  house->ClickBanner(banner);
  house->ClickBanner(adnet::BannerState{});
  EXPECT_EQ(e.platform.openedUrls, (std::vector<std::string>{"https://haulway.example/roads", "https://haulway.example/banner"}));
}

TEST_F(House, NetworkBShowsOnlyALoadedPlacementAndForgetsAGoneListener) {
  BListener listener;
  house->Show("Rewarded_Android", &listener);
  EXPECT_EQ(listener.calls, std::vector<std::string>{"failure Rewarded_Android"});
  EXPECT_FALSE(house->FullScreenUp());
  house->RemoveListener(&listener);
  house->Show("Rewarded_Android", &listener);  // handed over again: heard again
  EXPECT_EQ(listener.calls.size(), 2u);
}

// A removed listener hears none of the callbacks still on their way, and a
// listener handed over later at the same address (here: the same object)
// hears its own callbacks only, not the ones meant for the one that went.
TEST_F(House, APendingCallbackReachesOnlyTheListenerItWasMeantFor) {
  struct Loads : adnet::LoadListener {
    std::vector<std::string> calls;
    void OnPlacementLoaded(const std::string& id) override { calls.push_back("loaded " + id); }
    void OnPlacementFailedToLoad(const std::string& id, adnet::LoadError, const std::string&) override {
      calls.push_back("failed " + id);
    }
  } listener;
  house->Load("first", &listener);  // no services host: a no-fill, a few frames later
  house->RemoveListener(&listener);
  for (int i = 0; i < 5; ++i) e.Frame(kFrame);
  EXPECT_TRUE(listener.calls.empty());
  house->Load("gone", &listener);
  house->RemoveListener(&listener);
  house->Load("second", &listener);
  for (int i = 0; i < 5; ++i) e.Frame(kFrame);
  EXPECT_EQ(listener.calls, std::vector<std::string>{"failed second"});
}

TEST_F(House, InitialisingReportsOneReadyAdapterAndNetworkBInitialised) {
  std::vector<std::string> ready;
  house->Initialize([&](const adnet::InitializationStatus& status) {
    for (const auto& [name, s] : status.adapterStatusMap)
      if (s.initializationState == adnet::AdapterState::Ready) ready.push_back(name);
  });
  struct Init : adnet::InitializationListener {
    int done = 0;
    void OnInitializationComplete() override { ++done; }
    void OnInitializationFailed(adnet::InitializationError, const std::string&) override {}
  } init;
  house->Initialize("5100427", true, &init);
  EXPECT_FALSE(house->IsInitialized());
  e.Frame(kFrame);
  EXPECT_EQ(ready.size(), 1u);
  EXPECT_TRUE(house->IsInitialized());
  EXPECT_EQ(init.done, 1);
}

}  // namespace
