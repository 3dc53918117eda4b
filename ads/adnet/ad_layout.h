// Where the house ad network's ads sit on the UI canvas of the window's
// shape (engine::CanvasFor, as the engine holds it this frame): the
// full-screen creative (fitted, its shape kept) over the whole window, its
// close button at the window's top right, and banners at the window's own
// edges with their "Ad" mark. Drawing and clicks use the same places.
// Depends on engine/ui_layout and ads/adnet/house_ads.
#pragma once

#include <algorithm>

#include "ads/adnet/house_ads.h"
#include "engine/engine.h"
#include "engine/ui_layout.h"

namespace adnet {

// This frame's canvas: the one the rest of the UI is laid out on.
inline glm::vec2 AdCanvas() {
  return adnet::HouseAds::instance ? adnet::HouseAds::instance->engine().uiCanvas : engine::kCanvasSize;
}

inline engine::ScreenRect AdCreativeRect(const adnet::FullScreenAd& ad, glm::vec2 canvas = AdCanvas()) {
  glm::vec2 size = canvas;
  if (ad.fill.picture && ad.fill.picture->width > 0 && ad.fill.picture->height > 0) {
    const glm::vec2 picture(ad.fill.picture->width, ad.fill.picture->height);
    size = picture * std::min(canvas.x / picture.x, canvas.y / picture.y);
  }
  return {(canvas - size) * 0.5f, (canvas + size) * 0.5f};
}

inline engine::ScreenRect AdCloseButtonRect(glm::vec2 canvas = AdCanvas()) {
  const float right = canvas.x - 24.0f;
  return {{right - 64.0f, 24.0f}, {right, 88.0f}};
}

// A banner of `size` reference pixels at its position.
inline engine::ScreenRect BannerRect(const adnet::BannerState& banner, glm::vec2 canvas = AdCanvas()) {
  const glm::vec2 size(banner.size.width, banner.size.height);
  glm::vec2 min{(canvas.x - size.x) * 0.5f, canvas.y - size.y};
  switch (banner.position) {
    case adnet::AdPosition::Top: min = {(canvas.x - size.x) * 0.5f, 0.0f}; break;
    case adnet::AdPosition::Bottom: break;
    case adnet::AdPosition::TopLeft: min = {0.0f, 0.0f}; break;
    case adnet::AdPosition::TopRight: min = {canvas.x - size.x, 0.0f}; break;
    case adnet::AdPosition::BottomLeft: min = {0.0f, canvas.y - size.y}; break;
    case adnet::AdPosition::BottomRight: min = canvas - size; break;
    case adnet::AdPosition::Center: min = (canvas - size) * 0.5f; break;
  }
  return {min, min + size};
}

// The banner's "Ad" mark: a small tag in its top left corner.
inline engine::ScreenRect BannerMarkRect(const adnet::BannerState& banner, glm::vec2 canvas = AdCanvas()) {
  const engine::ScreenRect r = BannerRect(banner, canvas);
  const glm::vec2 size{30.0f, std::min(18.0f, r.Size().y)};
  return {r.min, r.min + size};
}

}  // namespace adnet
