// HouseAds: fills from the services host, what is on screen, and the SDK
// events in the order a real SDK raises them.
#include "ads/adnet/house_ads.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/log.h"

namespace adnet {

// Takes each ad from a request to its closing event. Both networks' loads go through FetchFill,
// which answers with a fill or nothing; network A's ad objects keep the fill, while network B's
// waits in placements until Show takes it. Full-screen ads of both end up in Present, which stacks
// them; Advance adds time to the top one, and CloseTop pops it and runs the callback that raises
// the network's own events. Banners skip that stack and share a BannerState with their view. Ad
// objects reach HouseAds through the weak alive pointer, so after Destroyed their loads do
// nothing.
HouseAds* HouseAds::instance = nullptr;

const char* AdKindName(AdKind kind) {
  switch (kind) {
    case AdKind::Interstitial: return "interstitial";
    case AdKind::Rewarded: return "rewarded";
    case AdKind::AppOpen: return "appopen";
    case AdKind::Banner: return "banner";
  }
  return "?";
}

// A rewarded ad counts as watched after the longer of its two waits: with closeSeconds 5 and
// rewardSeconds 15 that is 15. CanClose looks at closeSeconds alone, so such an ad can be closed
// at 8 seconds without the reward.
double FullScreenAd::WatchSeconds() const {
  return kind == AdKind::Rewarded ? std::max(fill.closeSeconds, fill.rewardSeconds) : fill.closeSeconds;
}
double FullScreenAd::Countdown() const { return std::max(0.0, WatchSeconds() - shownSeconds); }

namespace {

constexpr double kMaxSeconds = 120.0;

// A missing or non-numeric value gives the fallback; a number is held to 0..kMaxSeconds, so -3
// becomes 0 and 600 becomes 120. The finite test comes first, since clamping does not tame a NaN.
double Seconds(const nlohmann::json& j, const char* key, double fallback) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return fallback;
  const double v = it->get<double>();
  return std::isfinite(v) ? std::clamp(v, 0.0, kMaxSeconds) : fallback;
}

// The creative's path as the fill names it: plain relative segments only,
// each percent-encoded, so a fill can never point the picture request
// above the ads folder or at another host.
std::optional<std::string> CreativePath(const std::string& path) {
  if (path.empty() || path.size() > 200 || path.front() == '/') return std::nullopt;
  std::string out;
  size_t start = 0;
  // The <= lets a trailing slash produce one last empty segment, which is refused: for "a/" start
  // reaches 2, the size, and the segment there is empty. "a/b.png" ends with start at 8, past its
  // size of 7.
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    const std::string segment = path.substr(start, slash - start);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    if (!out.empty()) out += '/';
    out += engine::PercentEncode(segment);
    start = slash + 1;
  }
  return out;
}

bool WebAddress(const std::string& url) { return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0; }

// Interstitial and rewarded ads of network A share their whole life.
template <class Base, AdKind Kind>
class HouseFullScreen : public Base, public std::enable_shared_from_this<HouseFullScreen<Base, Kind>> {
 public:
  HouseFullScreen(std::weak_ptr<HouseAds*> house, std::string id) : house(std::move(house)), id(std::move(id)) {}
  bool IsLoaded() const override { return loaded; }
  void LoadAd(const AdRequest&) override {
    auto h = house.lock();
    if (!h) return;
    loaded = false;
    const uint64_t mine = ++generation;  // a newer load abandons this one
    std::weak_ptr<HouseFullScreen> self = this->weak_from_this();
    (*h)->FetchFill('A', AdKindName(Kind), id, [self, mine](std::optional<Fill> fill) {
      auto s = self.lock();
      // Two loads in a row are generations 1 and 2; the answer carrying 1 ends here with no event,
      // so only the newest load can set the fill or report failure.
      if (!s || s->generation != mine) return;
      if (!fill) {
        // Cast to Base before it turns into a const void*, so the sender equals the address that a
        // holder of the Base pointer compares with; the whole object's address may differ.
        s->OnAdFailedToLoad.Raise(static_cast<const Base*>(s.get()), AdError{3, "no fill"});
        return;
      }
      s->fill = std::move(*fill);
      s->loaded = true;
    });
  }
  void Show() override {
    auto h = house.lock();
    if (!h || !loaded) return;
    // Cleared before presenting, so one fill is shown once and a second Show does nothing until
    // another load succeeds.
    loaded = false;
    auto s = this->shared_from_this();  // the screen keeps the ad while it is up
    const Base* self = this;                // the object as the ad manager holds it
    FullScreenAd ad{Kind, 'A', self, id, fill};
    ad.closed = [s, self](bool watched) {
      if constexpr (Kind == AdKind::Rewarded)
        if (watched) s->OnUserEarnedReward.Raise(self, Reward{"coins", 1});
      s->OnAdClosed.Raise(self);
    };
    (*h)->Present(std::move(ad));
  }

