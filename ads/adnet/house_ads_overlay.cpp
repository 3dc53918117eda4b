// HouseAdsOverlay: the ads' look and their presses.
#include "ads/adnet/house_ads_overlay.h"

#include <cmath>
#include <fmt/format.h>

#include "ads/adnet/ad_layout.h"
#include "ads/adnet/house_ads.h"

namespace adnet {

// Draws the house network's ads and answers presses on them, holding no ad state of its own.
// Describe reads the banners and the top full-screen ad from HouseAds afresh on each call; Press
// tests against the same layout functions and calls back into HouseAds to close an ad or open its
// page. Banners are added first and the full-screen ad after them, so the ad covers them.
HouseAdsOverlay* HouseAdsOverlay::instance = nullptr;

void HouseAdsOverlay::Created() { KeepOnlyOne(instance); }

void HouseAdsOverlay::Destroyed() {
  if (instance == this) instance = nullptr;
}

void HouseAdsOverlay::Describe(const engine::UIDrawContext& context, engine::UIDrawList& out) {
  const HouseAds* ads = HouseAds::instance;
  if (!ads) return;
  const glm::vec2 canvas = context.canvas;
  for (const BannerState* banner : ads->Banners()) {
    const engine::ScreenRect rect = BannerRect(*banner, canvas);
    out.items.push_back(engine::UIDrawList::Image{banner->fill.picture, rect.min, rect.max});
    // Marked as an ad, as the full-screen ones are.
    const engine::ScreenRect mark = BannerMarkRect(*banner, canvas);
    out.AddRect(mark.min, mark.max, {0.98f, 0.8f, 0.15f, 1.0f}, 3.0f);
    out.AddText("Ad", 13.0f, {0.1f, 0.1f, 0.1f, 1.0f}, mark.min, mark.max);
  }
  if (!ads->FullScreenUp()) return;
  const FullScreenAd& ad = ads->fullScreen.back();
  // A fitted picture can leave bare strips, so black goes under it: a square picture on a 1920 by
  // 1080 canvas is drawn 1080 wide, with 420 left on either side.
  out.AddRect({0.0f, 0.0f}, canvas, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
  const engine::ScreenRect creative = AdCreativeRect(ad, canvas);
  out.items.push_back(engine::UIDrawList::Image{ad.fill.picture, creative.min, creative.max});
  // The "Ad" mark, top left.
  const glm::vec2 markMin{24.0f}, markMax = markMin + glm::vec2(64.0f, 36.0f);
  out.AddRect(markMin, markMax, {0.98f, 0.8f, 0.15f, 1.0f}, 6.0f);
  out.AddText("Ad", 24.0f, {0.1f, 0.1f, 0.1f, 1.0f}, markMin, markMax);
  // The countdown, then the close button, top right.
  const engine::ScreenRect close = AdCloseButtonRect(canvas);
  const double countdown = ad.Countdown();
  // For a rewarded ad with waits of 5 and 15, the countdown and the close button are both up
  // between those times, so the countdown's box ends 12 to the left of the button.
  if (countdown > 0.0) {
    const glm::vec2 textMin = close.min - glm::vec2(260.0f, 0.0f), textMax = close.max - glm::vec2(76.0f, 0.0f);
    const std::string label = ad.kind == AdKind::Rewarded ? "Reward in" : "Close in";
    out.AddRect(textMin, textMax, {0.0f, 0.0f, 0.0f, 0.6f}, 8.0f);
    out.AddText(fmt::format("{} {}", label, static_cast<int>(std::ceil(countdown))), 26.0f, glm::vec4(1.0f), textMin,
                textMax);
  }
  if (ad.CanClose()) {
    out.AddRect(close.min, close.max, {0.0f, 0.0f, 0.0f, 0.7f}, (close.max.x - close.min.x) * 0.5f);
    out.AddText("X", 36.0f, glm::vec4(1.0f), close.min, close.max);
  }
}

void HouseAdsOverlay::Press(HouseAds& house, glm::vec2 point) {
  if (!house.FullScreenUp()) {
    for (const BannerState* banner : house.Banners())
      if (BannerRect(*banner).Contains(point)) {
        house.ClickBanner(*banner);
        return;
      }
    return;
  }
  const FullScreenAd& ad = house.fullScreen.back();
  // Tested before the creative, since the two can overlap: a press on the corner before the button
  // shows does nothing instead of opening the ad's page.
  if (AdCloseButtonRect().Contains(point)) {
    if (ad.CanClose()) house.CloseTop();
  } else if (AdCreativeRect(ad).Contains(point)) {
    house.ClickTop();
  }
}

}  // namespace adnet
