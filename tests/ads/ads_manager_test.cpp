// The ad manager against the scripted networks: start-up schedule and the
// refresh rate, the three interstitial tiers with their gates, the rewarded
// waterfall, app-open ads with their permit, banners falling through their
// tiers, test-mode ids, publisher links, the single-instance rule and the
// reward hand-off to the handlers the game registers.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <thread>

#include "ads/adnet/house_ads.h"
#include "ads/ads_inapp_manager.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "tests/ads/fake_sdk.h"
#include "tests/engine/loopback_server.h"

namespace {

using ads::AdsInappManager;
constexpr double kFrame = 1.0 / 60.0;

class AdManager : public ::testing::Test {
 protected:
  adfake::FakeSdk sdk;  // outlives the engine, as an SDK outlives the app's objects
  std::unique_ptr<engine::Engine> engine_ = std::make_unique<engine::Engine>();
  AdsInappManager* m = nullptr;
  engine::Engine& E() { return *engine_; }
  // A new app run: a new engine and networks that know nothing yet.
  void Fresh() {
    engine_.reset();
    sdk.a = {};
    sdk.b = {};
    engine_ = std::make_unique<engine::Engine>();
  }

  AdManager() { engine::SetLogSink({}); }
  ~AdManager() override {
    engine_.reset();
    engine::SetLogSink(engine::StderrSink());
  }

