// A scripted stand-in for the two ad networks: every load waits until the
// test says how it ends, every show is counted, and events are raised when
// the test raises them, so each sequence is exact and instant.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ads/adnet/sdk.h"

namespace adfake {

using namespace adnet;

// An interstitial or rewarded ad that loads, fails and closes when the test says so.
template <class Ad>
struct FakeFullScreen : Ad {
  std::string id;
  // Moved only by Load() and Show(). Neither LoadAd() nor Fail() touches it, so an ad that was
  // loaded still says so after a later failure.
  bool loaded = false;
  int loads = 0, shows = 0;
  bool IsLoaded() const override { return loaded; }
  // Counts the request and nothing more; the ad stays as it was until the test calls Load() or
  // Fail().
  void LoadAd(const AdRequest&) override { ++loads; }
  void Show() override {
    ++shows;
    // One load is good for one show: IsLoaded() is false again until the next Load(). The count
    // above goes up even when nothing was loaded, so a show made too early can be seen.
    loaded = false;
  }
  // Raises no event, so the code under test learns of the load through IsLoaded() alone.
  void Load() { loaded = true; }
  // The base class is a template parameter, so its members are found only through this->.
  // FakeRewarded has a concrete base and needs no such prefix.
  void Fail() { this->OnAdFailedToLoad.Raise(this, AdError{3, "no fill"}); }
  void Close() { this->OnAdClosed.Raise(this); }
};

struct FakeInterstitial : FakeFullScreen<InterstitialAd> {};

struct FakeRewarded : FakeFullScreen<RewardedAd> {
  // Separate from Close(), so a test picks whether the reward comes before the close, after it or
  // not at all.
  void Earn() { OnUserEarnedReward.Raise(this, Reward{"coins", 1}); }
};

struct FakeAppOpen : AppOpenAd {
  std::string id;
  int shows = 0;
  void Show() override { ++shows; }
  void Present() { OnAdDidPresentFullScreenContent.Raise(this); }
  void Dismiss() { OnAdDidDismissFullScreenContent.Raise(this); }
  void FailToPresent() { OnAdFailedToPresentFullScreenContent.Raise(this, AdError{1, "cannot present"}); }
};

struct FakeBanner : BannerView {
  std::string id;
  AdSize size;
  AdPosition position{};
  int loads = 0, shows = 0, hides = 0;
  bool destroyed = false;
  void LoadAd(const AdRequest&) override { ++loads; }
  void Show() override { ++shows; }
  void Hide() override { ++hides; }
  // Only sets the flag. The network's list still holds the view, so a test can look at it after
  // the caller has let go.
  void Destroy() override { destroyed = true; }
  void Fail() { OnAdFailedToLoad.Raise(this, AdError{3, "no fill"}); }
};

struct AppOpenLoad {
  std::string id;
  ScreenOrientation orientation;
  AppOpenLoaded done;
  // Ends the load: with an ad (returned) or with an error.
  std::shared_ptr<FakeAppOpen> Succeed() {
    auto ad = std::make_shared<FakeAppOpen>();
    ad->id = id;
    // Success passes an ad and a null error, failure a null ad and an error. The callback runs
    // inside this call, so its effects are in place when the ad is returned.
    done(ad, nullptr);
    return ad;
  }
  void Fail() {
    AdError error{3, "no fill"};
    // The error is a local, so the pointer is good only while the callback runs.
    done(nullptr, &error);
  }
};

// Every Create call makes a new fake, keeps one shared pointer in a list and returns another. The
// test and the code under test so drive the same object, and the lists stay in creation order with
// nothing removed.
struct FakeNetworkA : NetworkA {
  int initCalls = 0;
  std::function<void(const InitializationStatus&)> initDone;
  std::vector<std::shared_ptr<FakeInterstitial>> interstitials;
  std::vector<std::shared_ptr<FakeRewarded>> rewarded;
  std::vector<std::shared_ptr<FakeBanner>> banners;
  std::vector<AppOpenLoad> appOpenLoads;

