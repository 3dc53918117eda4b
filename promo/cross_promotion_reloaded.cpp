// CrossPromotionReloaded.
#include "promo/cross_promotion_reloaded.h"

#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/ui_image.h"
#include "engine/web.h"

namespace promo {

// Created picks the address, the scene's own or, when that is empty, the one built here, and hands
// it to DownloadImage, a routine that waits for the answer and then sets the element's picture.
std::string CrossPromotionReloaded::DefaultPictureUrl(const engine::Engine& e) {
  return e.web.ServiceUrl("promo/default.png");
}

void CrossPromotionReloaded::Created() {
  StartRoutine(DownloadImage(defaultPictureUrl.empty() ? DefaultPictureUrl(engine()) : defaultPictureUrl));
}

void CrossPromotionReloaded::RemapReferences(const engine::CloneMap& map) { map.Fix(CPIcon); }

engine::Routine CrossPromotionReloaded::DownloadImage(std::string MediaUrl) {
  const engine::WebResponse r = co_await engine().web.GetPicture(MediaUrl);
  if (r.result == engine::WebResult::Success && r.picture) {
    // The whole texture, pivot at the centre.
    const glm::vec2 size{static_cast<float>(r.picture->width), static_cast<float>(r.picture->height)};
    if (CPIcon) CPIcon->picture = engine::Sprite::Create(r.picture, {0.0f, 0.0f}, size, {0.5f, 0.5f});
    co_return;
  }
  // Also reached when the request succeeded but brought no picture; with an empty error text the
  // address and the result's name are logged instead.
  engine::Log(r.error.empty() ? fmt::format("{}: {}", MediaUrl, engine::WebResultName(r.result)) : r.error);
}

}  // namespace promo