  AdsInappManager& Make(const std::function<void(AdsInappManager&)>& setup = {}) {
    E().BuildNow([&](engine::Engine& en) {
      auto& made = en.CreateObject("AdsInappManager").AddComponent<AdsInappManager>();
      made.admobBannerID1 = "ban1", made.admobBannerID2 = "ban2", made.admobBannerID3 = "ban3";
      made.admobInterstitialID1 = "int1", made.admobInterstitialID2 = "int2", made.admobInterstitialID3 = "int3";
      made.admobRewardedID = "rew1", made.admobRewardedID2 = "rew2", made.admobRewardedID3 = "rew3";
      made.admobAppOpenAdID1 = "open1", made.admobAppOpenAdID2 = "open2", made.admobAppOpenAdID3 = "open3";
      made.networkBAppID = "game-b";
      made.networkBInterstitialID = "b-inter";
      made.networkBRewardedID = "b-reward";
      if (setup) setup(made);
    });
    m = AdsInappManager::instance;
    E().Frame(kFrame);  // Started: test mode, the fetch (no server here: it fails)
    return *m;
  }
  // What a successful fetch of `rate` leads to, with network A's adapters.
  void StartNetworks(int32_t rate = 45, std::vector<bool> adapters = {true}) {
    m->interRefreshRate = rate;
    m->InitializeAds();
    sdk.a.FinishInit(std::move(adapters));
    E().Frame(kFrame);  // the calls due at 0 s
  }
  void Run(double seconds) {
    for (long i = 0, n = std::lround(seconds / kFrame); i < n; ++i) E().Frame(kFrame);
  }
  adfake::FakeInterstitial& Inter(int tier) { return static_cast<adfake::FakeInterstitial&>(*Field(tier)); }
  std::shared_ptr<adnet::InterstitialAd>& Field(int tier) {
    return tier == 1 ? m->interstitial : tier == 2 ? m->interstitial2 : m->interstitial3;
  }
  adfake::FakeRewarded& Rew(int tier) {
    auto& f = tier == 1 ? m->rewardedAd : tier == 2 ? m->rewardedAd2 : m->rewardedAd3;
    return static_cast<adfake::FakeRewarded&>(*f);
  }
};

TEST(RefreshRate, OnlyAWholeSigned32BitNumberParses) {
  struct Case {
    const char* body;
    bool ok;
    int32_t value;
  } cases[] = {
      {"45", true, 45},       {"45\n", true, 45},     {" \t45\r\n", true, 45}, {"-7", true, -7},
      {"+12", true, 12},      {"0", true, 0},         {"2147483647", true, INT_MAX},
      {"4.5", false, 0},      {"", false, 0},         {"\n", false, 0},        {"45s", false, 0},
      {"2147483648", false, 0}, {"<html><body>502 Bad Gateway</body></html>", false, 0}, {"4 5", false, 0},
      {"+-3", false, 0},        {"-+3", false, 0},      {"++3", false, 0},       {"--3", false, 0},
  };
  for (const Case& c : cases) {
    int32_t value = 99;
    EXPECT_EQ(ads::ParseRefreshRate(c.body, value), c.ok) << '"' << c.body << '"';
    if (c.ok) { EXPECT_EQ(value, c.value) << c.body; }
  }
}

TEST_F(AdManager, NoConnectionAtStartMeansNoNetworkForTheWholeRun) {
  engine::LogCapture log;
  Make();
  Run(1.0);
  EXPECT_TRUE(log.Contains("Connection Error!"));
  EXPECT_EQ(sdk.a.initCalls, 0);
  EXPECT_EQ(sdk.b.initCalls, 0);
  m->ShowInterstitial();
  m->ShowBanner();
  EXPECT_TRUE(sdk.a.interstitials.empty());
  // Rewarded requests made on demand still reach network A.
  m->RequestAdmobRewardedAd();
  EXPECT_EQ(sdk.a.RewardedIds(), std::vector<std::string>{"rew1"});
}

TEST_F(AdManager, StartUpScheduleFollowsTheReadyAdaptersAndTheFlags) {
  struct Case {
    std::vector<bool> adapters;
    bool banner, appOpen;
    size_t banners, appOpenLoads;
  } cases[] = {
      {{true}, true, false, 1, 0},
      {{true}, false, true, 0, 3},
      {{false}, true, true, 0, 0},
      {{false, true}, true, true, 1, 3},
      {{true, true}, true, true, 2, 6},  // nothing de-duplicated
  };
  for (const Case& c : cases) {
    Fresh();
    Make([&](AdsInappManager& a) {
      a.usingBannerAd = c.banner;
      a.usingAppOpenAd = c.appOpen;
    });
    StartNetworks(45, c.adapters);
    const bool anyReady = std::count(c.adapters.begin(), c.adapters.end(), true) > 0;
    // The first check at once: each tier requested once (a second ready
    // adapter's check finds every gate closed).
    EXPECT_EQ(sdk.a.interstitials.size(), anyReady ? 3u : 0u);
    Run(2.5);
    EXPECT_EQ(sdk.a.banners.size(), c.banners);
    EXPECT_EQ(sdk.a.appOpenLoads.size(), c.appOpenLoads);
    if (c.appOpenLoads) { EXPECT_EQ(sdk.a.appOpenLoads[0].id, "open1"); }
    // 45 s later the unloaded tiers are requested again.
    Run(45.0 - 2.5 - 3 * kFrame);
    EXPECT_EQ(sdk.a.interstitials.size(), anyReady ? 3u : 0u);
    Run(4 * kFrame);
    EXPECT_EQ(sdk.a.interstitials.size(), anyReady ? 6u : 0u);
  }
}

TEST_F(AdManager, ARefreshRateOfZeroOrLessChecksOnceAndNeverSpins) {
  for (int32_t rate : {0, -5}) {
    engine::LogCapture log;
    Fresh();
    Make();
    StartNetworks(rate);
    EXPECT_EQ(sdk.a.interstitials.size(), 3u);
    EXPECT_TRUE(log.Contains("checked once"));
    Run(120.0);
    EXPECT_EQ(sdk.a.interstitials.size(), 3u);
  }
}

TEST_F(AdManager, TestModeSwapsInThePublishedIdsButNotRewardedTiers2And3) {
  Make([](AdsInappManager& a) {
    a.isTest = true;
    a.usingAppOpenAd = true;
  });
  StartNetworks();
  Run(2.5);
  EXPECT_EQ(sdk.a.InterstitialIds(), (std::vector<std::string>(3, ads::kTestInterstitialId)));
  ASSERT_EQ(sdk.a.banners.size(), 1u);
  EXPECT_EQ(sdk.a.banners[0]->id, ads::kTestBannerId);
  for (auto& load : sdk.a.appOpenLoads) EXPECT_EQ(load.id, ads::kTestAppOpenId);
  m->RequestAdmobRewardedAd();
  Rew(1).Fail();
  Rew(2).Fail();
  EXPECT_EQ(sdk.a.RewardedIds(), (std::vector<std::string>{ads::kTestRewardedId, "rew2", "rew3"}));
  EXPECT_EQ(sdk.b.gameId, "game-b");
  EXPECT_TRUE(sdk.b.testMode);
}

TEST_F(AdManager, InterstitialsShowTheFirstLoadedTierAndReRequestBehindTheirGates) {
  Make();
  StartNetworks();
  for (int t : {1, 2, 3}) Inter(t).Load();
  EXPECT_TRUE(m->IsInterstiialAvailable());
  auto first = std::static_pointer_cast<adfake::FakeInterstitial>(m->interstitial);
  m->ShowInterstitial();
  EXPECT_EQ(first->shows, 1);
  EXPECT_FALSE(m->showAppOpenAd);
  m->ShowInterstitial();  // tier 1 is no longer loaded: tier 2
  EXPECT_EQ(Inter(2).shows, 1);
  // Closed within 3 s of tier 1's request: its gate is still closed.
  first->Close();
  EXPECT_EQ(m->interstitial, first);
  Run(3.1);
  EXPECT_TRUE(m->showAppOpenAd);  // the permit came back 3 s after the close
  first->Close();                 // the gate is open again: a new request
  EXPECT_NE(m->interstitial, first);
  EXPECT_FALSE(m->allowedAdmobInter1Request);
}

TEST_F(AdManager, AFailedTierWaitsForTheNextTickAndTheOthersShowMeanwhile) {
  Make();
  StartNetworks(45);
  Inter(1).Fail();
  Inter(2).Load();
  Inter(3).Load();
  m->ShowInterstitial();
  EXPECT_EQ(Inter(2).shows, 1);
  EXPECT_EQ(sdk.a.interstitials.size(), 3u);  // no immediate retry
  Run(45.0);
  // Tier 1 (failed) and tier 2 (shown) again, tier 3 still loaded.
  ASSERT_EQ(sdk.a.interstitials.size(), 5u);
  EXPECT_EQ(sdk.a.interstitials[3]->id, "int1");
  EXPECT_EQ(sdk.a.interstitials[4]->id, "int2");
}

TEST_F(AdManager, NetworkBIsTheLastInterstitialFallback) {
  Make();
  StartNetworks();
  m->ShowInterstitial();  // nothing loaded anywhere: nothing happens
  EXPECT_TRUE(m->showAppOpenAd);
  EXPECT_TRUE(sdk.b.shows.empty());
  sdk.b.FinishInit();
  EXPECT_EQ(sdk.b.loads, std::vector<std::string>{"b-inter"});
  sdk.b.Loaded("b-inter");
  EXPECT_TRUE(m->IsInterstiialAvailable());
  m->ShowInterstitial();
  EXPECT_EQ(sdk.b.shows, std::vector<std::string>{"b-inter"});
  EXPECT_FALSE(m->showAppOpenAd);
  sdk.b.Start("b-inter");
  EXPECT_FALSE(m->isNetworkBInterstitialLoaded);
  Run(5.0);
  EXPECT_FALSE(m->showAppOpenAd);  // held until 3 s after the show completes
  sdk.b.Complete("b-inter", adnet::ShowCompletionState::Completed);
  EXPECT_EQ(sdk.b.loads.back(), "b-inter");
  Run(2.9);
  EXPECT_FALSE(m->showAppOpenAd);
  Run(0.2);
  EXPECT_TRUE(m->showAppOpenAd);
}

TEST_F(AdManager, TheRewardedWaterfallRunsTierByTierThenNetworkB) {
  enum Outcome { Fails, Loads };
  struct Case {
    std::vector<Outcome> tiers;  // outcomes of tiers 1, 2, 3 as far as they are asked
    bool bInitialised, bAlreadyLoaded;
    int shownTier;  // 0: none of network A
    std::vector<std::string> bLoads;
  } cases[] = {
      {{Loads}, true, false, 1, {}},
      {{Fails, Loads}, true, false, 2, {}},
      {{Fails, Fails, Loads}, true, false, 3, {}},
      {{Fails, Fails, Fails}, true, false, 0, {"b-reward"}},
      {{Fails, Fails, Fails}, false, false, 0, {}},
      {{Fails, Fails, Fails}, true, true, 0, {}},  // B already loaded: nothing more
  };
  for (const Case& c : cases) {
    Fresh();
    Make();
    sdk.b.initialized = c.bInitialised;
    sdk.b.loadListener = m;
    if (c.bAlreadyLoaded) m->OnPlacementLoaded("b-reward");
    sdk.b.loads.clear();
    m->RequestAdmobRewardedAd();
    for (size_t i = 0; i < c.tiers.size(); ++i) {
      ASSERT_EQ(sdk.a.rewarded.size(), i + 1);
      if (c.tiers[i] == Loads) sdk.a.rewarded[i]->Load();
      else sdk.a.rewarded[i]->Fail();
    }
    EXPECT_EQ(sdk.a.rewarded.size(), c.tiers.size());
    EXPECT_EQ(sdk.b.loads, c.bLoads);
    EXPECT_EQ(m->IsRewardedAvailable(), c.shownTier != 0 || c.bAlreadyLoaded);
    if (!c.shownTier) continue;
    m->ShowRewardedAd();
    EXPECT_EQ(Rew(c.shownTier).shows, 1);
    EXPECT_FALSE(m->showAppOpenAd);
    // Closed with nothing else loaded: the waterfall starts again at tier 1.
    const size_t before = sdk.a.rewarded.size();
    Rew(c.shownTier).Close();
    ASSERT_EQ(sdk.a.rewarded.size(), before + 1);
    EXPECT_EQ(sdk.a.rewarded.back()->id, "rew1");
    Run(5.0);
    EXPECT_FALSE(m->showAppOpenAd);  // a network A rewarded close does not re-permit
  }
}

TEST_F(AdManager, ShowRewardedWithNothingLoadedRequestsNothingAndRePermitsIn3s) {
  Make();
  m->showAppOpenAd = false;
  m->ShowRewardedAd();
  EXPECT_TRUE(sdk.a.rewarded.empty());
  Run(2.9);
  EXPECT_FALSE(m->showAppOpenAd);
  Run(0.2);
  EXPECT_TRUE(m->showAppOpenAd);
}

TEST_F(AdManager, NetworkBRewardedCompletedReloadsSkippedDoesNot) {
  struct Case {
    adnet::ShowCompletionState state;
    std::vector<std::string> loadsAfter;
    size_t networkARequests;
  } cases[] = {
      {adnet::ShowCompletionState::Completed, {"b-reward"}, 1},
      {adnet::ShowCompletionState::Skipped, {"b-inter"}, 0},
      {adnet::ShowCompletionState::Unknown, {"b-inter"}, 0},
  };
  for (const Case& c : cases) {
    Fresh();
    Make();
    sdk.b.loadListener = m;
    m->OnPlacementLoaded("b-reward");
    m->ShowRewardedAd();
    EXPECT_EQ(sdk.b.shows, std::vector<std::string>{"b-reward"});
    sdk.b.Start("b-reward");
    EXPECT_FALSE(m->isNetworkBRewardedAdLoaded);
    sdk.b.Complete("b-reward", c.state);
    EXPECT_EQ(sdk.b.loads, c.loadsAfter);
    EXPECT_EQ(sdk.a.rewarded.size(), c.networkARequests);
    Run(3.1);
    EXPECT_TRUE(m->showAppOpenAd);
  }
}

TEST_F(AdManager, AppOpenAdsShowOnResumeOnlyWithThePermit) {
  Make([](AdsInappManager& a) { a.usingAppOpenAd = true; });
  StartNetworks();
  Run(2.5);
  ASSERT_EQ(sdk.a.appOpenLoads.size(), 3u);
  auto open1 = sdk.a.appOpenLoads[0].Succeed();
  sdk.a.appOpenLoads[1].Succeed();
  sdk.a.appOpenLoads[2].Fail();

  // Right after an interstitial closed the permit is still cleared.
  Inter(1).Load();
  auto shown = std::static_pointer_cast<adfake::FakeInterstitial>(m->interstitial);
  m->ShowInterstitial();
  shown->Close();
  E().SetAppPaused(true);
  E().SetAppPaused(false);
  EXPECT_EQ(open1->shows, 0);
  Run(3.1);
  E().SetAppPaused(true);
  EXPECT_EQ(open1->shows, 0);  // pausing shows nothing
  E().SetAppPaused(false);
  EXPECT_EQ(open1->shows, 1);
  open1->Present();
  EXPECT_TRUE(m->isShowingAd);
  EXPECT_EQ(m->appOpenAd, open1);  // stays in its field while on screen
  E().SetAppPaused(false);           // resumed while it is up: nothing
  EXPECT_EQ(open1->shows, 1);

  // Dismissed: tier 1 and the failed tier 3 are requested again.
  const size_t loads = sdk.a.appOpenLoads.size();
  open1->Dismiss();
  EXPECT_FALSE(m->isShowingAd);
  EXPECT_EQ(m->appOpenAd, nullptr);
  ASSERT_EQ(sdk.a.appOpenLoads.size(), loads + 2);
  EXPECT_EQ(sdk.a.appOpenLoads[loads].id, "open1");
  EXPECT_EQ(sdk.a.appOpenLoads[loads + 1].id, "open3");
  Run(2.9);
  E().SetAppPaused(false);
  auto& tier2 = static_cast<adfake::FakeAppOpen&>(*m->appOpenAd2);
  EXPECT_EQ(tier2.shows, 0);
  Run(0.2);
  E().SetAppPaused(false);
  EXPECT_EQ(tier2.shows, 1);  // tier 1 not back yet: tier 2

  // A failure to present drops every held ad; none is requested again.
  tier2.FailToPresent();
  EXPECT_FALSE(m->appOpenAd || m->appOpenAd2 || m->appOpenAd3);
  EXPECT_EQ(sdk.a.appOpenLoads.size(), loads + 2);
  EXPECT_FALSE(m->showAppOpenAd);
}

TEST_F(AdManager, BannersFallThroughTheirTiers) {
  Make([](AdsInappManager& a) { a.selectAdmobAdPosition = adnet::AdPosition::TopRight; });
  StartNetworks();
  Run(0.5);
  ASSERT_EQ(sdk.a.banners.size(), 1u);
  auto tier1 = sdk.a.banners[0];
  EXPECT_EQ(tier1->size.width, adnet::AdSize::Banner().width);
  EXPECT_EQ(tier1->position, adnet::AdPosition::TopRight);
  tier1->Fail();
  EXPECT_TRUE(tier1->destroyed);
  EXPECT_EQ(m->bannerView, nullptr);
  ASSERT_EQ(sdk.a.banners.size(), 2u);
  auto tier2 = sdk.a.banners[1];
  EXPECT_EQ(tier2->id, "ban2");
  m->ShowBanner();
  EXPECT_EQ(tier2->shows, 1);
  m->HideBanner();
  m->ShowBanner();
  EXPECT_EQ(tier2->hides, 1);
  EXPECT_EQ(tier2->shows, 2);
  tier2->Fail();
  sdk.a.banners[2]->Fail();
  EXPECT_EQ(sdk.a.banners.size(), 3u);  // no retry after tier 3
  m->ShowBanner();
  m->HideBanner();
  EXPECT_FALSE(m->bannerView || m->bannerView2 || m->bannerView3);
}

TEST_F(AdManager, TwoReadyAdaptersReplaceTheFirstBannerAndItsFailureDropsTheSecond) {
  Make();
  StartNetworks(45, {true, true});
  Run(0.5);
  ASSERT_EQ(sdk.a.banners.size(), 2u);
  EXPECT_EQ(m->bannerView, sdk.a.banners[1]);
  sdk.a.banners[0]->Fail();  // the handler acts on the field, not the sender
  EXPECT_TRUE(sdk.a.banners[1]->destroyed);
  EXPECT_FALSE(sdk.a.banners[0]->destroyed);
  EXPECT_EQ(sdk.a.banners.back()->id, "ban2");
}

TEST_F(AdManager, PublisherLinksFollowTheAccountAndRateUsThePlatform) {
  Make();
  const auto links = AdsInappManager::DefaultPublisherLinks();
  struct Case {
    int store;
    std::string privacy, moreGames;
  } cases[] = {
      {0, links[0].privacy, links[0].moreGames},
      {6, links[0].privacy, links[6].moreGames},
      {7, links[7].privacy, links[7].moreGames},
      {-1, "", ""},
      {8, "", ""},
  };
  EXPECT_NE(links[6].moreGames.find("/us/developer/"), std::string::npos);
  EXPECT_NE(links[2].moreGames.find("developer?id="), std::string::npos);
  EXPECT_NE(links[0].moreGames.find("dev?id="), std::string::npos);
  for (const Case& c : cases) {
    E().platform.openedUrls.clear();
    m->selectStore = static_cast<ads::Stores>(c.store);
    m->PrivacyPolicy();
    m->MoreGames();
    std::vector<std::string> want;
    for (const std::string& url : {c.privacy, c.moreGames})
      if (!url.empty()) want.push_back(url);
    EXPECT_EQ(E().platform.openedUrls, want) << c.store;
  }
  struct Rate {
    engine::PlatformKind kind;
    std::string appStoreId;
    std::vector<std::string> opened;
  } rates[] = {
      {engine::PlatformKind::Desktop, "123", {}},
      {engine::PlatformKind::IPhone, "123", {"itms-apps://itunes.apple.com/app/id123"}},
      {engine::PlatformKind::Android, "", {"https://play.google.com/store/apps/details?id=com.haulway.truckgame"}},
  };
  for (const Rate& r : rates) {
    E().platform.openedUrls.clear();
    E().platform.kind = r.kind;
    m->appStoreID = r.appStoreId;
    m->RateUs();
    EXPECT_EQ(E().platform.openedUrls, r.opened);
  }
}

TEST_F(AdManager, ALaterCopyRemovesItselfAndFetchesNothing) {
  engine::LogCapture log;
  AdsInappManager& first = Make();
  first.interRefreshRate = 77;
  E().BuildNow([](engine::Engine& en) {
    en.CreateObject("AdsInappManager").AddComponent<AdsInappManager>().interRefreshRate = 5;
  });
  E().Frame(kFrame);
  EXPECT_EQ(AdsInappManager::instance, &first);
  EXPECT_EQ(E().FindAll("AdsInappManager").size(), 1u);
  EXPECT_EQ(log.Count("Connection Error!"), 1);  // one fetch in all
  EXPECT_EQ(first.interRefreshRate, 77);
}

// Whichever tier's interstitial closed, app-open ads are permitted again
// 3 s later (the shipped game has no tier 1 fill, so tier 2 is the one it
// shows), and so they are after network B's show ends.
TEST_F(AdManager, EveryInterstitialCloseGivesTheAppOpenPermitBackAfter3s) {
  for (int tier : {1, 2, 3}) {
    SCOPED_TRACE(tier);
    Fresh();
    Make();
    StartNetworks();
    Inter(tier).Load();
    auto shown = std::static_pointer_cast<adfake::FakeInterstitial>(Field(tier));
    m->ShowInterstitial();
    ASSERT_EQ(shown->shows, 1);
    EXPECT_FALSE(m->showAppOpenAd);
    shown->Close();
    Run(2.9);
    EXPECT_FALSE(m->showAppOpenAd);
    Run(0.2);
    EXPECT_TRUE(m->showAppOpenAd);
  }
}

// A rewarded ad that closes (network A) or completes (network B) asks
// network A for a new one only when no tier holds one still.
TEST_F(AdManager, ARewardedCloseRequestsANewAdOnlyWhenNoTierIsLoaded) {
  struct Case {
    bool networkB;         // the shown ad: network B's placement, else tier 1
    bool otherTierLoaded;  // another network A tier holds an ad when it ends
    size_t newRequests;    // network A requests that follow
  } cases[] = {{false, false, 1}, {false, true, 0}, {true, false, 1}, {true, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "network B " << c.networkB << ", loaded " << c.otherTierLoaded);
    Fresh();
    Make();
    sdk.b.loadListener = m;
    if (c.networkB) {
      m->OnPlacementLoaded("b-reward");
      m->ShowRewardedAd();
      ASSERT_EQ(sdk.b.shows, std::vector<std::string>{"b-reward"});
      if (c.otherTierLoaded) {  // one came in while the ad was up
        m->RequestAdmobRewardedAd();
        Rew(1).Load();
      }
    } else {
      m->RequestAdmobRewardedAd();
      Rew(1).Load();
      if (c.otherTierLoaded) {
        m->RequestRewardedAd2();
        Rew(2).Load();
      }
      m->ShowRewardedAd();
      ASSERT_EQ(Rew(1).shows, 1);
    }
    const size_t before = sdk.a.rewarded.size();
    if (c.networkB) {
      sdk.b.Complete("b-reward", adnet::ShowCompletionState::Completed);
    } else {
      Rew(1).Close();
    }
    EXPECT_EQ(sdk.a.rewarded.size() - before, c.newRequests);
  }
}

TEST_F(AdManager, NetworkBsFailedLoadClearsItsPlacementsFlag) {
  for (const char* placement : {"b-inter", "b-reward"}) {
    SCOPED_TRACE(placement);
    Fresh();
    Make();
    sdk.b.loadListener = m;
    sdk.b.Loaded("b-inter");
    sdk.b.Loaded("b-reward");
    sdk.b.FailedToLoad(placement);
    const bool inter = std::string(placement) == "b-inter";
    EXPECT_EQ(m->isNetworkBInterstitialLoaded, !inter);
    EXPECT_EQ(m->isNetworkBRewardedAdLoaded, inter);
    EXPECT_EQ(m->IsInterstiialAvailable(), !inter);
  }
}

// An app-open ad that cannot be presented drops the ads of all three
// tiers, each of them held when it happens.
TEST_F(AdManager, AFailedAppOpenShowEmptiesEveryTier) {
  Make([](AdsInappManager& a) { a.usingAppOpenAd = true; });
  StartNetworks();
  Run(2.5);
  ASSERT_EQ(sdk.a.appOpenLoads.size(), 3u);
  auto open1 = sdk.a.appOpenLoads[0].Succeed();
  sdk.a.appOpenLoads[1].Succeed();
  sdk.a.appOpenLoads[2].Succeed();
  E().SetAppPaused(false);
  ASSERT_EQ(open1->shows, 1);
  open1->FailToPresent();
  EXPECT_EQ(m->appOpenAd, nullptr);
  EXPECT_EQ(m->appOpenAd2, nullptr);
  EXPECT_EQ(m->appOpenAd3, nullptr);
}

// While an app-open ad is on screen no other one starts, even once the
// permit has come back meanwhile.
TEST_F(AdManager, NoAppOpenAdStartsWhileOneIsShowing) {
  Make([](AdsInappManager& a) { a.usingAppOpenAd = true; });
  StartNetworks();
  Run(2.5);
  auto open1 = sdk.a.appOpenLoads[0].Succeed();
  auto open2 = sdk.a.appOpenLoads[1].Succeed();
  E().SetAppPaused(false);
  ASSERT_EQ(open1->shows, 1);
  open1->Present();
  m->ShowRewardedAd();  // nothing to show: the permit comes back in 3 s
  Run(3.1);
  ASSERT_TRUE(m->showAppOpenAd);
  E().SetAppPaused(false);
  EXPECT_EQ(open1->shows + open2->shows, 1);
  open1->Dismiss();
  Run(3.1);
  E().SetAppPaused(false);
  EXPECT_EQ(open2->shows, 1);  // once it has gone, the next one may show
}

// Run under the sanitizer build: a callback that reached the gone manager
// would read freed memory. Network B is the house network here, against a
// host on loopback that answers its loads a moment later, so they are
// still in flight when the manager goes and end after it has been freed.
TEST_F(AdManager, CallbacksAfterTheManagerIsGoneTouchNothing) {
  enginetest::LoopbackServer host;
  host.http.Get(R"(/ads/b/placement/(.*))", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    res.status = 404;
  });
  host.Run();
  E().web.baseUrl = host.Url("");
  adnet::HouseAds* house = nullptr;
  E().BuildNow([&](engine::Engine& en) { house = &en.CreateObject("HouseAds").AddComponent<adnet::HouseAds>(); });
  adnet::Installed().a = &sdk.a;  // network A stays the scripted one
  Make([](AdsInappManager& a) { a.usingAppOpenAd = true; });
  StartNetworks();
  Run(2.5);
  m->RequestAdmobRewardedAd();
  m->RequestNetworkBInterstitialAd();
  m->RequestNetworkBRewardedAd();
  auto rewarded = sdk.a.rewarded.back();
  auto inter = sdk.a.interstitials.front();
  engine::LogCapture log;
  E().DestroyImmediate(m->gameObject());
  EXPECT_EQ(AdsInappManager::instance, nullptr);
  rewarded->Load();
  rewarded->Earn();
  rewarded->Close();
  rewarded->Fail();
  inter->Close();
  sdk.a.appOpenLoads[0].Succeed();
  const auto ended = [&] {
    int n = 0;
    for (const std::string& line : log.Lines()) n += line.starts_with("ads: no fill for ");
    return n >= 2;
  };
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ended() && std::chrono::steady_clock::now() < limit) {
    E().Frame(kFrame);  // the first frame frees the manager
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(ended()) << ::testing::PrintToString(log.Lines());
  EXPECT_EQ(sdk.a.rewarded.size(), 1u);  // nothing requested by a gone manager
  EXPECT_EQ(adnet::Installed().b, house);
}

