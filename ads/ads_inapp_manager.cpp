// AdsInappManager: start-up, interstitials, rewarded ads with the reward
// hand-off, app-open ads, banners and publisher links.
#include "ads/ads_inapp_manager.h"

#include <charconv>
#include <climits>

#include <fmt/format.h>

#include "ads/loading_ad_panel.h"
#include "ads/no_ad_panel.h"
#include "ads/overlay.h"
#include "core/settings_keys.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/web.h"

namespace ads {

// Static code such as LoadingAd tests this for null before each use, because Destroyed clears it
// while other components may still be waiting on an ad.
AdsInappManager* AdsInappManager::instance = nullptr;
std::vector<AdsInappManager::RewardHandler> AdsInappManager::rewardHandlers;

namespace {

// How long an interstitial tier refuses a new request after one has started. With a refresh period
// of 1 s, a tier that stays unloaded still starts a load only about every 3 s.
constexpr double kGateSeconds = 3.0;
// How long app-open ads stay barred once PermitAppOpenAdShow has started, so a resume that comes
// right after another ad closes does not put a second ad on the screen.
constexpr double kPermitSeconds = 3.0;

// A null pointer counts as not loaded, so a tier that was never requested needs no separate test.
bool Loaded(const auto& ad) { return ad && ad->IsLoaded(); }

}  // namespace

// Writes `out` only on success. " +30\n" is trimmed to "+30", loses its plus and gives 30; "30s"
// and "12.5" stop before the end and fail; "2147483648" does not fit 32 bits and fails too.
bool ParseRefreshRate(std::string_view body, int32_t& out) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!body.empty() && space(body.front())) body.remove_prefix(1);
  while (!body.empty() && space(body.back())) body.remove_suffix(1);
  // One optional sign: from_chars takes a minus itself, never a plus.
  const bool plus = body.starts_with('+');
  if (plus) body.remove_prefix(1);
  // A lone "+" is empty by now. "+-5" has become "-5", which from_chars would accept, so the
  // second sign has to be caught here.
  if (body.empty() || (plus && body.front() == '-')) return false;
  int32_t value = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  // Both tests are needed: `ec` reports missing digits and overflow, while `end` reveals text left
  // over after a valid number.
  if (ec != std::errc() || end != body.data() + body.size()) return false;
  out = value;
  return true;
}

// Row order must follow the values of Stores, since OpenLink uses the enum value as the index:
// value 6 takes the seventh row. A new account needs its row at the matching place and a larger
// array size.
std::array<PublisherLinks, 8> AdsInappManager::DefaultPublisherLinks() {
  return {{
      {"https://quellbrookgames.blogspot.com/p/privacy-policy.html",
       "https://play.google.com/store/apps/dev?id=6139475820397152648"},
      {"https://docs.google.com/document/d/1OstravanePrivacyPolicy7rQ2/view",
       "https://play.google.com/store/apps/dev?id=8420917365502841179"},
      {"https://www.myrrowfen.com/", "https://play.google.com/store/apps/developer?id=Myrrowfen+Games"},
      {"https://docs.google.com/document/d/1TallowickPrivacyPolicy4kX9/view",
       "https://play.google.com/store/apps/developer?id=Tallowick+Studio"},
      {"https://pennowbray.blogspot.com/2021/03/privacy-policy.html",
       "https://play.google.com/store/apps/developer?id=Pennowbray"},
      {"https://docs.google.com/document/d/1HushmerePrivacyPolicy0pL3/view",
       "https://play.google.com/store/apps/developer?id=Hushmere+Games"},
      {"https://quellbrookgames.blogspot.com/p/privacy-policy.html",
       "https://apps.apple.com/us/developer/corvantle-games/id1523487901"},
      {"https://lindquorr.wixsite.com/home/privacy",
       "https://apps.apple.com/us/developer/lindquorr-interactive/id1587230466"},
  }};
}

template <class... Args>
std::function<void(Args...)> AdsInappManager::Bind(void (AdsInappManager::*handler)(Args...)) {
  // The weak token is copied at bind time, so it must already exist then. Locking it tells whether
  // the manager is still registered; it keeps alive only the cell that holds the pointer, not the
  // component.
  std::weak_ptr<AdsInappManager*> token = alive;
  return [token, handler](Args... args) {
    if (auto self = token.lock()) ((*self)->*handler)(args...);
  };
}

// Looked up at each use and null when the build has no such SDK, so callers test the result before
// using it.
adnet::NetworkA* AdsInappManager::A() const { return adnet::Installed().a; }
adnet::NetworkB* AdsInappManager::B() const { return adnet::Installed().b; }

