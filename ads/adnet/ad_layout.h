// Where the house ad network's ads sit on the 1280x720 reference canvas:
// the full-screen creative (fitted, its shape kept), its close button, and
// banners at their position. Drawing (HouseAdsOverlay) and clicks use the
// same places. Depends on engine/ui_layout and ads/adnet/house_ads.
#pragma once

#include <algorithm>

#include "ads/adnet/house_ads.h"
#include "engine/ui_layout.h"

namespace adnet {

inline engine::ScreenRect AdCreativeRect(const FullScreenAd& ad) {
  const glm::vec2 canvas = engine::kCanvasSize;
  glm::vec2 size = canvas;
  if (ad.fill.picture && ad.fill.picture->width > 0 && ad.fill.picture->height > 0) {
    const glm::vec2 picture(ad.fill.picture->width, ad.fill.picture->height);
    size = picture * std::min(canvas.x / picture.x, canvas.y / picture.y);
  }
  return {(canvas - size) * 0.5f, (canvas + size) * 0.5f};
}

inline engine::ScreenRect AdCloseButtonRect() {
  const float right = engine::kCanvasSize.x - 24.0f;
  return {{right - 64.0f, 24.0f}, {right, 88.0f}};
}

// A banner of `size` reference pixels at its position.
inline engine::ScreenRect BannerRect(const BannerState& banner) {
  const glm::vec2 canvas = engine::kCanvasSize, size(banner.size.width, banner.size.height);
  glm::vec2 min{(canvas.x - size.x) * 0.5f, canvas.y - size.y};
  switch (banner.position) {
    case AdPosition::Top: min = {(canvas.x - size.x) * 0.5f, 0.0f}; break;
    case AdPosition::Bottom: break;
    case AdPosition::TopLeft: min = {0.0f, 0.0f}; break;
    case AdPosition::TopRight: min = {canvas.x - size.x, 0.0f}; break;
    case AdPosition::BottomLeft: min = {0.0f, canvas.y - size.y}; break;
    case AdPosition::BottomRight: min = canvas - size; break;
    case AdPosition::Center: min = (canvas - size) * 0.5f; break;
  }
  return {min, min + size};
}

}  // namespace adnet