  void Initialize(std::function<void(const InitializationStatus&)> onComplete) override {
    ++initCalls;
    initDone = std::move(onComplete);
  }
  std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& id) override {
    auto ad = std::make_shared<FakeInterstitial>();
    ad->id = id;
    interstitials.push_back(ad);
    return ad;
  }
  std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& id) override {
    auto ad = std::make_shared<FakeRewarded>();
    ad->id = id;
    rewarded.push_back(ad);
    return ad;
  }
  std::shared_ptr<BannerView> CreateBannerView(const std::string& id, AdSize size, AdPosition position) override {
    auto view = std::make_shared<FakeBanner>();
    view->id = id;
    view->size = size;
    view->position = position;
    banners.push_back(view);
    return view;
  }
  void LoadAppOpenAd(const std::string& id, ScreenOrientation orientation, const AdRequest&,
                     AppOpenLoaded done) override {
    // Finished loads stay in the list, so an index keeps meaning the same request. A reference to
    // an entry does not outlast the next push, which may move the storage.
    appOpenLoads.push_back({id, orientation, std::move(done)});
  }

  // Network A reports its adapters: each flag is one adapter, ready or not.
  void FinishInit(std::vector<bool> ready) {
    InitializationStatus status;
    int n = 0;
    for (bool r : ready)
      status.adapterStatusMap.push_back(
          {"adapter" + std::to_string(++n), {r ? AdapterState::Ready : AdapterState::NotReady, ""}});
    initDone(status);
  }
  std::vector<std::string> InterstitialIds() const {
    std::vector<std::string> out;
    for (auto& ad : interstitials) out.push_back(ad->id);
    return out;
  }
  std::vector<std::string> RewardedIds() const {
    std::vector<std::string> out;
    for (auto& ad : rewarded) out.push_back(ad->id);
    return out;
  }
};

struct FakeNetworkB : NetworkB {
  int initCalls = 0;
  std::string gameId;
  bool testMode = false;
  bool initialized = false;
  // Each kind of listener has one slot, borrowed and not owned. A later call overwrites it, so
  // events go to the listener handed over last, whatever placement they name.
  InitializationListener* initListener = nullptr;
  LoadListener* loadListener = nullptr;
  ShowListener* showListener = nullptr;
  std::vector<std::string> loads, shows;
  std::vector<const void*> removed;

  void Initialize(const std::string& id, bool test, InitializationListener* listener) override {
    ++initCalls;
    gameId = id;
    testMode = test;
    initListener = listener;
  }
  bool IsInitialized() const override { return initialized; }
  void Load(const std::string& placement, LoadListener* listener) override {
    loads.push_back(placement);
    loadListener = listener;
  }
  void Show(const std::string& placement, ShowListener* listener) override {
    shows.push_back(placement);
    showListener = listener;
  }
  // Removal is only recorded: the slots above keep their pointers, and an event raised afterwards
  // still calls the listener, which must then be alive.
  void RemoveListener(const InitializationListener* listener) override { removed.push_back(listener); }
  void RemoveListener(const LoadListener* listener) override { removed.push_back(listener); }
  void RemoveListener(const ShowListener* listener) override { removed.push_back(listener); }

  void FinishInit() {
    // Set before the callback, so a listener that asks IsInitialized() from inside it gets true.
    initialized = true;
    initListener->OnInitializationComplete();
  }
  void Loaded(const std::string& placement) { loadListener->OnPlacementLoaded(placement); }
  void FailedToLoad(const std::string& placement) {
    loadListener->OnPlacementFailedToLoad(placement, LoadError::NoFill, "no fill");
  }
  void Start(const std::string& placement) { showListener->OnShowStart(placement); }
  void Complete(const std::string& placement, ShowCompletionState state) {
    showListener->OnShowComplete(placement, state);
  }
};

// Installs the two fakes for as long as it lives.
struct FakeSdk {
  FakeNetworkA a;
  FakeNetworkB b;
  // Members are built before this body runs, so both addresses are valid here. The destructor
  // clears them before the members go. A copy would have its own networks while Installed()
  // pointed at another's, hence the deleted copies.
  FakeSdk() { Installed() = {&a, &b}; }
  ~FakeSdk() { Installed() = {}; }
  FakeSdk(const FakeSdk&) = delete;
  FakeSdk& operator=(const FakeSdk&) = delete;
};

}  // namespace adfake