// ---- set-up ----

void AdsInappManager::Created() {
  // A surplus copy stops here with `alive` empty, and the hooks below compare `instance` with
  // `this` so that it stays inert.
  if (!KeepOnlyOne(instance)) return;
  // Must come before the first Bind or app-open load: a callback made while `alive` is empty could
  // never lock its token and would do nothing for good.
  alive = std::make_shared<AdsInappManager*>(this);
}

void AdsInappManager::Destroyed() {
  // Without this test, a surplus copy being removed would clear the live manager's `instance`.
  if (instance != this) return;
  instance = nullptr;
  alive.reset();  // every bound handler now does nothing
  if (adnet::NetworkB* b = B()) {  // each listener as it was handed over
    // With several base classes, each listener interface sits at its own address inside this
    // object. The cast selects the one to remove.
    b->RemoveListener(static_cast<const adnet::InitializationListener*>(this));
    b->RemoveListener(static_cast<const adnet::LoadListener*>(this));
    b->RemoveListener(static_cast<const adnet::ShowListener*>(this));
  }
}

void AdsInappManager::Started() {
  if (instance != this) return;
  // The ids are overwritten before the fetch begins, so the loads that follow InitializeAds
  // already use them. Network B has no ids replaced here; it gets `isTest` in its Initialize call.
  if (isTest) {
    admobBannerID1 = admobBannerID2 = admobBannerID3 = kTestBannerId;
    admobInterstitialID1 = admobInterstitialID2 = admobInterstitialID3 = kTestInterstitialId;
    admobRewardedID = kTestRewardedId;  // tiers 2 and 3 keep the scene's ids
    admobAppOpenAdID1 = admobAppOpenAdID2 = admobAppOpenAdID3 = kTestAppOpenId;
  }
  // Neither network is started until this routine has a valid rate.
  StartRoutine(fetchRefreshRate());
}

// Each early `co_return` leaves both networks uninitialised and interRefreshRate at its previous
// value. Nothing here tries again.
engine::Routine AdsInappManager::fetchRefreshRate() {
  const std::string base = refreshRateServer.empty() ? engine().web.ServiceUrl("Ad_Refresh_Rates/") : refreshRateServer;
  // No slash is added after the base, so a configured server address must end in one. A package id
  // of com.example.game gives a path ending in com.example.game/refreshRate.txt.
  const std::string url = base + engine::PercentEncode(engine().platform.packageId) + "/refreshRate.txt";
  engine::WebResponse response = co_await engine().web.GetText(url);
  switch (response.result) {
    case engine::WebResult::Success: break;
    case engine::WebResult::ConnectionError: engine::Log("Connection Error!"); co_return;
    case engine::WebResult::ProtocolError: engine::Log("Protocol Error!"); co_return;
    case engine::WebResult::DataProcessingError: engine::Log("Data Processing Error!"); co_return;
  }
  int32_t rate = 0;
  if (!ParseRefreshRate(response.body, rate)) {
    engine::LogError("ads", url, "the refresh rate is not a whole number of seconds; no ads in this run");
    co_return;
  }
  // Stored before the networks start, because OnMobileAdsInitialized reads it to set the period of
  // the interstitial check.
  interRefreshRate = rate;
  InitializeAds();
}

void AdsInappManager::InitializeAds() {
  // The two networks are independent: if one is absent, that is logged and the other still starts.
  // Network A reports through a bound handler, network B through this object's listener methods.
  if (adnet::NetworkA* a = A()) a->Initialize(Bind(&AdsInappManager::OnMobileAdsInitialized));
  else engine::LogError("ads", "network A", "no SDK in this build");
  if (adnet::NetworkB* b = B()) b->Initialize(networkBAppID, isTest, this);
  else engine::LogError("ads", "network B", "no SDK in this build");
}

