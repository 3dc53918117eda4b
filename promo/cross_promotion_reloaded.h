// CrossPromotionReloaded: a self-contained promotion picture. When its
// object is created it downloads one fixed picture and shows it, whole,
// on its image element; a failed download is logged and leaves the
// element as it was. No catalogue, no rotation, no click-through.
// Depends on engine/.
#pragma once

#include <string>

#include "engine/component.h"

namespace engine {
class UIImage;
}

namespace promo {

class CrossPromotionReloaded : public engine::ComponentOf<CrossPromotionReloaded> {
 public:
  engine::UIImage* CPIcon = nullptr;  // scene
  // The default promotion picture: a setting, on the services host unless the scene names another.
  std::string defaultPictureUrl;

  void Created() override;
  void RemapReferences(const engine::CloneMap& map) override;

  engine::Routine DownloadImage(std::string MediaUrl);

  static std::string DefaultPictureUrl(const engine::Engine& engine);
};

}  // namespace promo
