// HouseAdsOverlay: what the house network shows on screen, over the whole
// game: its banners and, on top, the full-screen ad with its creative, the
// "Ad" mark, the countdown and the close button. It describes itself to the
// UI renderer (engine/ui_drawing.h) on a root of its own that sorts over
// every other; Press takes the presses while a full-screen ad is up. One
// live instance survives scene changes; a later copy removes itself.
// Depends on engine/ and ads/adnet/house_ads.
#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/ui_drawing.h"

namespace adnet {

class HouseAds;

class HouseAdsOverlay : public engine::ComponentOf<HouseAdsOverlay, engine::UIDrawer> {
 public:
  static HouseAdsOverlay* instance;
  static constexpr int kSortingOrder = 1000;  // over every canvas, the save notice included

  void Created() override;
  void Destroyed() override;
  void Describe(const engine::UIDrawContext& context, engine::UIDrawList& out) override;

  // A press let go at `point` (reference pixels). While a full-screen ad is
  // up: its close button (once it shows) closes it, anywhere else on the
  // creative opens the ad's page. With none up, a press on a banner opens
  // the banner's page.
  static void Press(HouseAds& house, glm::vec2 point);
};

}  // namespace adnet