void AdsInappManager::OnMobileAdsInitialized(const adnet::InitializationStatus& status) {
  for (const auto& [name, adapter] : status.adapterStatusMap) {
    // An adapter that is not ready schedules nothing, so with none ready no banner, interstitial
    // or app-open load is started from here.
    if (adapter.initializationState != adnet::AdapterState::Ready) continue;
    if (interRefreshRate > 0) {
      // The first check runs at once and the rest follow at the fetched period: a rate of 30 gives
      // checks at 0, 30 and 60 s and so on.
      InvokeRepeating([this] { checkForInterstitialAd(); }, 0.0, interRefreshRate);
    } else {
      // A period of zero or less would spin: one check now, none after.
      engine::LogError("ads", "refresh rate",
                       fmt::format("{} s is not a period; interstitials are checked once", interRefreshRate));
      Invoke([this] { checkForInterstitialAd(); }, 0.0);
    }
    // Only tier 1 is requested; the banner's failure handlers bring in tiers 2 and 3 when needed.
    if (usingBannerAd) Invoke([this] { RequestAdmobBanner(); }, 0.5);
    // Unlike the banner, all three app-open tiers are loaded whether or not an earlier one
    // succeeds. Their starts are spread half a second apart.
    if (usingAppOpenAd) {
      Invoke([this] { RequestAppOpenAd1(); }, 1.0);
      Invoke([this] { RequestAppOpenAd2(); }, 1.5);
      Invoke([this] { RequestAppOpenAd3(); }, 2.0);
    }
  }
}

// The counterpart of the `showAppOpenAd = false` set before a full-screen show. It is started when
// an interstitial or app-open ad closes, when network B completes a show, and when ShowRewardedAd
// finds nothing to show.
engine::Routine AdsInappManager::PermitAppOpenAdShow() {
  co_await engine::wait(kPermitSeconds);
  showAppOpenAd = true;
}

// ---- interstitials ----

void AdsInappManager::checkForInterstitialAd() {
  // Each tier is checked by itself, and a loaded one is left alone, so a ready ad is not thrown
  // away for a new request.
  if (!Loaded(interstitial)) RequestAdmobInterstitial();
  if (!Loaded(interstitial2)) RequestAdmobInterstitial2();
  if (!Loaded(interstitial3)) RequestAdmobInterstitial3();
}

// Shared body of the three tiers; `field` and `gate` are references to the chosen tier's members.
// The gate is reopened by a timer, not by the load's result, so a call less than 3 s after the
// last request is dropped and a later check has to fill the tier.
void AdsInappManager::RequestInterstitialTier(std::shared_ptr<adnet::InterstitialAd>& field, bool& gate, int tier) {
  if (!gate) return;
  adnet::NetworkA* a = A();
  if (!a) return;
  // Closed only after network A is known to exist; otherwise the gate would shut with no routine
  // started to open it.
  gate = false;
  const std::string& id = tier == 1 ? admobInterstitialID1 : tier == 2 ? admobInterstitialID2 : admobInterstitialID3;
  // Replaces the tier's previous ad object. The new one has no handlers yet, so they are attached
  // below before LoadAd, which keeps an immediate failure from going unheard.
  field = a->CreateInterstitialAd(id);
  if (tier == 1) {
    field->OnAdFailedToLoad += Bind(&AdsInappManager::Interstitial1FailedToLoad);
    field->OnAdClosed += Bind(&AdsInappManager::HandleOnAdClosed);
  } else if (tier == 2) {
    field->OnAdFailedToLoad += Bind(&AdsInappManager::Interstitial2FailedToLoad);
    field->OnAdClosed += Bind(&AdsInappManager::HandleOnAdClosed2);
  } else {
    field->OnAdFailedToLoad += Bind(&AdsInappManager::Interstitial3FailedToLoad);
    field->OnAdClosed += Bind(&AdsInappManager::HandleOnAdClosed3);
  }
  field->LoadAd(adnet::AdRequest{});
  StartRoutine(tier == 1 ? allowRequestFor1Inter() : tier == 2 ? allowRequestFor2Inter() : allowRequestFor3Inter());
}

void AdsInappManager::RequestAdmobInterstitial() { RequestInterstitialTier(interstitial, allowedAdmobInter1Request, 1); }
void AdsInappManager::RequestAdmobInterstitial2() { RequestInterstitialTier(interstitial2, allowedAdmobInter2Request, 2); }
void AdsInappManager::RequestAdmobInterstitial3() { RequestInterstitialTier(interstitial3, allowedAdmobInter3Request, 3); }

// Each tier has its own gate and timer, so a recent request for one does not hold back the others.
engine::Routine AdsInappManager::allowRequestFor1Inter() {
  co_await engine::wait(kGateSeconds);
  allowedAdmobInter1Request = true;
}
engine::Routine AdsInappManager::allowRequestFor2Inter() {
  co_await engine::wait(kGateSeconds);
  allowedAdmobInter2Request = true;
}
engine::Routine AdsInappManager::allowRequestFor3Inter() {
  co_await engine::wait(kGateSeconds);
  allowedAdmobInter3Request = true;
}

