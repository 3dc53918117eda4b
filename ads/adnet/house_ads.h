// HouseAds: our own ad network, serving both SDK surfaces of sdk.h from
// the game's services host. A load fetches
//   <services>/ads/<a|b>/<kind>/<ad unit or placement id, percent-encoded>.json
// (kind: interstitial, rewarded, appopen, banner; network B: placement)
// (the fill: creative picture, click-through URL, seconds before the close
// button, seconds before the reward) and then the creative picture; a
// missing fill, a bad body or a picture that does not come is a no-fill.
//
// What is on screen lives here too (AdScreen): the full-screen ads, top
// one last, and the banners. The runtime draws them, feeds them clicks and
// real time, and holds game time still while a full-screen ad is up; the
// engine hears the app-paused event when one opens and app-resumed when
// the last closes, as a phone app behind an ad would.
// Depends on engine/ (web, scheduled calls, platform) and nlohmann-json.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "ads/adnet/sdk.h"
#include "engine/component.h"
#include "engine/web.h"

namespace adnet {

enum class AdKind { Interstitial, Rewarded, AppOpen, Banner };
const char* AdKindName(AdKind kind);  // "interstitial", "rewarded", "appopen", "banner"

// One fill as the services host gives it.
struct Fill {
  std::string creative;  // picture path under <services>/ads/
  std::string click;     // click-through URL (http or https)
  double closeSeconds = 5;
  double rewardSeconds = 0;  // rewarded ads: watched this long, the reward is earned
  bool rewarded = false;     // network B: the placement is a rewarded one
  std::shared_ptr<const engine::Picture> picture;
};

// A full-screen ad on screen.
struct FullScreenAd {
  FullScreenAd(AdKind k, char n, const void* a, std::string i, Fill f)
      : kind(k), network(n), ad(a), id(std::move(i)), fill(std::move(f)) {}
  AdKind kind = AdKind::Interstitial;
  char network = 'A';
  const void* ad = nullptr;  // the SDK object shown (network B: null)
  std::string id;            // ad unit or placement id
  Fill fill;
  double shownSeconds = 0;   // real time on screen
  std::function<void(bool watched)> closed;
  std::function<void()> clicked;

  // Seconds until the close button shows (and a rewarded ad has earned).
  double Countdown() const;
  double WatchSeconds() const;
  bool CanClose() const { return shownSeconds >= fill.closeSeconds; }
};

struct BannerState {
  std::string id;
  AdSize size;
  AdPosition position = AdPosition::Bottom;
  Fill fill;
  bool loaded = false;
  bool visible = true;  // shown once loaded unless hidden
  const void* view = nullptr;
};

class HouseAds : public engine::ComponentOf<HouseAds>, public NetworkA, public NetworkB {
 public:
  static HouseAds* instance;

  // What is on screen, for the runtime.
  std::vector<FullScreenAd> fullScreen;  // the last one is on top
  bool FullScreenUp() const { return !fullScreen.empty(); }
  std::vector<const BannerState*> Banners() const;  // loaded and visible ones
  // Real time passes for the ad on top.
  void Advance(double realSeconds);
  // Closes the ad on top; a rewarded ad earns only if watched long enough.
  // Returns false when none is up.
  bool CloseTop();
  // A click on the creative: its URL goes to the platform opener.
  void ClickTop();
  // A click on a banner: its URL too (a web page, or nothing).
  void ClickBanner(const BannerState& banner);

  void Created() override;
  void Update(float deltaTime) override;  // keeps the UI clear of the banners' strips
  void Destroyed() override;

  // NetworkA
  void Initialize(std::function<void(const InitializationStatus&)> onComplete) override;
  std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) override;
  std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;
  std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size, AdPosition position) override;
  void LoadAppOpenAd(const std::string& adUnitId, ScreenOrientation orientation, const AdRequest& request,
                     AppOpenLoaded onLoaded) override;
  // NetworkB
  void Initialize(const std::string& gameId, bool testMode, InitializationListener* listener) override;
  bool IsInitialized() const override { return bInitialized; }
  void Load(const std::string& placementId, LoadListener* listener) override;
  void Show(const std::string& placementId, ShowListener* listener) override;
  void RemoveListener(const InitializationListener* listener) override { listeners.erase(listener); }
  void RemoveListener(const LoadListener* listener) override { listeners.erase(listener); }
  void RemoveListener(const ShowListener* listener) override { listeners.erase(listener); }

  // Used by the ad objects.
  void FetchFill(char network, const char* kindFolder, const std::string& id,
                 std::function<void(std::optional<Fill>)> done);
  void Present(FullScreenAd ad);
  // Every banner view not destroyed; one replaced in the ad manager's
  // field stays on screen, as a real SDK's would.
  std::vector<std::shared_ptr<BannerState>> bannerStates;
  std::shared_ptr<HouseAds*> alive;  // ad objects hold it weakly

 private:
  // Network B's listeners handed over and not removed, each with the token
  // its pending callbacks carry. A removed listener's entry goes, so a new
  // listener that reuses its address gets a new token: it hears its own
  // callbacks and never the ones meant for the listener that went.
  uint64_t Hold(const void* listener);
  template <class Listener>
  Listener* Reach(Listener* listener, uint64_t token) const {
    auto it = listeners.find(listener);
    return it != listeners.end() && it->second == token ? listener : nullptr;
  }
  std::map<const void*, uint64_t> listeners;
  uint64_t lastToken = 0;
  bool bInitialized = false;
  bool audioWasPaused = false;
  // A fill may name several creatives; each load of it shows the next.
  std::map<std::string, size_t, std::less<>> rotation;
  std::map<std::string, Fill> placements;  // network B's loaded placements
};

}  // namespace adnet
