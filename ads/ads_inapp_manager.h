// AdsInappManager: the one component through which the game reaches its
// two ad networks. Network A gives banner, interstitial, rewarded and
// app-open ads, each with three ad unit ids tried as tiers 1, 2, 3;
// network B gives one interstitial and one rewarded placement. One live
// instance survives scene changes; a later copy removes itself.
//
// Start-up: fetch the interstitial refresh rate, then start both networks;
// network A's ready adapters schedule the interstitial refresh, the banner
// and the app-open loads. Rewarded ads are loaded on demand, and what they
// pay is handed over through the store key "Reward" (GetReward) to the
// handler the game registered under that name (AddRewardHandler).
// Depends on engine/ and the SDK surface in ads/adnet/sdk.h.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ads/adnet/sdk.h"
#include "engine/component.h"

namespace ads {

// The publisher accounts the same build can be published under.
enum class Stores { Quellbrook = 0, Ostravane = 1, Myrrowfen = 2, Tallowick = 3, Pennowbray = 4, Hushmere = 5,
                    Corvantle = 6, Lindquorr = 7 };

struct PublisherLinks {
  std::string privacy;
  std::string moreGames;
};

// Network A's published test ad unit ids, used in test mode.
inline constexpr const char* kTestBannerId = "ca-app-pub-3940256099942544/6300978111";
inline constexpr const char* kTestInterstitialId = "ca-app-pub-3940256099942544/1033173712";
inline constexpr const char* kTestRewardedId = "ca-app-pub-3940256099942544/5224354917";
inline constexpr const char* kTestAppOpenId = "ca-app-pub-3940256099942544/3419835294";

// The refresh-rate file's body: a signed 32-bit decimal, optionally with
// surrounding white space, nothing else.
bool ParseRefreshRate(std::string_view body, int32_t& out);

class AdsInappManager : public engine::ComponentOf<AdsInappManager>,
                        public adnet::InitializationListener,
                        public adnet::LoadListener,
                        public adnet::ShowListener {
 public:
  static AdsInappManager* instance;

  // ---- scene settings and run-time state ----
  std::string admobBannerID1, admobBannerID2, admobBannerID3;
  std::string admobInterstitialID1, admobInterstitialID2, admobInterstitialID3;
  std::string admobRewardedID, admobRewardedID2, admobRewardedID3;
  std::string admobAppOpenAdID1, admobAppOpenAdID2, admobAppOpenAdID3;
  std::string networkBAppID;
  std::string networkBInterstitialID;
  std::string networkBRewardedID;
  bool usingBannerAd = true;
  bool usingAppOpenAd = false;
  bool isShowingAd = false;
  std::shared_ptr<adnet::InterstitialAd> interstitial, interstitial2, interstitial3;
  std::shared_ptr<adnet::AppOpenAd> appOpenAd, appOpenAd2, appOpenAd3;
  std::shared_ptr<adnet::BannerView> bannerView, bannerView2, bannerView3;
  adnet::AdPosition selectAdmobAdPosition = adnet::AdPosition::Bottom;
  adnet::ScreenOrientation appOpenAdOrientation = adnet::ScreenOrientation::LandscapeLeft;
  bool isTest = false;
  std::shared_ptr<adnet::RewardedAd> rewardedAd, rewardedAd2, rewardedAd3;
  Stores selectStore = Stores::Quellbrook;
  std::string appStoreID;
  bool isNetworkBInterstitialLoaded = false;
  bool isNetworkBRewardedAdLoaded = false;
  bool showAppOpenAd = true;
  int32_t interRefreshRate = 30;
  bool allowedAdmobInter1Request = true, allowedAdmobInter2Request = true, allowedAdmobInter3Request = true;

  // Program settings: where the refresh rate is fetched (a URL ending in
  // "Ad_Refresh_Rates/"; empty: the services host's folder of that name),
  // the publisher link table by account, and the store addresses.
  std::string refreshRateServer;
  std::array<PublisherLinks, 8> publisherLinks = DefaultPublisherLinks();
  std::string appStoreAppUrl = "itms-apps://itunes.apple.com/app/id";
  std::string playStoreDetailsUrl = "https://play.google.com/store/apps/details?id=";
  static std::array<PublisherLinks, 8> DefaultPublisherLinks();

  // ---- hooks ----
  void Created() override;
  void Started() override;
  void AppPaused(bool paused) override;
  void Destroyed() override;

  // ---- start-up ----
  engine::Routine fetchRefreshRate();
  void InitializeAds();
  void OnMobileAdsInitialized(const adnet::InitializationStatus& status);
  engine::Routine PermitAppOpenAdShow();

  // ---- interstitials ----
  void checkForInterstitialAd();
  void RequestAdmobInterstitial();
  void RequestAdmobInterstitial2();
  void RequestAdmobInterstitial3();
  engine::Routine allowRequestFor1Inter();
  engine::Routine allowRequestFor2Inter();
  engine::Routine allowRequestFor3Inter();
  void Interstitial1FailedToLoad(adnet::Sender sender, const adnet::AdError& error);
  void Interstitial2FailedToLoad(adnet::Sender sender, const adnet::AdError& error);
  void Interstitial3FailedToLoad(adnet::Sender sender, const adnet::AdError& error);
  void HandleOnAdClosed(adnet::Sender sender);
  void HandleOnAdClosed2(adnet::Sender sender);
  void HandleOnAdClosed3(adnet::Sender sender);
  bool IsInterstiialAvailable() const;
  void ShowInterstitial();
  void RequestNetworkBInterstitialAd();

  // ---- rewarded ads and the reward hand-off ----
  void RequestAdmobRewardedAd();
  void RequestRewardedAd2();
  void RequestRewardedAd3();
  void RewardedAd1FailedToLoad(adnet::Sender sender, const adnet::AdError& error);
  void RewardedAd2FailedToLoad(adnet::Sender sender, const adnet::AdError& error);
  void RewardedAd3FailedToLoad(adnet::Sender sender, const adnet::AdError& error);
  void HandleRewardedAdClosed(adnet::Sender sender);
  void HandleUserEarnedReward(adnet::Sender sender, const adnet::Reward& reward);
  bool IsRewardedAvailable() const;
  bool isAdmobRewardedAdAvailable() const;
  bool isNetworkBRewardedAdAvailable() const { return isNetworkBRewardedAdLoaded; }
  void ShowRewardedAd();
  void GetReward();

  // The game's payers, by the name the "Reward" key holds ("RefillFuel",
  // "DoubleCoins" from the gameplay controller, "Coins200", "Coins100" from
  // the menu): GetReward runs the handler of that name, and a name with no
  // handler pays nothing. The owner removes its handlers when it goes
  // (RemoveRewardHandlers in its Destroyed), so none outlives what it
  // touches. Class-wide like `instance`, so it does not matter whether the
  // payer or the manager was made first.
  static void AddRewardHandler(std::string reward, const engine::Component& owner, std::function<void()> pay);
  static void RemoveRewardHandlers(const engine::Component& owner);
  static size_t RewardHandlerCount() { return rewardHandlers.size(); }
  void RequestNetworkBRewardedAd();

  // The callers' fetch-and-wait (the gameplay and menu controllers share
  // it): show a ready rewarded ad, or request one, show the loading
  // overlay and check again after 5 s; when none came, the no-ad overlay
  // for 2 s, with `noAdCame` run at its start. The wait is a routine of
  // `caller`, so it goes with the caller's scene; its id is returned
  // (empty when an ad was shown at once).
  engine::RoutineId FetchandCheckRewarded(engine::Component& caller, std::function<void()> noAdCame = {});
  static engine::Routine LoadingAd(engine::Engine& e, std::function<void()> noAdCame);

  // ---- app-open ads ----
  void RequestAppOpenAd1();
  void RequestAppOpenAd2();
  void RequestAppOpenAd3();
  bool IsAdAvailableAppOpen1() const { return appOpenAd != nullptr; }
  bool IsAdAvailableAppOpen2() const { return appOpenAd2 != nullptr; }
  bool IsAdAvailableAppOpen3() const { return appOpenAd3 != nullptr; }
  void ShowAdIfAvailable();
  void HandleAdDidDismissFullScreenContent(adnet::Sender sender);
  void HandleAdDidDismissFullScreenContent2(adnet::Sender sender);
  void HandleAdDidDismissFullScreenContent3(adnet::Sender sender);
  void HandleAdFailedToPresentFullScreenContent(adnet::Sender sender, const adnet::AdError& error);
  void HandleAdDidPresentFullScreenContent(adnet::Sender sender);
  void HandlePaidEvent(adnet::Sender sender, const adnet::AdValue& value);

  // ---- banners ----
  void RequestAdmobBanner();
  void RequestAdmobBanner2();
  void RequestAdmobBanner3();
  void AdmobBanner1FailedToLoad(adnet::Sender sender, const adnet::AdError& error);
  void AdmobBanner2FailedToLoad(adnet::Sender sender, const adnet::AdError& error);
  void AdmobBanner3FailedToLoad(adnet::Sender sender, const adnet::AdError& error);
  void ShowBanner();
  void HideBanner();

  // ---- publisher links ----
  void PrivacyPolicy();
  void MoreGames();
  void RateUs();

  // ---- network B's listeners ----
  void OnInitializationComplete() override;
  void OnInitializationFailed(adnet::InitializationError error, const std::string& message) override;
  void OnPlacementLoaded(const std::string& placementId) override;
  void OnPlacementFailedToLoad(const std::string& placementId, adnet::LoadError error,
                               const std::string& message) override;
  void OnShowFailure(const std::string& placementId, adnet::ShowError error, const std::string& message) override;
  void OnShowStart(const std::string& placementId) override;
  void OnShowClick(const std::string& placementId) override;
  void OnShowComplete(const std::string& placementId, adnet::ShowCompletionState state) override;

  // For scripts and the window: which network A tier holds this ad
  // object (1 to 3), or 0.
  int TierOf(const void* ad) const;

 private:
  // Wraps a member handler so that an SDK callback arriving after this
  // component is gone does nothing.
  template <class... Args>
  std::function<void(Args...)> Bind(void (AdsInappManager::*handler)(Args...));
  adnet::NetworkA* A() const;
  adnet::NetworkB* B() const;
  void RequestInterstitialTier(std::shared_ptr<adnet::InterstitialAd>& field, bool& gate, int tier);
  void RequestRewardedTier(std::shared_ptr<adnet::RewardedAd>& field, int tier);
  void RequestAppOpenTier(int tier);
  void AppOpenDismissed(std::shared_ptr<adnet::AppOpenAd>& field);
  void RequestBannerTier(std::shared_ptr<adnet::BannerView>& field, const std::string& id, int tier);
  void DropBanner(std::shared_ptr<adnet::BannerView>& field);
  void OpenLink(const std::string PublisherLinks::*which);

  struct RewardHandler {
    std::string reward;
    const engine::Component* owner;
    std::function<void()> pay;
  };
  static std::vector<RewardHandler> rewardHandlers;

  std::shared_ptr<AdsInappManager*> alive;  // handlers hold it weakly
  int rewardShownInScene = -1;              // the scene load a rewarded ad was shown in
};

}  // namespace ads