// A failed tier waits for the next refresh tick; the tiers never chain.
void AdsInappManager::Interstitial1FailedToLoad(adnet::Sender, const adnet::AdError&) {}
void AdsInappManager::Interstitial2FailedToLoad(adnet::Sender, const adnet::AdError&) {}
void AdsInappManager::Interstitial3FailedToLoad(adnet::Sender, const adnet::AdError&) {}

// An interstitial that has been shown is replaced on closing, without waiting for the periodic
// check. If the gate is still shut the request does nothing, and a later check fills the tier.
void AdsInappManager::HandleOnAdClosed(adnet::Sender) {
  RequestAdmobInterstitial();
  StartRoutine(PermitAppOpenAdShow());
}
void AdsInappManager::HandleOnAdClosed2(adnet::Sender) {
  RequestAdmobInterstitial2();
  StartRoutine(PermitAppOpenAdShow());
}
void AdsInappManager::HandleOnAdClosed3(adnet::Sender) {
  RequestAdmobInterstitial3();
  StartRoutine(PermitAppOpenAdShow());
}

bool AdsInappManager::IsInterstiialAvailable() const {
  // Network A's state is asked of the ad objects, whereas network B's is a flag kept up to date by
  // the OnPlacement and OnShow callbacks.
  if (Loaded(interstitial) || Loaded(interstitial2) || Loaded(interstitial3)) return true;
  return isNetworkBInterstitialLoaded;
}

// The lowest loaded tier wins, with network B as the fallback. When nothing is ready the call has
// no effect, and app-open ads remain as permitted as before.
void AdsInappManager::ShowInterstitial() {
  for (auto* tier : {&interstitial, &interstitial2, &interstitial3}) {
    if (Loaded(*tier)) {
      // Set before Show so that an AppPaused(false) arriving around the ad finds app-open ads
      // barred.
      showAppOpenAd = false;
      std::shared_ptr<adnet::InterstitialAd> ad = *tier;  // the show may replace the field
      ad->Show();
      return;
    }
  }
  if (isNetworkBInterstitialLoaded) {
    if (adnet::NetworkB* b = B()) {
      // Changed only once network B is known to exist: without a show there would be no completion
      // callback to start the permit routine.
      showAppOpenAd = false;
      b->Show(networkBInterstitialID, this);
    }
  }
}

void AdsInappManager::RequestNetworkBInterstitialAd() {
  // The outcome comes back through OnPlacementLoaded or OnPlacementFailedToLoad, matched by
  // placement id.
  if (adnet::NetworkB* b = B()) b->Load(networkBInterstitialID, this);
}

// ---- rewarded ads ----

void AdsInappManager::RequestRewardedTier(std::shared_ptr<adnet::RewardedAd>& field, int tier) {
  // There is no time gate as with interstitials: each call that finds network A replaces the
  // tier's ad object and starts a new load.
  adnet::NetworkA* a = A();
  if (!a) return;
  const std::string& id = tier == 1 ? admobRewardedID : tier == 2 ? admobRewardedID2 : admobRewardedID3;
  field = a->CreateRewardedAd(id);
  field->OnUserEarnedReward += Bind(&AdsInappManager::HandleUserEarnedReward);
  field->OnAdClosed += Bind(&AdsInappManager::HandleRewardedAdClosed);
  // The failure handler is what links the tiers. If tiers 1 and 2 fail and tier 3 loads, the ad
  // ends up in rewardedAd3, where the availability test and ShowRewardedAd find it.
  if (tier == 1) field->OnAdFailedToLoad += Bind(&AdsInappManager::RewardedAd1FailedToLoad);
  else if (tier == 2) field->OnAdFailedToLoad += Bind(&AdsInappManager::RewardedAd2FailedToLoad);
  else field->OnAdFailedToLoad += Bind(&AdsInappManager::RewardedAd3FailedToLoad);
  field->LoadAd(adnet::AdRequest{});
}

void AdsInappManager::RequestAdmobRewardedAd() { RequestRewardedTier(rewardedAd, 1); }
void AdsInappManager::RequestRewardedAd2() { RequestRewardedTier(rewardedAd2, 2); }
void AdsInappManager::RequestRewardedAd3() { RequestRewardedTier(rewardedAd3, 3); }