 private:
  std::weak_ptr<HouseAds*> house;
  std::string id;
  Fill fill;
  bool loaded = false;
  uint64_t generation = 0;
};

// Made only once a fill has arrived, so it has no load state, just the single use. Its closed
// callback holds the object strongly, so a caller may drop its pointer while the ad is up.
class HouseAppOpen : public AppOpenAd, public std::enable_shared_from_this<HouseAppOpen> {
 public:
  HouseAppOpen(std::weak_ptr<HouseAds*> house, std::string id, Fill fill)
      : house(std::move(house)), id(std::move(id)), fill(std::move(fill)) {}
  void Show() override {
    auto h = house.lock();
    if (!h) return;
    if (shown) {  // an app-open ad shows once
      OnAdFailedToPresentFullScreenContent.Raise(static_cast<const AppOpenAd*>(this), AdError{1, "this ad was already shown"});
      return;
    }
    shown = true;
    auto s = shared_from_this();
    const AppOpenAd* self = this;
    FullScreenAd ad{AdKind::AppOpen, 'A', self, id, fill};
    ad.closed = [s, self](bool) { s->OnAdDidDismissFullScreenContent.Raise(self); };
    (*h)->Present(std::move(ad));
    OnAdDidPresentFullScreenContent.Raise(self);
  }

 private:
  std::weak_ptr<HouseAds*> house;
  std::string id;
  Fill fill;
  bool shown = false;
};

// The BannerState is shared with HouseAds::bannerStates, so the banner outlives this view unless
// Destroy is called. A load still under way does not: its callback holds the view weakly and drops
// the fill if the view is gone.
class HouseBanner : public BannerView, public std::enable_shared_from_this<HouseBanner> {
 public:
  HouseBanner(std::weak_ptr<HouseAds*> house, std::shared_ptr<BannerState> state)
      : house(std::move(house)), state(std::move(state)) {}
  void LoadAd(const AdRequest&) override {
    auto h = house.lock();
    if (!h) return;
    std::weak_ptr<HouseBanner> self = weak_from_this();
    (*h)->FetchFill('A', "banner", state->id, [self](std::optional<Fill> fill) {
      auto s = self.lock();
      if (!s || s->destroyed) return;
      if (!fill) {
        s->OnAdFailedToLoad.Raise(static_cast<const BannerView*>(s.get()), AdError{3, "no fill"});
        return;
      }
      s->state->fill = std::move(*fill);
      s->state->loaded = true;
    });
  }
  void Show() override { state->visible = true; }
  void Hide() override { state->visible = false; }
  void Destroy() override {
    destroyed = true;
    if (auto h = house.lock()) std::erase((*h)->bannerStates, state);
  }

 private:
  std::weak_ptr<HouseAds*> house;
  std::shared_ptr<BannerState> state;
  bool destroyed = false;
};

}  // namespace

void HouseAds::Created() {
  if (!KeepOnlyOne(instance)) return;
  // Owns a small heap copy of the this pointer, not the component. It must exist before any ad
  // object is made, as each takes its weak reference from it at creation.
  alive = std::make_shared<HouseAds*>(this);
  Installed() = {this, this};
}

