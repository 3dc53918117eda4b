// The long-lived services.
#include "scenes/services.h"

#include "ads/adnet/house_ads.h"
#include "ads/adnet/house_ads_overlay.h"
#include "ads/ads_inapp_manager.h"
#include "core/audio_manager.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "engine/ui_button.h"
#include "engine/ui_image.h"
#include "engine/ui_rect.h"
#include "menus/pause_setting_manager.h"
#include "promo/cross_promo.h"
#include "scenes/rate_prompt.h"

namespace scenes {

void BuildServices(engine::Engine& e) {
  auto& sound = e.CreateObject("AudioManager");
  sound.AddComponent<engine::AudioSource>();
  sound.AddComponent<core::AudioManager>().clips = {"button_click", "victory", "loss",          "gas",
                                                    "refuel",       "popup",   "coins_falling", "reward"};

  BuildCrossPromo(e);
  BuildRatePrompt(e, false);  // the scenes' own copies run the check

  menus::PauseSettingManager::ApplyStoredSound(e);

  // The house ad network first: the ad manager finds it installed.
  e.CreateObject("HouseAds").AddComponent<adnet::HouseAds>();
  e.cover.up = [] { return adnet::HouseAds::instance && adnet::HouseAds::instance->FullScreenUp(); };
  e.cover.advance = [](double realSeconds) {
    if (adnet::HouseAds::instance) adnet::HouseAds::instance->Advance(realSeconds);
  };
  e.cover.press = [](glm::vec2 point) {
    if (adnet::HouseAds::instance) adnet::HouseAdsOverlay::Press(*adnet::HouseAds::instance, point);
  };
  // What the network shows, over every scene's UI.
  auto& overlay = e.CreateObject("HouseAdsOverlay");
  auto& rect = overlay.AddComponent<engine::UIRect>();
  rect.stretch = true;
  rect.sortingOrder = adnet::HouseAdsOverlay::kSortingOrder;
  overlay.AddComponent<adnet::HouseAdsOverlay>();
  BuildAdManager(e);
}

void BuildAdManager(engine::Engine& e) {
  auto& ads = e.CreateObject("AdsInappManager").AddComponent<ads::AdsInappManager>();
  // Tier 1 of each network A waterfall has no fill on our host, so the
  // fall-through to tier 2 is seen working.
  ads.admobBannerID1 = "haulway-banner-1";
  ads.admobBannerID2 = "haulway-banner-2";
  ads.admobBannerID3 = "haulway-banner-3";
  ads.admobInterstitialID1 = "haulway-interstitial-1";
  ads.admobInterstitialID2 = "haulway-interstitial-2";
  ads.admobInterstitialID3 = "haulway-interstitial-3";
  ads.admobRewardedID = "haulway-rewarded-1";
  ads.admobRewardedID2 = "haulway-rewarded-2";
  ads.admobRewardedID3 = "haulway-rewarded-3";
  ads.admobAppOpenAdID1 = "haulway-appopen-1";
  ads.admobAppOpenAdID2 = "haulway-appopen-2";
  ads.admobAppOpenAdID3 = "haulway-appopen-3";
  ads.networkBAppID = "5100427";
  ads.networkBInterstitialID = "Interstitial_Android";
  ads.networkBRewardedID = "Rewarded_Android";
  ads.usingBannerAd = true;
  ads.usingAppOpenAd = true;
  ads.selectAdmobAdPosition = adnet::AdPosition::Bottom;
  ads.selectStore = ads::Stores::Quellbrook;
  ads.appStoreID = "1581234567";
}

void BuildCrossPromo(engine::Engine& e) {
  auto& root = e.CreateObject("CrossPromo");
  auto& canvas = root.AddComponent<engine::UIRect>();
  canvas.stretch = true;
  canvas.sortingOrder = 5;  // over the scenes' own canvases, under the rating prompt

  // The icon: in the top left corner, clear of the menu's buttons, the
  // daily-reward window and the end-of-level panels' headings.
  auto& icon = e.CreateObject("cpIcon", &root);
  auto& place = icon.AddComponent<engine::UIRect>();
  place.anchor = {0.06f, 0.878f};
  place.size = {120.0f, 120.0f};
  auto& image = icon.AddComponent<engine::UIImage>();
  image.color = glm::vec4(1.0f);
  icon.AddComponent<engine::UIButton>();
  icon.AddComponent<engine::Animator>();
  icon.SetActive(false);

  auto& holders = e.CreateObject("downloadedImagesParent", &root);

  auto& promo = root.AddComponent<promo::CrossPromo>();
  promo.cpIcon = &image;
  promo.downloadedImagesParent = &holders;
  promo.storeSettingLink = e.web.ServiceUrl("promo/settings.txt");
  promo.storeTextLink = e.web.ServiceUrl("promo/catalogue.txt");
  promo.selectCategory = promo::CrossPromo::Category::Simulation;
}

}  // namespace scenes