// Rewarded loads fall through in order: tier 1, tier 2, tier 3, then network B. A tier that loads
// ends the chain, so later tiers are not requested needlessly.
void AdsInappManager::RewardedAd1FailedToLoad(adnet::Sender, const adnet::AdError&) { RequestRewardedAd2(); }
void AdsInappManager::RewardedAd2FailedToLoad(adnet::Sender, const adnet::AdError&) { RequestRewardedAd3(); }
void AdsInappManager::RewardedAd3FailedToLoad(adnet::Sender, const adnet::AdError&) {
  adnet::NetworkB* b = B();
  // The last link. Network B is asked only when it has finished initialising and holds no rewarded
  // ad already; otherwise the chain ends here.
  if (b && b->IsInitialized() && !isNetworkBRewardedAdLoaded) RequestNetworkBRewardedAd();
}

void AdsInappManager::HandleRewardedAdClosed(adnet::Sender) {
  // Another tier may still hold a loaded ad; a new chain starts only when none does.
  if (!isAdmobRewardedAdAvailable()) RequestAdmobRewardedAd();
}

// The SDK's own reward value is ignored. What is paid depends only on the name in the store, which
// GetReward looks up.
void AdsInappManager::HandleUserEarnedReward(adnet::Sender, const adnet::Reward&) {
  // A reward earned after the scene that asked for it has gone would pay
  // into whatever scene runs now (a restarted level, say): it pays nothing.
  if (engine().scenes.LoadCount() != rewardShownInScene) {
    engine::LogError("ads", "reward", "earned after its scene was left; nothing is granted");
    return;
  }
  GetReward();
}

bool AdsInappManager::isAdmobRewardedAdAvailable() const {
  return Loaded(rewardedAd) || Loaded(rewardedAd2) || Loaded(rewardedAd3);
}

bool AdsInappManager::IsRewardedAvailable() const {
  return isAdmobRewardedAdAvailable() || isNetworkBRewardedAdAvailable();
}

void AdsInappManager::ShowRewardedAd() {
  for (auto* tier : {&rewardedAd, &rewardedAd2, &rewardedAd3}) {
    if (Loaded(*tier)) {
      showAppOpenAd = false;
      // Recorded before Show, since the reward handlers compare against it. An ad shown at load
      // count 4 pays nothing if the level is restarted and the count is 5 when the reward is
      // earned.
      rewardShownInScene = engine().scenes.LoadCount();
      // The local copy keeps the ad alive during Show even if a close handler requests a new ad
      // into the same field.
      std::shared_ptr<adnet::RewardedAd> ad = *tier;
      ad->Show();
      return;
    }
  }
  if (isNetworkBRewardedAdLoaded) {
    if (adnet::NetworkB* b = B()) {
      showAppOpenAd = false;
      rewardShownInScene = engine().scenes.LoadCount();
      b->Show(networkBRewardedID, this);
      return;
    }
  }
  // Nothing could be shown, so no ad callback will follow; the permit for app-open ads is started
  // here instead.
  StartRoutine(PermitAppOpenAdShow());
}

void AdsInappManager::GetReward() {
  // Read when the reward is paid, not when the ad is shown, so the game must have stored the right
  // name by then and must not change it while the ad runs.
  const std::string reward = engine().store().GetString(core::keys::Reward);
  // The latest registration of a name pays: one owner of each name lives at a time.
  for (auto it = rewardHandlers.rbegin(); it != rewardHandlers.rend(); ++it) {
    // The search runs from the newest entry back: if two owners registered "Coins200", the later
    // one is paid and the earlier one is not.
    if (it->reward != reward) continue;
    const std::function<void()> pay = it->pay;  // paying may add or remove handlers
    pay();
    // Ends the loop for two reasons: one reward pays one handler, and `pay` may have changed the
    // vector, which would make the iterator invalid.
    return;
  }
}

// Appends without looking for an existing entry of the same name. The owner is kept as an address
// for comparison, so it must call RemoveRewardHandlers before it is destroyed.
void AdsInappManager::AddRewardHandler(std::string reward, const engine::Component& owner, std::function<void()> pay) {
  rewardHandlers.push_back({std::move(reward), &owner, std::move(pay)});
}

void AdsInappManager::RemoveRewardHandlers(const engine::Component& owner) {
  // Removes all of this owner's entries, whatever their names; an owner that has none changes
  // nothing.
  std::erase_if(rewardHandlers, [&](const RewardHandler& h) { return h.owner == &owner; });
}

void AdsInappManager::RequestNetworkBRewardedAd() {
  if (adnet::NetworkB* b = B()) b->Load(networkBRewardedID, this);
}

namespace {
template <class Marker>
void SetOverlay(engine::Engine& e, bool shown) {
  // A scene without this overlay is accepted: the call then does nothing.
  if (engine::GameObject* overlay = Overlay<Marker>(e)) overlay->SetActive(shown);
}
}  // namespace

