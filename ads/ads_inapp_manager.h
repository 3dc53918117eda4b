// AdsInappManager: the ad manager. For now it holds the operations and
// flags that the game's rules call and read, and does nothing; no scene
// places one yet, so every caller takes its no-ad-manager path.
#pragma once

#include <initializer_list>

#include "engine/component.h"

namespace ads {

// A network A rewarded ad slot: null when not created, else with its loaded flag.
struct RewardedAd {
  bool loaded = false;
  bool IsLoaded() const { return loaded; }
};

class AdsInappManager : public engine::ComponentOf<AdsInappManager> {
 public:
  static AdsInappManager* instance;

  RewardedAd* rewardedAd = nullptr;
  RewardedAd* rewardedAd2 = nullptr;
  RewardedAd* rewardedAd3 = nullptr;
  bool isNetworkBRewardedAdLoaded = false;

  void Created() override;
  void Destroyed() override;

  // A loaded tier of network A, else network B's rewarded flag.
  bool IsRewardedAvailable() const {
    for (const RewardedAd* ad : {rewardedAd, rewardedAd2, rewardedAd3})
      if (ad && ad->IsLoaded()) return true;
    return isNetworkBRewardedAdLoaded;
  }

  void ShowInterstitial() {}
  void ShowRewardedAd() {}
  void RequestAdmobRewardedAd() {}
  void ShowBanner() {}
  void HideBanner() {}
};

}  // namespace ads
