// The two ad networks as the game sees them: network A (banner,
// interstitial, rewarded and app-open ads, addressed by ad unit id) and
// network B (interstitial and rewarded placements, addressed by placement
// id, with listener objects). This is the whole surface the ad manager
// uses; the house network (house_network.h) implements it, tests put a
// scripted stand-in behind it.
//
// Every callback and event runs on the main thread. An SDK object never
// calls into a handler that was cleared, so an owner that goes away clears
// its handlers (Event::Clear) and removes each network B listener it
// handed over.
// Depends on nothing but the standard library.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace adnet {

// A list of handlers, called in the order they were added.
template <class... Args>
class Event {
 public:
  void operator+=(std::function<void(Args...)> handler) { handlers.push_back(std::move(handler)); }
  void Clear() { handlers.clear(); }
  bool Empty() const { return handlers.empty(); }
  void Raise(Args... args) const {
    auto copy = handlers;  // a handler may clear or add
    for (auto& h : copy) h(args...);
  }

 private:
  std::vector<std::function<void(Args...)>> handlers;
};

// ---- network A ----

// Always sent empty: no keywords, targeting or extras.
struct AdRequest {};

struct AdError {
  int code = 0;
  std::string message;
};

struct Reward {
  std::string type;
  double amount = 0;
};

struct AdValue {
  int64_t valueMicros = 0;
  std::string currencyCode;
};

enum class AdapterState { NotReady, Ready };
struct AdapterStatus {
  AdapterState initializationState = AdapterState::NotReady;
  std::string description;
};
// The adapter map in the SDK's own order.
struct InitializationStatus {
  std::vector<std::pair<std::string, AdapterStatus>> adapterStatusMap;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
struct AdSize {
  int width = 320;
  int height = 50;
  static AdSize Banner() { return {320, 50}; }  // the standard banner size
};
enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

// Who raised an event: the ad object itself.
using Sender = const void*;

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual bool IsLoaded() const = 0;  // set when a load succeeds, cleared when shown
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  Event<Sender, const AdError&> OnAdFailedToLoad;
  Event<Sender> OnAdClosed;
};

class RewardedAd {
 public:
  virtual ~RewardedAd() = default;
  virtual bool IsLoaded() const = 0;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  Event<Sender, const Reward&> OnUserEarnedReward;  // always before OnAdClosed
  Event<Sender> OnAdClosed;
  Event<Sender, const AdError&> OnAdFailedToLoad;
};

class AppOpenAd {
 public:
  virtual ~AppOpenAd() = default;
  virtual void Show() = 0;
  Event<Sender> OnAdDidDismissFullScreenContent;
  Event<Sender, const AdError&> OnAdFailedToPresentFullScreenContent;
  Event<Sender> OnAdDidPresentFullScreenContent;
  Event<Sender, const AdValue&> OnPaidEvent;
};

class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Destroy() = 0;
  Event<Sender, const AdError&> OnAdFailedToLoad;
};

// The error is null when the load succeeded.
using AppOpenLoaded = std::function<void(std::shared_ptr<AppOpenAd>, const AdError*)>;

class NetworkA {
 public:
  virtual ~NetworkA() = default;
  virtual void Initialize(std::function<void(const InitializationStatus&)> onComplete) = 0;
  virtual std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) = 0;
  virtual std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) = 0;
  virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                       AdPosition position) = 0;
  virtual void LoadAppOpenAd(const std::string& adUnitId, ScreenOrientation orientation, const AdRequest& request,
                             AppOpenLoaded onLoaded) = 0;
};

// ---- network B ----

enum class InitializationError { Unknown, InternalError, InvalidArgument };
enum class LoadError { Unknown, Initialize, Internal, InvalidArgument, NoFill, Timeout };
enum class ShowError { Unknown, NotInitialized, NotReady, VideoPlayerError, InvalidArgument, NoConnection, AlreadyShowing, InternalError };
enum class ShowCompletionState { Completed, Skipped, Unknown };

class InitializationListener {
 public:
  virtual ~InitializationListener() = default;
  virtual void OnInitializationComplete() = 0;
  virtual void OnInitializationFailed(InitializationError error, const std::string& message) = 0;
};

class LoadListener {
 public:
  virtual ~LoadListener() = default;
  virtual void OnPlacementLoaded(const std::string& placementId) = 0;
  virtual void OnPlacementFailedToLoad(const std::string& placementId, LoadError error, const std::string& message) = 0;
};

class ShowListener {
 public:
  virtual ~ShowListener() = default;
  virtual void OnShowFailure(const std::string& placementId, ShowError error, const std::string& message) = 0;
  virtual void OnShowStart(const std::string& placementId) = 0;
  virtual void OnShowClick(const std::string& placementId) = 0;
  virtual void OnShowComplete(const std::string& placementId, ShowCompletionState state) = 0;
};

class NetworkB {
 public:
  virtual ~NetworkB() = default;
  virtual void Initialize(const std::string& gameId, bool testMode, InitializationListener* listener) = 0;
  virtual bool IsInitialized() const = 0;
  virtual void Load(const std::string& placementId, LoadListener* listener) = 0;
  virtual void Show(const std::string& placementId, ShowListener* listener) = 0;
  // A listener that goes away is never called again. Each kind is removed
  // on its own: an object that is several listeners hands over several
  // addresses, and removes each of them.
  virtual void RemoveListener(const InitializationListener* listener) = 0;
  virtual void RemoveListener(const LoadListener* listener) = 0;
  virtual void RemoveListener(const ShowListener* listener) = 0;
};

// The networks the running program has: whichever implementation is live
// installs itself, and takes itself out when it goes. Null: no SDK.
struct Networks {
  NetworkA* a = nullptr;
  NetworkB* b = nullptr;
};
Networks& Installed();

}  // namespace adnet