engine::RoutineId AdsInappManager::FetchandCheckRewarded(engine::Component& caller, std::function<void()> noAdCame) {
  if (IsRewardedAvailable()) {
    ShowRewardedAd();
    return {};
  }
  // Starts the chain of rewarded tiers. Its result is not awaited here; LoadingAd looks at
  // whatever has arrived when its delay ends.
  RequestAdmobRewardedAd();
  SetOverlay<LoadingAdPanel>(engine(), true);
  return caller.StartRoutine(LoadingAd(engine(), std::move(noAdCame)));
}

// Static, with the engine passed in, because it runs as the caller's routine and the manager may
// disappear during the waits. Without an ad, the loading panel shows from 0 to 5 s and the no-ad
// panel from 5 to 7 s.
engine::Routine AdsInappManager::LoadingAd(engine::Engine& e, std::function<void()> noAdCame) {
  co_await engine::wait(5.0);
  // `instance` is tested after the wait rather than before, since the manager can be destroyed in
  // those 5 s. That case is treated like having no ad.
  if (instance && instance->IsRewardedAvailable()) {
    instance->ShowRewardedAd();
    SetOverlay<LoadingAdPanel>(e, false);
    SetOverlay<NoAdPanel>(e, false);
    co_return;
  }
  SetOverlay<LoadingAdPanel>(e, false);
  SetOverlay<NoAdPanel>(e, true);
  // The callback is optional, and calling an empty std::function would throw.
  if (noAdCame) noAdCame();
  co_await engine::wait(2.0);
  SetOverlay<LoadingAdPanel>(e, false);
  SetOverlay<NoAdPanel>(e, false);
}

// ---- app-open ads ----

void AdsInappManager::RequestAppOpenTier(int tier) {
  adnet::NetworkA* a = A();
  if (!a) return;
  const std::string& id = tier == 1 ? admobAppOpenAdID1 : tier == 2 ? admobAppOpenAdID2 : admobAppOpenAdID3;
  // A lambda is used in place of Bind because it has to carry the tier number, but it relies on
  // the same token to ignore a load that ends after the manager is gone.
  std::weak_ptr<AdsInappManager*> token = alive;
  a->LoadAppOpenAd(id, appOpenAdOrientation, adnet::AdRequest{},
                   [token, tier](std::shared_ptr<adnet::AppOpenAd> ad, const adnet::AdError* error) {
                     auto self = token.lock();
                     if (!self || error) return;  // a failed tier stays as it was
                     // The token points to a cell holding the manager's address, hence two
                     // dereferences. The conditional below yields a reference to the tier's own
                     // field, so the ad is moved straight into it.
                     AdsInappManager& m = **self;
                     (tier == 1 ? m.appOpenAd : tier == 2 ? m.appOpenAd2 : m.appOpenAd3) = std::move(ad);
                   });
}

void AdsInappManager::RequestAppOpenAd1() { RequestAppOpenTier(1); }
void AdsInappManager::RequestAppOpenAd2() { RequestAppOpenTier(2); }
void AdsInappManager::RequestAppOpenAd3() { RequestAppOpenTier(3); }

void AdsInappManager::AppPaused(bool paused) {
  // Only the return to the foreground counts, and only for the registered instance.
  if (instance == this && !paused) ShowAdIfAvailable();
}

void AdsInappManager::ShowAdIfAvailable() {
  // Two separate guards: this one bars app-open ads around other full-screen ads and during the
  // delay after them, the next while an app-open ad is itself on screen.
  if (!showAppOpenAd) return;
  if (isShowingAd) return;
  std::shared_ptr<adnet::AppOpenAd> ad;
  // Remembers which dismiss handler belongs to the chosen tier, so that closing the ad empties the
  // field it came from.
  void (AdsInappManager::*dismissed)(adnet::Sender) = nullptr;
  // A non-null pointer is enough here, because the load callback fills the field only when there
  // was no error.
  if (appOpenAd) {
    ad = appOpenAd;
    dismissed = &AdsInappManager::HandleAdDidDismissFullScreenContent;
  } else if (appOpenAd2) {
    ad = appOpenAd2;
    dismissed = &AdsInappManager::HandleAdDidDismissFullScreenContent2;
  } else if (appOpenAd3) {
    ad = appOpenAd3;
    dismissed = &AdsInappManager::HandleAdDidDismissFullScreenContent3;
  } else {
    return;
  }
  // Attached when the ad is shown, not when it loads, and before Show so that no event is missed.
  ad->OnAdDidDismissFullScreenContent += Bind(dismissed);
  ad->OnAdFailedToPresentFullScreenContent += Bind(&AdsInappManager::HandleAdFailedToPresentFullScreenContent);
  ad->OnAdDidPresentFullScreenContent += Bind(&AdsInappManager::HandleAdDidPresentFullScreenContent);
  ad->OnPaidEvent += Bind(&AdsInappManager::HandlePaidEvent);
  showAppOpenAd = false;
  ad->Show();
}