void HouseAds::Destroyed() {
  if (instance != this) return;
  instance = nullptr;
  alive.reset();
  if (Installed().a == this) Installed().a = nullptr;
  if (Installed().b == this) Installed().b = nullptr;
  if (FullScreenUp()) engine().audioPaused = audioWasPaused;
  engine().uiTopFree = engine().uiBottomFree = 0.0f;
}

void HouseAds::Update(float) {
  // A banner at the top or bottom edge takes its height there from the
  // game's own UI, so no button sits under it; one in the centre floats.
  float top = 0.0f, bottom = 0.0f;
  // Banners on one edge overlap rather than stack, so the tallest counts: heights 50 and 90 at the
  // top give 90.
  for (const BannerState* b : Banners()) {
    const float height = static_cast<float>(std::max(0, b->size.height));
    switch (b->position) {
      case AdPosition::Top:
      case AdPosition::TopLeft:
      case AdPosition::TopRight: top = std::max(top, height); break;
      case AdPosition::Bottom:
      case AdPosition::BottomLeft:
      case AdPosition::BottomRight: bottom = std::max(bottom, height); break;
      case AdPosition::Center: break;
    }
  }
  engine().uiTopFree = top;
  engine().uiBottomFree = bottom;
}

std::vector<const BannerState*> HouseAds::Banners() const {
  std::vector<const BannerState*> out;
  for (const auto& b : bannerStates)
    if (b->loaded && b->visible) out.push_back(b.get());
  return out;
}

void HouseAds::FetchFill(char network, const char* kindFolder, const std::string& id,
                         std::function<void(std::optional<Fill>)> done) {
  // On the host a fill is a file named by its id, percent-encoded (an id
  // may hold '/', '?' or ".."); the URL encodes that name once more, so
  // any static web server finds it and the id stays one path segment.
  const std::string fileName = engine::PercentEncode(id) + ".json";
  // For the id "a/b" the file is a%2Fb.json and the last URL segment a%252Fb.json, which a server
  // decodes once, back to the file's name.
  const std::string url = engine().web.ServiceUrl(
      fmt::format("ads/{}/{}/{}", network == 'A' ? "a" : "b", kindFolder, engine::PercentEncode(fileName)));
  engine().web.Get(*this, engine::WebKind::Text, url, [this, url, done = std::move(done)](const engine::WebResponse& r) {
    if (r.result != engine::WebResult::Success) {
      engine::Log(fmt::format("ads: no fill for {} ({})", url, engine::WebResultName(r.result)));
      done(std::nullopt);
      return;
    }
    Fill fill;
    std::optional<std::string> creative;
    try {
      const auto j = nlohmann::json::parse(r.body);
      if (!j.is_object()) throw std::runtime_error("not an object");
      // "creatives": several pictures shown in turn, one a load; else the one "creative".
      std::vector<std::string> creatives;
      if (auto it = j.find("creatives"); it != j.end() && it->is_array())
        for (const auto& c : *it)
          if (auto path = c.is_string() ? CreativePath(c.get<std::string>()) : std::nullopt) creatives.push_back(*path);
      if (auto it = j.find("creative"); creatives.empty() && it != j.end() && it->is_string()) creative = CreativePath(it->get<std::string>());
      // The counter is kept per fill URL and starts at 0: with three pictures, successive loads
      // take 0, 1, 2, then 0 again. It moves on before the picture is fetched, so after one that
      // fails the next load tries the following picture.
      if (!creatives.empty()) creative = creatives[rotation[url]++ % creatives.size()];
      if (auto it = j.find("click"); it != j.end() && it->is_string() && WebAddress(it->get<std::string>()))
        fill.click = it->get<std::string>();
      if (auto it = j.find("rewarded"); it != j.end() && it->is_boolean()) fill.rewarded = it->get<bool>();
      fill.closeSeconds = Seconds(j, "closeSeconds", 5.0);
      fill.rewardSeconds = Seconds(j, "rewardSeconds", 0.0);
    } catch (const std::exception& e) {
      engine::LogError("ads", url, fmt::format("the fill is not usable ({}); no fill", e.what()));
      done(std::nullopt);
      return;
    }
    if (!creative) {
      engine::LogError("ads", url, "the fill names no usable creative picture; no fill");
      done(std::nullopt);
      return;
    }
    fill.creative = *creative;
    // CreativePath has already encoded each segment, so the path is joined as it is; encoding it
    // again would change its slashes and percent signs.
    const std::string pictureUrl = engine().web.ServiceUrl("ads/" + *creative);
    engine().web.Get(*this, engine::WebKind::Picture, pictureUrl,
                     [url, fill, done](const engine::WebResponse& p) mutable {
                       // Keeps the rule that a fill handed to done has a picture; the overlay
                       // passes fill.picture on without checking it.
                       if (p.result != engine::WebResult::Success || !p.picture) {
                         engine::Log(fmt::format("ads: no fill for {} (creative: {})", url,
                                                 engine::WebResultName(p.result)));
                         done(std::nullopt);
                         return;
                       }
                       fill.picture = p.picture;
                       engine::Log("ads: loaded " + url);
                       done(std::move(fill));
                     });
  });
}