// A controller that pays one reward, registered as the gameplay and menu
// controllers register theirs.
struct Payer : engine::ComponentOf<Payer> {
  std::string reward;
  std::shared_ptr<int> paid = std::make_shared<int>(0);
  void Created() override {
    AdsInappManager::AddRewardHandler(reward, *this, [paid = paid] { ++*paid; });
  }
  void Destroyed() override { AdsInappManager::RemoveRewardHandlers(*this); }
};

TEST_F(AdManager, AnEarnedRewardRunsTheHandlerRegisteredUnderItsNameOnEitherNetwork) {
  struct Case {
    const char* stored;
    char network;
    const char* paidBy;  // null: nobody
  } cases[] = {
      {"DoubleCoins", 'A', "DoubleCoins"}, {"RefillFuel", 'A', "RefillFuel"}, {"Coins200", 'B', "Coins200"},
      {"Coins100", 'B', "Coins100"},       {"coins100", 'A', nullptr},        {"", 'B', nullptr},
  };
  for (const Case& c : cases) {
    Fresh();
    std::vector<Payer*> payers;
    E().BuildNow([&](engine::Engine& en) {
      for (const char* name : {"DoubleCoins", "RefillFuel", "Coins200", "Coins100"})
        payers.push_back(&en.CreateObject(name).AddComponent<Payer>()), payers.back()->reward = name;
    });
    Make();
    EXPECT_EQ(AdsInappManager::RewardHandlerCount(), 4u);
    E().store().SetString("Reward", c.stored);
    if (c.network == 'A') {
      m->RequestAdmobRewardedAd();
      Rew(1).Load();
      m->ShowRewardedAd();
      Rew(1).Earn();
    } else {
      sdk.b.loadListener = m;
      m->OnPlacementLoaded("b-reward");
      m->ShowRewardedAd();
      sdk.b.Complete("b-reward", adnet::ShowCompletionState::Completed);
    }
    for (const Payer* payer : payers)
      EXPECT_EQ(*payer->paid, c.paidBy && payer->reward == c.paidBy ? 1 : 0) << c.stored << " paid by " << payer->reward;
  }
  Fresh();
  EXPECT_EQ(AdsInappManager::RewardHandlerCount(), 0u);  // every owner took its handlers with it
}