void AdsInappManager::HandleAdDidPresentFullScreenContent(adnet::Sender) { isShowingAd = true; }

// The reset comes first: a used ad left in its field would count as available again, and the tests
// below would not reload it. If tier 2 was shown while tier 1 was empty and tier 3 held an ad,
// tiers 1 and 2 are requested and tier 3 is kept.
void AdsInappManager::AppOpenDismissed(std::shared_ptr<adnet::AppOpenAd>& field) {
  field.reset();
  isShowingAd = false;
  if (!appOpenAd) RequestAppOpenAd1();
  if (!appOpenAd2) RequestAppOpenAd2();
  if (!appOpenAd3) RequestAppOpenAd3();
  StartRoutine(PermitAppOpenAdShow());
}

void AdsInappManager::HandleAdDidDismissFullScreenContent(adnet::Sender) { AppOpenDismissed(appOpenAd); }
void AdsInappManager::HandleAdDidDismissFullScreenContent2(adnet::Sender) { AppOpenDismissed(appOpenAd2); }
void AdsInappManager::HandleAdDidDismissFullScreenContent3(adnet::Sender) { AppOpenDismissed(appOpenAd3); }

void AdsInappManager::HandleAdFailedToPresentFullScreenContent(adnet::Sender, const adnet::AdError&) {
  appOpenAd.reset();
  appOpenAd2.reset();
  appOpenAd3.reset();
}

void AdsInappManager::HandlePaidEvent(adnet::Sender, const adnet::AdValue&) {}

// ---- banners ----

void AdsInappManager::RequestBannerTier(std::shared_ptr<adnet::BannerView>& field, const std::string& id, int tier) {
  adnet::NetworkA* a = A();
  if (!a) return;
  field = a->CreateBannerView(id, adnet::AdSize::Banner(), selectAdmobAdPosition);
  auto view = field;  // the load may fail at once and empty the field
  if (tier == 1) view->OnAdFailedToLoad += Bind(&AdsInappManager::AdmobBanner1FailedToLoad);
  else if (tier == 2) view->OnAdFailedToLoad += Bind(&AdsInappManager::AdmobBanner2FailedToLoad);
  else view->OnAdFailedToLoad += Bind(&AdsInappManager::AdmobBanner3FailedToLoad);
  // If this fails at once, the handler drops `field` and requests the next tier before LoadAd
  // returns; the local `view` keeps the object alive until then.
  view->LoadAd(adnet::AdRequest{});
}

void AdsInappManager::RequestAdmobBanner() { RequestBannerTier(bannerView, admobBannerID1, 1); }
void AdsInappManager::RequestAdmobBanner2() { RequestBannerTier(bannerView2, admobBannerID2, 2); }
void AdsInappManager::RequestAdmobBanner3() { RequestBannerTier(bannerView3, admobBannerID3, 3); }

void AdsInappManager::DropBanner(std::shared_ptr<adnet::BannerView>& field) {
  // Destroy is called explicitly because the reset gives up only this reference, and
  // RequestBannerTier may still hold another.
  if (field) field->Destroy();
  field.reset();
}

// Banners try one tier at a time. The failed view is dropped before the next request, so
// ShowBanner, which takes the first non-empty field, does not pick a dead one.
void AdsInappManager::AdmobBanner1FailedToLoad(adnet::Sender, const adnet::AdError&) {
  DropBanner(bannerView);
  RequestAdmobBanner2();
}
void AdsInappManager::AdmobBanner2FailedToLoad(adnet::Sender, const adnet::AdError&) {
  DropBanner(bannerView2);
  RequestAdmobBanner3();
}
// The last tier has no successor: all banner fields may now be empty, and ShowBanner and
// HideBanner then do nothing.
void AdsInappManager::AdmobBanner3FailedToLoad(adnet::Sender, const adnet::AdError&) { DropBanner(bannerView3); }

void AdsInappManager::ShowBanner() {
  for (auto* view : {&bannerView, &bannerView2, &bannerView3}) {
    if (*view) {
      (*view)->Show();
      return;
    }
  }
}

void AdsInappManager::HideBanner() {
  for (auto* view : {&bannerView, &bannerView2, &bannerView3})
    if (*view) (*view)->Hide();
}