void HouseAds::Present(FullScreenAd ad) {
  engine::Log(fmt::format("ads: shown {} {} {}", AdKindName(ad.kind), ad.network, ad.id));
  // Only the first ad of a stack saves the audio state. A second one would read the pause set here
  // and leave the sound off after the last close.
  if (!FullScreenUp()) {
    audioWasPaused = engine().audioPaused;
    engine().audioPaused = true;
    // Delivered at the next frame's scheduled calls, never inside a walk.
    Invoke([this] { engine().SetAppPaused(true); }, 0.0);
  }
  fullScreen.push_back(std::move(ad));
}

void HouseAds::Advance(double realSeconds) {
  if (FullScreenUp()) fullScreen.back().shownSeconds += std::max(0.0, realSeconds);
}

bool HouseAds::CloseTop() {
  if (!FullScreenUp()) return false;
  // Taken off the stack before closed runs, so a handler may present another ad without disturbing
  // this one. CanClose is not checked here; that is left to the caller.
  FullScreenAd ad = std::move(fullScreen.back());
  fullScreen.pop_back();
  const bool watched = ad.shownSeconds >= ad.WatchSeconds();
  engine::Log(fmt::format("ads: closed {} {} {} ({})", AdKindName(ad.kind), ad.network, ad.id,
                          watched ? "watched" : "not watched"));
  // The sound is restored before closed runs, so an ad presented from that handler saves the
  // game's own audio state and not the pause.
  if (!FullScreenUp()) {
    engine().audioPaused = audioWasPaused;
    Invoke([this] { engine().SetAppPaused(false); }, 0.0);
  }
  if (ad.closed) ad.closed(watched);
  return true;
}

void HouseAds::ClickTop() {
  if (!FullScreenUp()) return;
  FullScreenAd& ad = fullScreen.back();
  if (ad.clicked) ad.clicked();
  if (!ad.fill.click.empty()) engine().platform.OpenURL(ad.fill.click);
}

void HouseAds::ClickBanner(const BannerState& banner) {
  if (!banner.fill.click.empty()) engine().platform.OpenURL(banner.fill.click);
}

// ---- network A ----

void HouseAds::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
  Invoke(
      [onComplete = std::move(onComplete)] {
        InitializationStatus status;
        status.adapterStatusMap.push_back({"HouseAds", {AdapterState::Ready, "serving from the services host"}});
        onComplete(status);
      },
      0.0);
}

std::shared_ptr<InterstitialAd> HouseAds::CreateInterstitialAd(const std::string& adUnitId) {
  return std::make_shared<HouseFullScreen<InterstitialAd, AdKind::Interstitial>>(alive, adUnitId);
}

std::shared_ptr<RewardedAd> HouseAds::CreateRewardedAd(const std::string& adUnitId) {
  return std::make_shared<HouseFullScreen<RewardedAd, AdKind::Rewarded>>(alive, adUnitId);
}