TEST_F(AdManager, ARewardOutlivingItsSceneOrItsPayerPaysNothing) {
  std::shared_ptr<int> paid;
  E().scenes.Register("Level", 0, [&](engine::Engine& en) {
    auto& payer = en.CreateObject("GameManager").AddComponent<Payer>();
    payer.reward = "RefillFuel";
    payer.paid = paid = std::make_shared<int>(0);
  });
  E().scenes.LoadScene("Level");
  E().Frame(kFrame);
  Make();
  const std::shared_ptr<int> first = paid;
  E().store().SetString("Reward", "RefillFuel");
  m->RequestAdmobRewardedAd();
  auto shown = sdk.a.rewarded.back();
  Rew(1).Load();
  m->ShowRewardedAd();
  E().scenes.LoadScene("Level");  // the level restarted behind the ad
  E().Frame(kFrame);
  ASSERT_NE(paid, first);
  EXPECT_EQ(AdsInappManager::RewardHandlerCount(), 1u);  // the new run's, not the old one's too
  {
    engine::LogCapture log;
    shown->Earn();
    EXPECT_EQ(*first, 0);
    EXPECT_EQ(*paid, 0);
    EXPECT_TRUE(log.Contains("earned after its scene was left; nothing is granted"));
  }
  // The payer gone, its name pays nothing and nothing runs on what it left.
  E().DestroyImmediate(*E().Find("GameManager"));
  EXPECT_EQ(AdsInappManager::RewardHandlerCount(), 0u);
  m->GetReward();
  EXPECT_EQ(*paid, 0);
}

}  // namespace