// ---- publisher links ----

void AdsInappManager::OpenLink(const std::string PublisherLinks::*which) {
  const int row = static_cast<int>(selectStore);
  // selectStore is a scene setting, so its value is checked against the table. An index outside it
  // gives an empty address, which is logged but not opened; `which` selects the column.
  const std::string url = row >= 0 && row < static_cast<int>(publisherLinks.size()) ? publisherLinks[row].*which : "";
  engine::Log("Opening: " + url);
  if (!url.empty()) engine().platform.OpenURL(url);
}

void AdsInappManager::PrivacyPolicy() { OpenLink(&PublisherLinks::privacy); }
void AdsInappManager::MoreGames() { OpenLink(&PublisherLinks::moreGames); }

void AdsInappManager::RateUs() {
  switch (engine().platform.kind) {
    // The iPhone address is built from the configured appStoreID, the Android one from the running
    // package's id. A desktop build opens nothing.
    case engine::PlatformKind::IPhone: engine().platform.OpenURL(appStoreAppUrl + appStoreID); break;
    case engine::PlatformKind::Android:
      engine().platform.OpenURL(playStoreDetailsUrl + engine::PercentEncode(engine().platform.packageId));
      break;
    case engine::PlatformKind::Desktop: break;
  }
}

// ---- network B's listeners ----

void AdsInappManager::OnInitializationComplete() { RequestNetworkBInterstitialAd(); }
void AdsInappManager::OnInitializationFailed(adnet::InitializationError, const std::string&) {}

void AdsInappManager::OnPlacementLoaded(const std::string& placementId) {
  // Both placements report through this one callback, so the id decides which flag changes; an
  // unknown id changes neither.
  if (placementId == networkBRewardedID) isNetworkBRewardedAdLoaded = true;
  if (placementId == networkBInterstitialID) isNetworkBInterstitialLoaded = true;
}

void AdsInappManager::OnPlacementFailedToLoad(const std::string& placementId, adnet::LoadError, const std::string&) {
  if (placementId == networkBRewardedID) isNetworkBRewardedAdLoaded = false;
  if (placementId == networkBInterstitialID) isNetworkBInterstitialLoaded = false;
}

void AdsInappManager::OnShowStart(const std::string& placementId) {
  // The loaded ad counts as used as soon as its show starts. The flag becomes true again only when
  // a new load is reported.
  if (placementId == networkBInterstitialID) isNetworkBInterstitialLoaded = false;
  if (placementId == networkBRewardedID) isNetworkBRewardedAdLoaded = false;
}

void AdsInappManager::OnShowFailure(const std::string&, adnet::ShowError, const std::string&) {}
void AdsInappManager::OnShowClick(const std::string&) {}

void AdsInappManager::OnShowComplete(const std::string& placementId, adnet::ShowCompletionState state) {
  // A rewarded ad pays only when watched to completion; any other completion state grants nothing.
  if (state == adnet::ShowCompletionState::Completed && placementId == networkBRewardedID) {
    // The same scene test as in HandleUserEarnedReward, needed here because network B reports
    // rewards through this callback.
    if (engine().scenes.LoadCount() == rewardShownInScene) GetReward();
    else engine::LogError("ads", "reward", "earned after its scene was left; nothing is granted");
    // Prepares the next rewarded ad: network B's is always reloaded, network A's chain only if
    // none of its tiers still holds one.
    RequestNetworkBRewardedAd();
    if (!isAdmobRewardedAdAvailable()) RequestAdmobRewardedAd();
  } else {
    RequestNetworkBInterstitialAd();
  }
  StartRoutine(PermitAppOpenAdShow());
}

int AdsInappManager::TierOf(const void* ad) const {
  // One row for each kind of ad, with the columns in tier order, so the column index plus one is
  // the tier. Only addresses are compared; the objects are not touched.
  const void* tiers[][3] = {{interstitial.get(), interstitial2.get(), interstitial3.get()},
                            {rewardedAd.get(), rewardedAd2.get(), rewardedAd3.get()},
                            {appOpenAd.get(), appOpenAd2.get(), appOpenAd3.get()},
                            {bannerView.get(), bannerView2.get(), bannerView3.get()}};
  // Empty fields are null in the table, so without this test a null argument would match the first
  // empty tier instead of giving 0.
  if (!ad) return 0;
  for (const auto& kind : tiers)
    for (int i = 0; i < 3; ++i)
      if (kind[i] == ad) return i + 1;
  return 0;
}

}  // namespace ads