std::shared_ptr<BannerView> HouseAds::CreateBannerView(const std::string& adUnitId, AdSize size, AdPosition position) {
  auto state = std::make_shared<BannerState>();
  state->id = adUnitId;
  state->size = size;
  state->position = position;
  bannerStates.push_back(state);
  auto view = std::make_shared<HouseBanner>(alive, state);
  state->view = static_cast<const BannerView*>(view.get());
  return view;
}

void HouseAds::LoadAppOpenAd(const std::string& adUnitId, ScreenOrientation, const AdRequest&,
                             AppOpenLoaded onLoaded) {
  std::weak_ptr<HouseAds*> house = alive;
  FetchFill('A', "appopen", adUnitId, [house, adUnitId, onLoaded](std::optional<Fill> fill) {
    // Once the house is gone onLoaded is not called at all, neither with an ad nor with an error.
    if (!house.lock()) return;
    if (!fill) {
      AdError error{3, "no fill"};
      // The error lives only for this call, so the callback must copy what it wants to keep.
      onLoaded(nullptr, &error);
      return;
    }
    onLoaded(std::make_shared<HouseAppOpen>(house, adUnitId, std::move(*fill)), nullptr);
  });
}

// ---- network B ----

uint64_t HouseAds::Hold(const void* listener) {
  if (!listener) return 0;
  // A listener handed over twice keeps its first token, so its pending callbacks still reach it.
  // One removed and handed over again gets a higher token, and the old callbacks miss it.
  auto [it, added] = listeners.try_emplace(listener, lastToken + 1);
  if (added) ++lastToken;
  return it->second;
}

void HouseAds::Initialize(const std::string& gameId, bool testMode, InitializationListener* listener) {
  engine::Log(fmt::format("ads: network B starts for game {}{}", gameId, testMode ? " in test mode" : ""));
  // The token is taken now, at the handover; taking it inside the callback would register again a
  // listener removed in between. The network counts as initialized even if the listener has gone.
  Invoke(
      [this, listener, token = Hold(listener)] {
        bInitialized = true;
        if (auto* l = Reach(listener, token)) l->OnInitializationComplete();
      },
      0.0);
}

void HouseAds::Load(const std::string& placementId, LoadListener* listener) {
  FetchFill('B', "placement", placementId, [this, placementId, listener, token = Hold(listener)](std::optional<Fill> fill) {
    // Stored first, so a listener that calls Show from OnPlacementLoaded finds it. Moving the
    // value out leaves the optional engaged, so the test of fill below still holds. A failed load
    // keeps an earlier fill.
    if (fill) placements[placementId] = std::move(*fill);
    LoadListener* l = Reach(listener, token);
    if (!l) return;
    if (fill) l->OnPlacementLoaded(placementId);
    else l->OnPlacementFailedToLoad(placementId, LoadError::NoFill, "no fill");
  });
}

void HouseAds::Show(const std::string& placementId, ShowListener* listener) {
  const uint64_t token = Hold(listener);
  auto it = placements.find(placementId);
  if (it == placements.end()) {
    if (auto* l = Reach(listener, token)) l->OnShowFailure(placementId, ShowError::NotReady, "placement not loaded");
    return;
  }
  FullScreenAd ad{it->second.rewarded ? AdKind::Rewarded : AdKind::Interstitial, 'B', nullptr, placementId,
                  std::move(it->second)};
  // The fill has moved into the ad, so its entry goes too; the placement must be loaded again
  // before the next Show.
  placements.erase(it);
  ad.closed = [this, placementId, listener, token](bool watched) {
    if (auto* l = Reach(listener, token))
      l->OnShowComplete(placementId, watched ? ShowCompletionState::Completed : ShowCompletionState::Skipped);
  };
  ad.clicked = [this, placementId, listener, token] {
    if (auto* l = Reach(listener, token)) l->OnShowClick(placementId);
  };
  Present(std::move(ad));
  if (auto* l = Reach(listener, token)) l->OnShowStart(placementId);
}

}  // namespace adnet
